/*
 * Draws the header block of the grid cell by cell, from left to right and top to bottom, and then
 * moves the table body under it. Renderer() goes through fnDrawHeader(), which paints the ground,
 * the sides and the text of a cell in that order, so the text ends up on top. The header settings
 * have to be in place before Renderer(), and Renderer() has to run before the body is drawn,
 * because the body's corner comes out of the header's last cell.
 */
#include "CustomTable.h"

#include <algorithm>
#include <cmath>

#include "GlobalVariableClass.h"
#include "PageText.h"
#include "ReportDrawing.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"

namespace {

int layoutLanguage() { return GlobalVariableClass::sharedGlobalVariableClass().iApplicationLanguage(); }


}  // namespace

// The loops of fnDrawHeader() index the header arrays up to this count, so it is held within their
// size; a negative count becomes 0.
void CustomTable::setCustomHdrRows(int rows) { nCstmhdrRows = std::clamp(rows, 0, kMaxCells); }

void CustomTable::setCustomHdrColumns(int columns) { nCstmhdrColumns = std::clamp(columns, 0, kMaxCells); }

int CustomTable::Renderer(cairo_t* cr) {
  fnDrawHeader(cr);
  return 1;
}

// Width and height arrive as whole points: a cell 56.7 wide is outlined 56 wide, while its ground
// and the step to the next cell use 56.7.
void CustomTable::fnHdrDrawCell(cairo_t* cr, double x, double y, int w, int h, int state) {
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  addCellSides(cr, x, y, w, h, state);
  cairo_stroke(cr);
}

double CustomTable::headerFontSize() {
  switch (layoutLanguage()) {
    case 1:
    case 3:
    case 5: return 7;
    case 7: return 7.5;
    case 4: return 8;
    default: return 9;
  }
}

void CustomTable::fnDrawHeader(cairo_t* cr) {
  // Without header rows the body's corner is left as the page set it.
  if (nCstmhdrRows < 1) return;
  double y = nsCstmhdrCordinates.y;
  double lastBottom = y;
  for (int r = 0; r < nCstmhdrRows; ++r) {
    double x = nsCstmhdrCordinates.x;
    double step = 0;
    for (int c = 0; c < nCstmhdrColumns; ++c) {
      const double w = cellSize(bCstmhdrTableVarWid, dbCstmhdrWidthArray, dbCstmhdrCellWid, r, c);
      const double h = cellSize(bCstmhdrTableVarHgt, dbCstmhdrHeightArray, dbCstmhdrCellHt, r, c);
      if (bCstmhdrColor) reportdraw::fillRect(cr, x, y, w, h, ReportColor::grey(0.325));
      // A row moves down by its last height above 0; cells of height 0 do not count.
      if (h > 0) step = h;
      lastBottom = y + h;
      // A cell of width 0 draws nothing and does not move x, so its neighbour starts at the same
      // place.
      if (w == 0) continue;
      fnHdrDrawCell(cr, x, y, static_cast<int>(w), static_cast<int>(h), nCstmhdrBorState[r][c]);
      // Set again for each cell, because drawHeaderText() may leave another size behind.
      cairo_set_font_size(cr, headerFontSize());
      cairo_set_source_rgb(cr, 1, 1, 1);
      {
        // The heading goes into the table the page reads out, where the page places this grid.
        PageText::GridCell cell(cr, r, c, x, y, w, h);
        drawHeaderText(cr, r, c, szHeaderString[r][c], x, y, w, h);
      }
      cairo_set_source_rgb(cr, 0, 0, 0);
      x += w;
    }
    // The second row moves down by half its height only: at y 100 with height 40, the third row
    // starts at 120. lastBottom was taken before this, so a header of two rows still ends at 140.
    if (r == 1 && step > 0) step /= 2;
    y += step;
  }
  // Replaces a body corner set before Renderer().
  setCordinates({nsCstmhdrCordinates.x - 64, lastBottom + 14});
}

void CustomTable::drawHeaderText(cairo_t* cr, int row, int column, const std::string& text, double x, double y,
                                 double w, double h) const {
  if (text.empty()) return;
  const int layout = layoutLanguage();
  const double baseline = y + h / 1.5;
  if (!(bIsMealEvent && isCenter)) {
    // Without the meal-event layout a text starts a fifth into its cell (row 0 column 1: at a
    // thirteenth, higher up), or with right alignment ends there.
    if (row == 0 && column == 1) return reportdraw::showText(cr, x + w / 13, y + h / 2.5, text);
    const double tw = isLeft ? TextMeasurer::advance(cr, text) : 0;
    return reportdraw::showText(cr, x + w / 5 - tw, baseline, text);
  }
  // Characters, not bytes: a heading in Greek or Polish is centred like one in English.
  const int n = static_cast<int>(utf8text::length(text));
  const int digit = fontSpcaefor0;
  // The number of digit widths the cell holds: width 60 with digits 5 wide gives 12, so 11
  // characters are centred and 12 are not. A digit width of 0 or less sends the text to the
  // left-hand placements below.
  const int fit = digit > 0 ? static_cast<int>(w / digit) : 0;
  if (n < fit) {
    double cx = x + w / 2, cy = baseline;
    if (row == 0 && column == 0) {
      cairo_set_font_size(cr, 11);
      cy = baseline - 2;
    } else if (row == 0 && column == 1) {
      cairo_set_font_size(cr, layout == 1 ? 10 : 11);
      cx += bIsMealEventPDF ? -3 : 2;
      cy = baseline - 7;
    } else if (row == 1 && (column == 0 || column == 1 || column == 5)) {
      cy = baseline - 2;
    } else if (row == 1 && column >= 2 && column <= 4) {
      cx += 2;
      cy = baseline - 2;
    } else if (row == 2 && column == 2) {
      cx += 1.5;
    }
    // n / 2 is a whole number: 7 characters at 5 points each start 15 points left of the centre.
    return reportdraw::showText(cr, std::trunc(cx) - (n / 2) * digit, std::trunc(cy), text);
  }
  if (row == 0 && column == 1) {
    cairo_set_font_size(cr, layout == 1 || layout == 3 || layout == 7 ? 9 : 11);
    return reportdraw::showText(cr, x + w / 13 - (layout == 3 ? 2 : 0), y + h / 2.5, text);
  }
  if (row == 1 && column == 1) return reportdraw::showText(cr, x + w / 13 + 2, baseline, text);
  if (row == 2 && column == 3) return reportdraw::showText(cr, x + w / 13 - 1.5, baseline, text);
  reportdraw::showText(cr, x + w / 9, baseline, text);
}
