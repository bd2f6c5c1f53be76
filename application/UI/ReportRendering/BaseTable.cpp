/*
 * Draws a grid of bordered, filled and lettered cells. Render walks it row by row and paints each
 * cell in a fixed order, shading, fill, border, then text, so that later layers stay on top. The
 * text goes through the standard or the modal-day rules, and both end in placeText, which turns
 * the alignment flags into a start position. Render also changes the object: the corner moves
 * down, the manual row shading is reset and the text rules may rewrite isLeft, so callers set
 * these again for the next table.
 */
#include "BaseTable.h"

#include <algorithm>
#include <cmath>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "PageText.h"
#include "ReportDrawing.h"
#include "TextMeasurer.h"

// The string-table texts that cell texts are compared with, looked up once per drawing.
struct BaseTable::ComparedTexts {
  std::string unit1211, label1024, dailyHeader1359, dailyHeader1072;
  std::string modalStart[6];  // texts the modal-day tables draw whole from the start point

  // The braces fill the members by position, so their order must match the declarations. The two
  // daily headers carry two leading spaces and match only cell texts that have them too.
  static ComparedTexts load() {
    const AppConfig& strings = AppConfig::sharedConfigFile();
    const auto text = [&](int id) { return strings.getValueOfKey(id); };
    const auto pair = [&](int first, int second) { return text(first) + " (" + text(second) + ")"; };
    return {text(1211),
            text(1024),
            "  " + text(1359),
            "  " + text(1072),
            {text(1514), text(1692), pair(1522, 1315), pair(1047, 1454), pair(1570, 1618), text(1520)}};
  }
};

namespace {

// Bit values, so that one int can hold several sides and be tested with &.
enum Side { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// Turns a border state into side bits: 7 gives kRight | kBottom, that is 4 | 8 = 12. Unknown
// states give 0, no border.
int sidesOf(int state) {
  switch (state) {
    case 1: return kLeft;
    case 2: return kTop;
    case 3: return kRight;
    case 4: return kBottom;
    case 5: return kLeft | kTop;
    case 6: return kTop | kRight;
    case 7: return kRight | kBottom;
    case 8: return kBottom | kLeft;
    case 9: return kTop | kBottom;
    case 10: return kLeft | kRight;
    case 11: return kLeft | kTop | kRight | kBottom;
    default: return 0;
  }
}

// True for texts such as "5.4", "12:30" or "-", and also for an empty one, which drawModalText has
// already turned away.
bool isNumberLike(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-';
  });
}


}  // namespace

// 255 is neither 0 nor 1, so every row starts out shaded by its parity.
BaseTable::BaseTable() { nBaseTbleAltColorManual.fill(255); }

void BaseTable::setRows(int rows) { nBaseTbleRows = std::clamp(rows, 0, kMaxCells); }

void BaseTable::setColumns(int columns) { nBaseTbleColumns = std::clamp(columns, 0, kMaxCells); }

void BaseTable::setFontSize(const Cells<double>& sizes) {
  for (int r = 0; r < nBaseTbleRows; ++r)
    for (int c = 0; c < nBaseTbleColumns; ++c) dbBaseTbleFontSize[r][c] = sizes[r][c];
}

void BaseTable::setRowColorManual(int row, int value) {
  if (row >= 0 && row < kMaxCells) nBaseTbleAltColorManual[row] = value;
}

// With x = 10.7, w = 50, a text 20 wide and an inset of 3, the text starts at 10 + 30 - 3 = 37. A
// text that does not fit starts at the truncated left edge and runs over on the right.
double BaseTable::rightX(double x, double w, double tw) const {
  const double xi = std::trunc(x);
  return tw < w ? xi + (w - tw) - width : xi;
}

double BaseTable::centredX(double x, double w, double tw) {
  const double xi = std::trunc(x);
  return tw < w ? xi + (w - tw) * 0.5 : xi;
}

// Only adds to the path; the caller strokes it. A side named by onlySide is still left out when
// the state lacks it.
void BaseTable::addCellSides(cairo_t* cr, double x, double y, int w, int h, int state, int onlySide) {
  const struct {
    int side;
    double x0, y0, x1, y1;
  } segments[] = {{kTop, x, y, x + w, y},
                  {kRight, x + w, y, x + w, y + h},
                  {kBottom, x + w, y + h, x, y + h},
                  {kLeft, x, y + h, x, y}};
  const int sides = sidesOf(state);
  for (const auto& segment : segments) {
    if (!(sides & segment.side) || (onlySide != 0 && segment.side != onlySide)) continue;
    cairo_move_to(cr, segment.x0, segment.y0);
    cairo_line_to(cr, segment.x1, segment.y1);
  }
}

void BaseTable::fnDrawCell(cairo_t* cr, double x, double y, int w, int h, int state, int style) {
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_dash(cr, nullptr, 0, 0);
  // Style 0 draws every side of the state; styles 1-4 only the one side they name, dashed.
  if (style < 0 || style > 4) return;
  // Indexed by style. Entry 0 is 0, which addCellSides takes as no restriction.
  const int dashedSide[] = {0, kLeft, kTop, kRight, kBottom};
  if (style > 0) {
    const double dashes[] = {2, 2};
    cairo_set_dash(cr, dashes, 2, 0);
  }
  addCellSides(cr, x, y, w, h, state, dashedSide[style]);
  cairo_stroke(cr);
}

// The first flag set wins, in the order tested here, and with none set the text stays at start.
// Note that isLeft places the text against the right edge, less the inset.
void BaseTable::placeText(cairo_t* cr, int column, const std::string& text, double x, double w, double start,
                          double baseline) const {
  if (text.empty()) return;
  // Measures in the context's current font, so the size must be final before this call.
  const double tw = TextMeasurer::advance(cr, text);
  if (isLeft) {
    start = rightX(x, w, tw);
  } else if (isLeftMb) {
    // drawn where the current point stands: the start point
  } else if (isCenter) {
    start = centredX(x, w, tw);
  } else if (isFirstRightRestCenter) {
    start = column == 0 ? rightX(x, w, tw) : centredX(x, w, tw);
  }
  reportdraw::showText(cr, start, baseline, text);
}

// Both rules write the isLeft member itself, so the value carries over to later cells. The
// daily-header rule comes second and overrides the first-column one: every text but the two
// headers gets isLeft.
void BaseTable::drawStandardText(cairo_t* cr, int column, const std::string& text, double x, double w, double start,
                                 double baseline, const ComparedTexts& texts) {
  if (isKeepFirstCol && column == 0) isLeft = false;
  if (bisHeaderDailyStat) isLeft = !(text == texts.dailyHeader1359 || text == texts.dailyHeader1072);
  placeText(cr, column, text, x, w, start, baseline);
}

// Size and colour are settled before placement because placeText measures with them in force.
// Numbers turn black whatever the cell's text colour, and the modalStart texts skip the alignment
// flags altogether.
void BaseTable::drawModalText(cairo_t* cr, int column, const std::string& text, double x, double w, double start,
                              double baseline, const ComparedTexts& texts) {
  if (!text.empty() && (text == texts.unit1211 || text == texts.label1024)) {
    const int layout = GlobalVariableClass::sharedGlobalVariableClass().iApplicationLanguage();
    cairo_set_font_size(cr, layout == 2 || layout == 4 ? 6.0 : layout == 3 ? 6.5 : 7.0);
    cairo_set_source_rgb(cr, 0.42, 0.42, 0.42);
  }
  if (isKeepFirstCol && column == 0) isLeft = false;
  if (text.empty()) return;
  if (std::find(std::begin(texts.modalStart), std::end(texts.modalStart), text) != std::end(texts.modalStart)) {
    reportdraw::showText(cr, start, baseline, text);
    return;
  }
  if (isNumberLike(text)) cairo_set_source_rgb(cr, 0, 0, 0);
  placeText(cr, column, text, x, w, start, baseline);
}

int BaseTable::Render(cairo_t* cr) {
  const ComparedTexts texts = ComparedTexts::load();
  double y = nsCordinates.y;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.07);
  bool shade = false;
  for (int r = 0; r < nBaseTbleRows; ++r) {
    double x = nsCordinates.x;
    double rowHeight = 0;
    for (int c = 0; c < nBaseTbleColumns; ++c) {
      const double w = cellSize(bBaseTbleVarWid, dbBaseTblCellWidthArr, dbBaseTbleCellWid, r, c);
      const double h = cellSize(bBaseTbleVarHgt, dbBaseTblCellHeightArr, dbBaseTbleCellHt, r, c);
      if (bBaseTbleAlterColor) {
        const int manual = nBaseTbleAltColorManual[r];
        // By parity the second, fourth and later even rows are shaded, as r counts from 0.
        shade = manual == 0 ? false : manual == 1 ? true : (r % 2 == 1);
        if (shade) reportdraw::fillRect(cr, x, y, w, h, ReportColor::grey(0.929));
      }
      const ReportColor& fill = colorBaseTable[r][c];
      if (bBaseTbleFillColor[r][c] && !(fill.r == 0 && fill.g == 0 && fill.b == 0)) {
        reportdraw::fillRect(cr, x, y, w, h, fill);
      }
      // A cell of zero width gets no border, but its text is still drawn.
      if (w != 0) {
        fnDrawCell(cr, x, y, static_cast<int>(w), static_cast<int>(h), nBaseTblBorState[r][c],
                   nBaseTblBorStyle[r][c]);
      }
      (bBaseTbleFontColorFill[r][c] ? colorBaseTableFont[r][c] : ReportColor::black()).apply(cr);

      const std::string& text = szString[r][c];
      double start = x;
      // In a cell 60 wide at x = 100 the text starts at 106, or at 125.8 for the unit text.
      if (bBaseTbleFontAlgnmt) start = x + (text == texts.unit1211 ? 0.43 : 0.1) * w;
      // Two thirds down the cell: 12 below the top for a height of 18.
      const double baseline = y + h / 1.5;
      cairo_move_to(cr, start, baseline);
      cairo_set_font_size(cr, dbBaseTbleFontSize[r][c]);
      {
        // The cell's texts go into the table the page reads out, where the page places this grid.
        PageText::GridCell cell(cr, r, c, x, y, w, h);
        if (bIsModalReport) {
          drawModalText(cr, c, text, x, w, start, baseline, texts);
        } else {
          drawStandardText(cr, c, text, x, w, start, baseline, texts);
        }
      }
      cairo_set_source_rgb(cr, 0, 0, 0);
      x += w;
      // The last column's height decides how far the next row moves down, so the cells of a row
      // should share one height.
      rowHeight = h;
    }
    y += rowHeight;
  }
  // Only y moves, so another Render without setCordinates continues directly below this grid.
  nsCordinates.y = y;
  // cairo_stroke also empties the path, so a leftover cairo_move_to of the last cell does not
  // reach the page's next drawing.
  cairo_stroke(cr);
  nBaseTbleAltColorManual.fill(255);
  cairo_set_dash(cr, nullptr, 0, 0);
  return 1;
}
