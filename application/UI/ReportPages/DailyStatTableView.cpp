/*
 * Draws the table part of a day's page: the time scale, then up to ten points per table with the
 * day's totals, or for a legacy meter lists of readings with their times. render() calls
 * renderBlock() for each day, which loads the figures, picks the points of the current table
 * through rangeOf() and hands them to drawGrids(). rows() decides which lines the body has, and
 * cellText() and totalText() fill them. The drawing steps move the caller's y through a shared
 * pointer, so they must run in this order. nextTable_ records whether another table has to follow.
 */
#include "DailyStatTableView.h"

#include "Joined.h"
#include "PageText.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "CBaseTransfrmr.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"
#include "stDeviceObject.h"

namespace {

using reportpage::text;
using Cells = BaseTable::Cells<double>;

constexpr int kPointsPerTable = 10;
constexpr int kMostWithTotals = 8;  // a table with more points leaves the totals to the next
constexpr int kLegacyListRows = 11;
constexpr double kRowHeight = 15;
constexpr double kLineGrey = 178.0 / 255;

const char* const kHourLabels[] = {" 12a", " 2a", " 4a", " 6a", " 8a", " 10a",
                                   " 12p", " 2p", " 4p", " 6p", " 8p", " 10p"};

// Small corrections that put the time scale's lines on the cell edges as the grid draws them.
constexpr double kLineNudge[4][13] = {
    {0, 0.75, 0.5, 0.2, -0.1, -0.5, -0.7, -1, -1.5, -1.7, -2, -2.5, -2},    // PDF
    {0, 1, 1, 1, 0, -0.5, -1, -1, -1, -1.5, -2, -2, -1},                     // screen
    {0, 0.95, 0.75, 0.65, 0.4, 0.2, 0, -0.1, -0.4, -0.35, -0.75, -0.9, 0},  // legacy, PDF
    {0, 0.7, 0.3, 0.5, 0, 0, -0.5, -1, -1, -1, -0.5, -1, -0.5},             // legacy, screen
};

// Each column of the scale is two hours wide, so these edges are midnight, 6 am, 10 am, 4 pm, 10
// pm and midnight. They must match the running sums of `spans` in renderTimeTable(): 3, 5, 8, 11,
// 12.
bool isDayPeriodLimit(int k) { return k == 0 || k == 3 || k == 5 || k == 8 || k == 11 || k == 12; }

template <typename T>
BaseTable::Cells<T> filled(T value) {
  BaseTable::Cells<T> cells;
  for (auto& row : cells) row.fill(value);
  return cells;
}

// A grid of fixed cells of `w` x `h` with one border state for every cell, black text of one size.
std::unique_ptr<BaseTable> plainGrid(int rows, int columns, BaseTable::Point at, double w, double h, int border,
                                     double fontSize) {
  auto grid = std::make_unique<BaseTable>();
  grid->setRows(rows);
  grid->setColumns(columns);
  grid->setCordinates(at);
  grid->setCellWidth(w);
  grid->setCellHeight(h);
  grid->setBorderState(filled(border));
  grid->setBorderStyle(filled(0));
  grid->setFontSize(filled(fontSize));
  grid->setIsLeft(false);
  grid->setFontAlignment(false);
  return grid;
}

std::string formatInt(const char* format, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The distance between the baselines of a note's lines at font size `size`.
double notePitch(double size) { return size + 1; }

// Right-aligned text ending at `end`.
void showEndingAt(cairo_t* cr, double end, double y, const std::string& s) {
  // The text is measured with the font size set on `cr` at that moment, so the size must be chosen
  // before the call.
  reportdraw::showText(cr, end - TextMeasurer::advance(cr, s), y, s);
}

}  // namespace

void DailyStatTableView::setDateInterval(int startDay, int startMonth, int startYear, int endDay, int endMonth,
                                         int endYear) {
  m_nStDay = startDay, m_nStMonth = startMonth, m_nStyear = startYear;
  m_nEndDay = endDay, m_nEndMonth = endMonth, m_nEndyear = endYear;
  nextTable_ = false;
}

void DailyStatTableView::getYCordinateValue(double* y) const {
  if (y && m_dbYValue) *y = *m_dbYValue;
}

// Table numbers count from 1, points from 0. A table past the first asks for a successor when more
// than eight points are left, since drawGrids() gives totals only to tables of at most eight. With
// 19 points, table 2 holds points 10 to 18, nine in all, and sets `next`; table 3 then has a count
// of 0 and carries just the totals. With 18 points table 2 holds eight and ends the series. The
// first table never sets `next` here.
DailyStatTableView::TableRange DailyStatTableView::rangeOf(int table, int points) {
  TableRange range;
  if (table <= 1) {
    range.count = std::min(points, kPointsPerTable);
    return range;
  }
  range.first = kPointsPerTable * (table - 1);
  int last = points;
  if (points > kPointsPerTable * table - 2) {
    range.next = true;
    last = std::min(kPointsPerTable * table, points);
  }
  range.count = std::max(0, last - range.first);
  return range;
}

// Drops fractions of a minute and writes a 12-hour time: 0 gives 12:00 and 725 gives 12:05, while
// 805 is 13:25 and becomes 1:25. The text added changes at 720, which is noon.
std::string DailyStatTableView::formatTime(double minutes) {
  const int m = static_cast<int>(minutes);
  const int h = m / 60;
  const bool morning = m < 720;
  const int hour = morning ? (h == 0 ? 12 : h) : (h > 12 ? h - 12 : h);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d:%.2d", hour, m % 60);
  return buffer + text(morning ? 1455 : 1456);
}

// Lists the day's glucose (kind 0) or ketone readings by time, with their average. The slots are
// reversed before a stable sort, so ties keep the reversed order: slots 7 and 9, both at 480
// minutes, come out as 9, 7.
DailyStatTableView::Readings DailyStatTableView::getData(int kind, const CMRXDate& day) {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  std::vector<int> slots = DailyStatDay::resultSlotsOf(kind, day);
  // Readings of one minute end in the reverse of their slot order.
  std::reverse(slots.begin(), slots.end());
  const auto minuteOf = [&](int slot) { return device.nHour_$result[slot] * 60 + device.nMinute_$result[slot]; };
  std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) { return minuteOf(a) < minuteOf(b); });
  Readings out;
  for (int slot : slots) {
    // A ketone marker keeps this 0, and so appears as a reading of 0 that also counts in the
    // average.
    double value = 0;
    if (kind == 0) {
      value = state.convertMgdlToMmol(device.nGlucoseResultVal_$result[slot]);
    } else if (device.nKetoneResultVal_$result[slot] != stDeviceObject::kKetoneZeroMarker) {
      value = state.convertMgdl_Mmol(device.nKetoneResultVal_$result[slot]);
    }
    out.values.push_back(value);
    out.minutes.push_back(minuteOf(slot));
  }
  if (!out.values.empty())
    out.average = std::accumulate(out.values.begin(), out.values.end(), 0.0) / static_cast<double>(out.values.size());
  return out;
}

// Builds the body's lines from settings that loading a DailyStatDay refreshes, so a day must be
// loaded first, as renderBlock() does. Kind -1 is a heading without figures and -2 is the notes
// line, which has to stay last because drawGrids() finds it at nRows - 1.
std::vector<DailyStatTableView::Row> DailyStatTableView::rows() const {
  const bool calc = CBaseTransfrmr::m_bAdvanceCarbsCal == 2;
  const bool hidden = GlobalVariableClass::sharedGlobalVariableClass().HideInsulinCalcInfo();
  // Any entry mode but grams (0) is labelled as servings, so its amounts take the servings'
  // decimal, as the strip's boxes write them.
  const int food = CBaseTransfrmr::m_nCalFoodType;
  std::vector<Row> out;
  out.push_back({"  " + text(2018) + " (" + reportpage::unitText() + ")", DailyStatDay::Glucose,
                 reportpage::showsMmol() ? 1 : 0});
  if (calc) {
    const std::string label = food != 0 ? "  " + text(1570) + " (" + text(1618) + ")" : "  " + text(1047) + " " + text(1001);
    out.push_back({label, DailyStatDay::Carbs, food != 0 ? 1 : 0});
  }
  out.push_back({"  " + text(1522) + " (" + text(1315) + ")", -1, 0});
  out.push_back({"   " + text(1167), DailyStatDay::Meal, 1});
  if (!hidden) out.push_back({"   " + text(1058), DailyStatDay::Correction, 1});
  out.push_back({"   " + text(1613), DailyStatDay::Basal, 1});
  if (!hidden) out.push_back({"   " + text(1617), DailyStatDay::UserChange, 1});
  out.push_back({"  " + text(1515), -2, 0});
  return out;
}

// `point` counts from the start of the day, not of the table. A value of 0 is written as a blank,
// and a point past the end of rowNotes has an empty note.
std::string DailyStatTableView::cellText(const Row& row, const DailyStatDay& day, int point) const {
  if (row.kind == -2) return point < static_cast<int>(day.rowNotes.size()) ? day.rowNotes[point] : "";
  if (row.kind < 0) return "";
  const double v = day.values[row.kind][point];
  return v == 0 ? "" : reportpage::numberText(v, row.decimals);
}

// The notes line takes the entry after the last kind, the number of notes, written as a whole
// number; other lines take the entry of their own kind. A total of 0 is blank.
std::string DailyStatTableView::totalText(const Row& row, const DailyStatDay& day) const {
  if (row.kind == -1) return "";
  const double v = row.kind == -2 ? day.summary[DailyStatDay::kKinds] : day.summary[row.kind];
  if (v == 0) return "";
  if (row.kind == -2) return formatInt("%d", static_cast<int>(v));
  return reportpage::numberText(v, row.decimals);
}

void DailyStatTableView::render(cairo_t* cr) {
  if (!m_dbXValue || !m_dbYValue) return;
  const CMRXDate start(m_nStMonth, m_nStDay, m_nStyear), end(m_nEndMonth, m_nEndDay, m_nEndyear);
  const bool twoDays = m_bIsLegacy && start.Compare(end) != 0;
  cairo_save(cr);
  renderBlock(cr, 0, start);
  if (twoDays) renderBlock(cr, 1, end);
  cairo_restore(cr);
}

void DailyStatTableView::renderBlock(cairo_t* cr, int block, const CMRXDate& date) {
  const DailyStatDay day(date);
  const bool pdf = m_bDSTPDFflag;
  // One call draws the lists of both days, so it is made for the first block only.
  if (m_bIsLegacy && block == 0) drawLegacyLists(cr);
  if (m_bIsLegacy) dbWidth = pdf ? 607 : 748;
  const double x = *m_dbXValue, W = dbWidth;
  const double left = x + W * 20 / 100;
  // The scale starts a fifth of the width in, and the rest, less a margin, is split into twelve
  // columns: on a legacy PDF page (607 - 121.4 - 63.5) / 12 = 35.175.
  const double cw = (x + W - left - (pdf ? 63.5 : 46)) / 12;

  if (m_nTableNo == 1) {
    BaseTable::Point origin{left * (pdf ? 0.79 : 0.78), pdf ? *m_dbYValue - 2 : *m_dbYValue};
    if (m_bIsLegacy) {
      static const double legacyY[2][2][2] = {{{308, 578}, {262, 532}}, {{369, 716}, {321, 668}}};  // [screen][no ketones][block]
      origin = {pdf ? 129.0 : 104.0, legacyY[pdf ? 0 : 1][m_bSupportsKetones ? 0 : 1][block]};
    }
    renderTimeTable(cr, origin, left, cw);
    *m_dbYValue += pdf ? 60 : 75;
  }
  const TableRange range = rangeOf(m_nTableNo, day.count);
  if (m_nTableNo >= 2) nextTable_ = range.next;
  if (m_bIsLegacy) return;  // a legacy meter's tables are its reading lists
  const float gx = static_cast<float>(left * 0.79), gy = static_cast<float>(*m_dbYValue * 0.93);
  drawGrids(cr, date, day, range, cw, gx, gy);
}

// Draws one table piece by piece: header, labels, points, notes, then totals and the closing line.
// The pieces are placed with `gx` and `gy` as passed, so the shift added to y for tall notes
// affects what comes after this table, not the table itself.
void DailyStatTableView::drawGrids(cairo_t* cr, const CMRXDate& date, const DailyStatDay& day, const TableRange& range,
                                   double cw, double gx, double gy) {
  const bool pdf = m_bDSTPDFflag, bw = m_bDSTBWFlag;
  const bool withTotals = range.count <= kMostWithTotals;
  const std::vector<Row> shown = rows();
  const int nRows = static_cast<int>(shown.size());
  const double headerHeight = bw ? 17 : 20;
  const double bodySize = pdf ? 8 : 10;

  // Header row: the times of the points, framed by the row-label and the totals headings. It
  // heads the table of the rows below it, for assistive tools, called by the report and the day
  // ("Daily Statistics: Dec 04, 2026"): the labels, a column per point, and with the totals their
  // labels and figures, both under "Totals".
  constexpr int kReportTitle = 1071;
  const int columns = range.count + (withTotals ? 2 : 1);
  const int pointColumn = 1, totalLabelColumn = 1 + range.count, totalColumn = 2 + range.count;
  PageText::Table table(reportpage::tableName(kReportTitle, DateFormatUtil().longDateFormatWithMonthShortNameFirst(date)),
                        range.count + (withTotals ? 3 : 1));
  {
    auto header = plainGrid(1, columns, {gx, gy}, cw, headerHeight, 0, pdf ? 9 : 10);
    Cells widths{}, heights{};
    BaseTable::Cells<int> borders{};
    BaseTable::Cells<std::string> texts;
    for (int c = 0; c < columns; ++c) {
      // Labels take two columns and totals three, so a table of eight points is 13 columns wide
      // and one of ten, without totals, 12. The body's 2 and 1.8 + 1.2 and the closing line's 5 or
      // 2 rest on the same widths.
      widths[0][c] = c == 0 ? 2 * cw : (withTotals && c == columns - 1 ? 3 * cw : cw);
      heights[0][c] = headerHeight;
    }
    borders[0][0] = 1;
    borders[0][columns - 1] = 3;
    texts[0][0] = "  " + text(1359);
    for (int k = 1; k <= range.count; ++k) texts[0][k] = formatTime(day.minutes[range.first + k - 1]);
    if (withTotals) texts[0][columns - 1] = "  " + text(1072);
    header->setCellWidthVariable(true);
    header->setCellHeightVariable(true);
    header->setCellWidthArray(widths);
    header->setCellHeightArray(heights);
    header->setBorderState(borders);
    header->setCellData(texts);
    header->setBaseTbleFillColor(filled(true));
    header->setCellColor(filled(bw ? ReportColor::grey(0.5) : ReportColor{138.0 / 255, 192.0 / 255, 230.0 / 255}));
    header->setFillBaseTbleFontColor(filled(true));
    header->setBaseTbleFontColor(filled(ReportColor::white()));
    header->setIsCenter(false);
    header->setAlternateColor(false);
    header->setWidth(7);
    header->setBisHeaderDailyStat(true);
    // Has to exist while the header renders. The single totals cell is mapped to two table
    // columns, its label and its figure.
    PageText::Place headings(table, [&](int, int c) {
      if (withTotals && c == columns - 1) return PageText::Place::Spots{{0, totalLabelColumn}, {0, totalColumn}};
      return PageText::Place::Spots{{0, c}};
    });
    header->Render(cr);
  }

  // Notes are wrapped in their cells, measured in the font they are drawn in; their row (the
  // last) grows to hold the longest, and the tables below move down by as much.
  const int notesRow = nRows - 1;
  std::vector<std::vector<std::string>> noteLines;
  size_t mostLines = 1;
  for (int c = 0; c < range.count; ++c) {
    noteLines.push_back(TextMeasurer::wrap(cr, cellText(shown[notesRow], day, range.first + c), cw - 2, bodySize));
    mostLines = std::max(mostLines, noteLines.back().size());
  }
  // On screen three lines give 15 + 11 * 2 = 37, so y moves by 22 / 0.93, which is a true 22 once
  // the next top is scaled. With no points mostLines stays 1 and the row keeps its 15.
  const double notesHeight = kRowHeight + notePitch(bodySize) * static_cast<double>(mostLines - 1);
  Cells heights = filled(kRowHeight);
  heights[notesRow].fill(notesHeight);
  *m_dbYValue += (notesHeight - kRowHeight) / 0.93;  // the tables' top is drawn at 0.93 of it

  const double bodyTop = gy + headerHeight;
  BaseTable::Point bottom{gx, bodyTop};
  // A grid of the body, its cells from the table's row 1 and column `firstColumn` on.
  const auto body = [&](int columnsOf, BaseTable::Point at, double w, int border, int lastBorder, bool centred,
                        int firstColumn, const auto& textOf) {
    auto grid = plainGrid(nRows, columnsOf, at, w, kRowHeight, border, bodySize);
    grid->setCellHeightVariable(true);
    grid->setCellHeightArray(heights);
    BaseTable::Cells<int> borders = filled(border);
    // A table of totals alone has no point columns; the lower bound keeps the index at 0 instead
    // of -1.
    for (int r = 0; r < nRows; ++r) borders[r][std::max(0, columnsOf - 1)] = lastBorder;
    grid->setBorderState(borders);
    BaseTable::Cells<std::string> texts;
    for (int r = 0; r < nRows; ++r)
      for (int c = 0; c < columnsOf; ++c) texts[r][c] = textOf(shown[r], c);
    grid->setCellData(texts);
    grid->setIsCenter(centred);
    grid->setAlternateColor(true);
    PageText::Place place(table, 1, firstColumn);
    grid->Render(cr);
    if (columnsOf > 0) grid->getCordinates(&bottom);
  };
  body(1, {gx, bodyTop}, 2 * cw, 10, 10, false, 0, [](const Row& row, int) { return row.label; });
  body(range.count, {gx + 2 * cw, bodyTop}, cw, 1, 10, true, pointColumn, [&](const Row& row, int c) {
    // The notes line stays empty in the grid, since its wrapped lines are drawn afterwards by
    // drawNoteLines().
    return row.kind == -2 ? std::string() : cellText(row, day, range.first + c);
  });
  {
    PageText::Place notes(table, 1 + notesRow, pointColumn);
    drawNoteLines(cr, noteLines, {gx + 2 * cw, bodyTop + notesRow * kRowHeight}, cw, notesHeight, bodySize);
  }
  if (withTotals) {
    const double totalsX = gx + 2 * cw + range.count * cw;
    body(1, {totalsX, bodyTop}, 1.8 * cw, 1, 1, false, totalLabelColumn, [&](const Row& row, int) {
      return row.kind == DailyStatDay::Glucose ? "  " + text(2024) + formatInt(" (%d)", day.readingCount()) : row.label;
    });
    body(1, {totalsX + 1.8 * cw, bodyTop}, 1.2 * cw, 3, 3, false, totalColumn,
         [&](const Row& row, int) { return totalText(row, day); });
  }
  // The closing line under the table.
  auto closing = plainGrid(1, 1, {gx, bottom.y}, std::trunc((range.count + (withTotals ? 5 : 2)) * cw), 3, 2, bodySize);
  closing->setFontAlignment(true);
  closing->setIsCenter(false);
  closing->setAlternateColor(false);
  closing->Render(cr);
}

// Expects a row height already grown for the longest note. A height of 37 with three lines of size
// 10 puts the baselines 11, 22 and 33 below the row's top; a single line in a row of 15 also sits
// at 11. The 0.35 of the size lowers the baseline so that the letters, not their feet, are
// centred.
void DailyStatTableView::drawNoteLines(cairo_t* cr, const std::vector<std::vector<std::string>>& lines,
                                       BaseTable::Point rowTop, double cw, double rowHeight, double size) {
  const double pitch = notePitch(size);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, size);
  for (size_t c = 0; c < lines.size(); ++c) {
    // The lines centred in the cell, around the row's middle.
    const double first = rowTop.y + rowHeight / 2 - pitch * (static_cast<double>(lines[c].size()) - 1) / 2 + size * 0.35;
    const double left = rowTop.x + static_cast<double>(c) * cw;
    PageText::GridCell cell(0, static_cast<int>(c));  // where the page places the notes' row
    for (size_t i = 0; i < lines[c].size(); ++i) {
      const double x = left + (cw - TextMeasurer::advance(cr, lines[c][i])) / 2;
      reportdraw::showText(cr, x, first + static_cast<double>(i) * pitch, lines[c][i]);
    }
  }
  cairo_restore(cr);
}

// Draws the hour labels, their tick lines and, unless the meter is legacy, a second row with the
// parts of the day. `periodX` is scaled here as renderBlock() scales `left` for the origin, so
// both rows start at the same x.
void DailyStatTableView::renderTimeTable(cairo_t* cr, BaseTable::Point origin, double periodX, double cellWidth) {
  const bool pdf = m_bDSTPDFflag;
  const double X = origin.x, Y = origin.y, d = cellWidth;
  {
    auto scale = plainGrid(1, 12, origin, d, 20, 0, pdf ? 8 : 9);
    BaseTable::Cells<std::string> texts;
    for (int k = 0; k < 12; ++k) texts[0][k] = kHourLabels[k];
    scale->setCellData(texts);
    scale->setFillBaseTbleFontColor(filled(true));
    scale->setBaseTbleFontColor(filled(ReportColor{107.0 / 255, 109.0 / 255, 145.0 / 255}));
    scale->setIsCenter(false);
    scale->setIsKeepFirstCol(false);
    scale->setFontSpcaefor0(6);
    scale->setFontSpcaeforDot(2);
    scale->setWidth(7);
    scale->Render(cr);
  }

  // Rows come in pairs of PDF and screen, the legacy pair second: a legacy page on screen uses row
  // 3.
  const double* nudge = kLineNudge[(m_bIsLegacy ? 2 : 0) + (pdf ? 0 : 1)];
  static const double dash[] = {2, 2};
  cairo_save(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  for (int k = 0; k <= 12; ++k) {
    const bool outer = k == 0 || k == 12;
    const bool solid = m_bIsLegacy ? outer : isDayPeriodLimit(k);
    // Limits between parts of the day cross both rows, 40 in all; other lines stop under the
    // hours.
    const double length = !m_bIsLegacy && solid ? 40 : 20;
    const double xk = X + k * d + nudge[k];
    cairo_set_dash(cr, solid ? nullptr : dash, solid ? 0 : 2, 0);
    cairo_move_to(cr, xk, pdf && outer ? Y + 2 : Y);
    cairo_line_to(cr, xk, Y + length);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  const double x0 = X + nudge[0], x12 = X + 12 * d + nudge[12];
  for (double y : {Y + 20, Y + 40}) {
    // Both sides come from the same sum, so the exact comparison holds. A legacy scale has a
    // single row and needs no line at 40.
    if (y == Y + 40 && m_bIsLegacy) break;
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x12, y);
    cairo_stroke(cr);
  }
  cairo_restore(cr);

  if (!m_bIsLegacy) {
    auto periods = plainGrid(1, 5, {periodX * (pdf ? 0.79 : 0.78), Y + 20}, d, 20, 0, 10);
    Cells widths{};
    const double spans[] = {3, 2, 3, 3, 1};
    const int names[] = {1193, 1186, 1183, 1100, 1193};
    BaseTable::Cells<std::string> texts;
    for (int c = 0; c < 5; ++c) {
      widths[0][c] = spans[c] * d;
      texts[0][c] = text(names[c]);
    }
    periods->setCellWidthVariable(true);
    periods->setCellWidthArray(widths);
    periods->setCellData(texts);
    periods->setFillBaseTbleFontColor(filled(true));
    periods->setBaseTbleFontColor(
        filled(m_bDSTBWFlag ? ReportColor::black() : ReportColor{0.35, 0.55, 0.72}));
    periods->setIsCenter(true);
    periods->Render(cr);
  }
  *m_dbYValue += 20;
}

// Draws everything for both days at once, each day moved down by `shift`: headings, ketone lists,
// glucose lists with count and average, then units. Font sizes are set on `cr` ahead of the steps
// because measuring right-aligned figures uses them.
void DailyStatTableView::drawLegacyLists(cairo_t* cr) {
  const bool pdf = m_bDSTPDFflag;
  const bool mmol = reportpage::showsMmol();
  const int language = reportpage::realLanguage();
  const CMRXDate start(m_nStMonth, m_nStDay, m_nStyear), end(m_nEndMonth, m_nEndDay, m_nEndyear);
  const int blocks = start.Compare(end) != 0 ? 2 : 1;
  const double shift = pdf ? 271 : 348;

  cairo_set_font_size(cr, 12);
  for (int j = 0; j < blocks; ++j) {
    const double yj = j * shift;
    reportdraw::showText(cr, pdf ? 585 : 680, yj + (pdf ? 119 : 115), text(2018));
    if (m_bSupportsKetones)
      reportdraw::showText(cr, (pdf ? 730 : 820) - (language == 18 ? 5 : 0), yj + (pdf ? 119 : 115), text(2010));
  }
  cairo_set_font_size(cr, pdf ? 10 : 13);
  if (m_bSupportsKetones) {
    for (int j = 0; j < blocks; ++j)
      drawLegacyList(cr, getData(1, j == 0 ? start : end), j * shift, pdf ? 730 : 820, pdf ? 845 : 935, 1, false);
  }
  cairo_set_font_size(cr, pdf ? 10 : 13);
  for (int j = 0; j < blocks; ++j) {
    const Readings readings = getData(0, j == 0 ? start : end);
    // Just the rows are limited to 11; count and average cover all readings of the day, so 13
    // readings show 11 rows and a count of 13.
    const int rowsShown = std::min<int>(static_cast<int>(readings.values.size()), kLegacyListRows);
    if (rowsShown > 0) {
      const double yj = j * shift;
      const std::string countLine = text(2024) + formatInt(" (%d)", static_cast<int>(readings.values.size()));
      if (countLine.size() > 12) {
        const bool compact = language == 13 || language == 11 || language == 1;
        cairo_set_font_size(cr, compact ? (pdf ? 11 : 11.5) : 12);
      }
      const double y = yj + 161 + (pdf ? 14 : 21) * rowsShown;
      reportdraw::showText(cr, pdf ? 585 : 680, y, countLine);
      showEndingAt(cr, pdf ? 700 : 795, y, reportpage::numberText(readings.average, mmol ? 1 : 0));
    }
    drawLegacyList(cr, readings, j * shift, pdf ? 585 : 680, pdf ? 700 : 795, mmol ? 1 : 0, true);
  }

  cairo_set_font_size(cr, pdf ? 9 : 11);
  for (int j = 0; j < blocks; ++j) {
    const double y = j * shift + (pdf ? 118 : 114);
    const double unitX = pdf ? (language == 1 ? 667 : language == 12 ? 652 : 647)
                             : (language == 1 ? 762 : language == 12 ? 747 : 742);
    reportdraw::showText(cr, unitX, y, vantrel::joined("(", reportpage::unitText(), ")"));
    if (m_bSupportsKetones)
      reportdraw::showText(cr, pdf ? (language == 12 ? 807 : 792) : (language == 12 ? 897 : 882), y,
                           vantrel::joined("(", text(1537), ")"));
  }
}

void DailyStatTableView::drawLegacyList(cairo_t* cr, const Readings& readings, double yShift, double timeX,
                                        double valueEnd, int decimals, bool glucose) {
  const bool pdf = m_bDSTPDFflag;
  const int shown = std::min<int>(static_cast<int>(readings.values.size()), kLegacyListRows);
  const double step = pdf ? 14 : 21;
  for (int r = 0; r < shown; ++r) {
    const double y = yShift + (pdf ? 145 : 152) + step * r;
    reportdraw::showText(cr, timeX, y, formatTime(readings.minutes[r]));
    showEndingAt(cr, valueEnd, y, reportpage::numberText(readings.values[r], decimals));
  }
  // Separators under every reading but the last.
  cairo_save(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgb(cr, kLineGrey, kLineGrey, kLineGrey);
  // The loop runs one past the readings so that glucose gets a line above its count line. Three
  // readings give lines after the first two, none after the third, and for glucose one at 147 + 42
  // + 2 = 191 in the PDF, between the last reading at 173 and the count at 203.
  for (int e = 0; e <= shown && shown > 0; ++e) {
    if (e == shown - 1 || (e == shown && !glucose)) continue;
    double y = yShift + (pdf ? 147 : 157) + step * e;
    if (e == shown) y += pdf ? 2 : -12;
    cairo_move_to(cr, timeX, y);
    cairo_line_to(cr, valueEnd, y);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}
