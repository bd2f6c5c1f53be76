/*
 * Draws one meal window's table in a fixed order: heading, day rows, on the last page the averages
 * row, then the separator. One CustomTable draws the cells of all these parts and is given new
 * settings for each, while Body collects the texts, sizes and fills of the body rows before
 * handing them over. Alongside the drawing, a PageText::Table is told which row and column the
 * drawn text belongs to, the heading being its row 0. The figures come from the column's rows,
 * where each day has a date row followed by a value row and the averages come after the last day.
 */
#include "MealEventTable.h"

#include "Joined.h"
#include "PageText.h"
#include <algorithm>
#include <array>

#include "CBaseTransfrmr.h"
#include "DateFormatUtil.h"
#include "ReportDrawing.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"
#include "stDeviceObject.h"

namespace {

using Cells = BaseTable::Cells<double>;
template <typename T>
using Grid = BaseTable::Cells<T>;

constexpr double kGraphHeight = MealEventColumn::kHeight;
constexpr double kRowHeight = 14;
// The heading's rows of 28, 14 and 14 points added up; drawSeparator relies on it, so it must
// change with the heights in drawHeader.
constexpr double kHeaderHeight = 56;
constexpr double kDateWidth = 64;
// The before-meal columns add up to 190.4 points with the calculator (38.08 + 38.08 + 47.6 +
// 66.64) and without it (76.16 + 47.6 + 66.64), so the after-meal column starts at the same place
// either way.
constexpr double kMeal = 47.6, kCorrection = 66.64, kAfter = 47.6, kNarrow = 38.08;
constexpr int kMaxPieces = 4;

// The insulin calculator is in use: the table gets its carbohydrate column.
bool calculatorShown() { return reportengine::uiDeviceData().nStatusInsulinCalculator_$insenbl == 2; }

// The figures of one body row: the date text and the five values (0: no value).
struct BodyRow {
  std::string date;
  double before = 0, carbs = 0, meal = 0, correction = 0, after = 0;
};

// The mean of the after-meal hours' mean readings that have a value.
double afterMealMean(const CReportTable& rows, size_t row) {
  // An hour without a value counts neither in the sum nor in the divisor: 120, 0 and 150 give 135.
  // Without any value the result is 0, which prints as a blank.
  double sum = 0;
  int count = 0;
  for (int cell : {6, 8, 10}) {
    const double v = rows.at(row, cell);
    if (v > 0) {
      sum += v;
      ++count;
    }
  }
  return count ? sum / count : 0;
}

std::string dayText(const CReportTable& rows, size_t dateRow) {
  const int month = static_cast<int>(rows.at(dateRow, 0)), day = static_cast<int>(rows.at(dateRow, 1));
  // An empty date row, or one out of range, gives an empty text instead of reaching the formatter.
  if (month <= 0 || month > 12 || day <= 0 || day > 31) return {};
  return DateFormatUtil().longDateFormatWithShortDayNameFirst(
      CMRXDate(month, day, static_cast<int>(rows.at(dateRow, 2))));
}

}  // namespace

ReportColor MealEventTable::SetMealEventCellColor(double value, double min, double max, bool blackAndWhite,
                                                  bool& outOfRange) {
  using reportpage::TargetSide;
  // Compares the value exactly as given. The body rows go by the printed figure instead, through
  // reportpage::glucoseSide, and call cellColour directly.
  const TargetSide side = value < min ? TargetSide::Below : value > max ? TargetSide::Above : TargetSide::Inside;
  return cellColour(side, blackAndWhite, outOfRange);
}

ReportColor MealEventTable::cellColour(reportpage::TargetSide side, bool blackAndWhite, bool& outOfRange) {
  using reportpage::TargetSide;
  if (side == TargetSide::Inside) return ReportColor::white();
  // Set but never cleared here, so a caller starts with false for each cell.
  outOfRange = true;
  // In black and white the darker grey marks a value below the range and the lighter one a value
  // above it.
  if (side == TargetSide::Below) return ReportColor::grey((blackAndWhite ? 135 : 178) / 255.0);
  if (blackAndWhite) return ReportColor::grey(208 / 255.0);
  return {218 / 255.0, 232 / 255.0, 178 / 255.0};
}

// Walks the bytes with one byte of look-ahead. "Post-meal value" gives "Post-", "meal" and
// "value"; "A - B" gives "A -" and "B". UTF-8 letters are never cut, as none of their bytes equals
// a blank or a hyphen.
std::vector<std::string> MealEventTable::splitHeading(const std::string& heading) {
  std::vector<std::string> pieces;
  std::string piece;
  const auto end = [&] {
    // Two blanks in a row leave no empty piece, and whatever follows the fourth piece is dropped,
    // since the heading has places for four.
    if (!piece.empty() && static_cast<int>(pieces.size()) < kMaxPieces) pieces.push_back(piece);
    piece.clear();
  };
  for (size_t i = 0; i < heading.size(); ++i) {
    const char c = heading[i];
    const char next = i + 1 < heading.size() ? heading[i + 1] : '\0';
    if (c == ' ' && next != '-') {
      end();
    } else if (c == '-' && next != ' ') {
      piece += c;
      end();
    } else {
      piece += c;
    }
  }
  // The last piece has no separator after it and would be lost without this.
  end();
  return pieces;
}

void MealEventTable::render(cairo_t* cr, const MealEventColumn& column) {
  if (!column.rows) return;
  const double H = kGraphHeight;
  // The separator's offsets in drawSeparator are this left edge plus 190.4, so the two must move
  // together.
  const double x0 = column.left - (column.pdf ? 15 : 20);
  // On page 1 the table starts below the graph, at 298 on a PDF page and 278 on screen; later
  // pages have no graph and start at 140 and 125.
  const double y0 = column.page == 1 ? (column.pdf ? 2 * H + 48 : 2 * H + 28) : (column.pdf ? H + 15 : H);
  // The heading and the rows under it are one table to assistive tools, called by the report and
  // the meal window ("Meal Event Averages: Breakfast"): its day column, then the columns of the
  // figures. Only the breakfast table draws the days, at the left of the rows of all three
  // windows; each window's table reads them as its own day column.
  constexpr int kReportTitle = 1168, kBreakfastTitle = 1619, kDayHeading = 9781;
  // The window is added to the breakfast text's number, so the lunch and dinner texts must be the
  // next two.
  PageText::Table table(reportpage::tableName(kReportTitle, reportpage::text(kBreakfastTitle + column.window)),
                        columnsOf(calculatorShown()));
  table.setHeading(0, reportpage::text(kDayHeading));
  drawHeader(cr, table, column, x0, y0);
  const int days = drawDayRows(cr, table, column);
  // The averages follow the days that were really drawn, hence the returned count and not
  // daysOnPage.
  if (column.lastPage()) drawAveragesRow(cr, table, column, 1 + days);
  // Last, since it needs the number of rows and has to lie over the fills of the cells.
  drawSeparator(cr, column, y0, days + (column.lastPage() ? 1 : 0));
}

void MealEventTable::drawHeader(cairo_t* cr, PageText::Table& table, const MealEventColumn& column, double x0, double y0) {
  const bool calc = calculatorShown();
  // The table's columns: the day, the reading before the meal, the carbohydrates with the
  // calculator, meal and correction insulin, the reading after the meal.
  const int before = 1, carbColumn = 2, meal = calc ? 3 : 2, correctionColumn = meal + 1, after = meal + 2;
  // The first piece goes into the heading cell; drawHeadingRest writes the others below it, as
  // free text.
  const std::vector<std::string> pieces = splitHeading(reportpage::text(1366));
  const std::string unit = reportpage::unitText();
  const std::string carbs = reportpage::text(CBaseTransfrmr::m_nCalFoodType != 0 ? 1618 : 1454);
  const std::string insulin = reportpage::text(1141) + " (" + reportpage::text(1315) + ")";
  const std::string correction = reportengine::insulinInfoHidden(reportengine::uiDeviceData()) ? "--"
                                                                                               : reportpage::text(1058);
  Cells widths{}, heights{};
  Grid<int> borders{};
  Grid<std::string> texts{};
  // The table columns each heading cell stands over.
  Grid<std::vector<int>> heads{};
  // Fills the same place in all five grids, so that a heading cell and the columns it stands over
  // cannot drift apart.
  const auto cell = [&](int row, int col, double w, double h, int border, const std::string& text,
                        std::vector<int> over) {
    widths[row][col] = w, heights[row][col] = h, borders[row][col] = border, texts[row][col] = text;
    heads[row][col] = std::move(over);
  };
  std::vector<int> beforeMeal = {before};
  if (calc) beforeMeal.push_back(carbColumn);
  beforeMeal.insert(beforeMeal.end(), {meal, correctionColumn});
  // As wide as the before-meal columns together, whether or not the carbohydrates are among them.
  cell(0, 0, 190.4, 28, 11, reportpage::text(1365), beforeMeal);
  cell(0, 1, kAfter, 28, 0, pieces.empty() ? std::string() : pieces[0], {after});
  if (calc) {
    // Cells 28 points high reach down over the third row too, while the insulin heading takes 14
    // and leaves the other 14 to its two sub-headings.
    cell(1, 0, kNarrow, 28, 11, unit, {before});
    cell(1, 1, kNarrow, 28, 11, carbs, {carbColumn});
    cell(1, 2, 114.24, 14, 11, insulin, {meal, correctionColumn});
    cell(1, 3, kAfter, 28, 0, "", {after});
  } else {
    // Without the calculator the unit takes the room of both narrow columns, which keeps the
    // insulin columns where they were.
    cell(1, 0, 2 * kNarrow, 28, 11, unit, {before});
    cell(1, 1, 114.24, 14, 11, insulin, {meal, correctionColumn});
    cell(1, 2, kAfter, 28, 11, "", {after});
  }
  // Two cells without height hold the narrow columns' room in the third row, so that the meal and
  // correction headings stand under the insulin heading.
  cell(2, 0, kNarrow, 0, 0, "", {});
  cell(2, 1, kNarrow, 0, 0, "", {});
  cell(2, 2, kMeal, 14, 11, reportpage::text(1167), {meal});
  cell(2, 3, kCorrection, 14, 11, correction, {correctionColumn});
  cell(2, 4, kAfter, 0, 0, "", {after});

  TableObj.setFontSpcaefor0(6);
  TableObj.setFontSpcaeforDot(2);
  TableObj.setWidth(7);
  TableObj.setCustomHdrMealEventReportFlag(true);
  TableObj.setCustomHdrMealEventReportPDFFlag(column.pdf);
  TableObj.setCustomHdrCordinates({x0, y0});
  TableObj.setCustomHdrRows(3);
  TableObj.setCustomHdrColumns(7);
  TableObj.setCustomHdrCellWidthVariable(true);
  TableObj.setCustomHdrCellHeightVariable(true);
  TableObj.setCustomHdrWidthArray(widths);
  TableObj.setCustomHdrHeightArray(heights);
  TableObj.setCustomHdrBorderState(borders);
  TableObj.setCustomHdrCellData(texts);
  TableObj.setCustomHdrFillColor(true);
  TableObj.setIsLeft(false);
  TableObj.setIsCenter(true);
  TableObj.setIsKeepFirstCol(false);
  TableObj.setIsFirstRightRestCenter(false);
  {
    // Every heading cell is reported in table row 0, once for each column it covers: with the
    // calculator the wide first cell counts for four. Cells outside the grid get no place, which
    // keeps the lookup within bounds.
    PageText::Place headings(table, [&heads](int row, int col) {
      PageText::Place::Spots spots;
      if (row >= 0 && row < BaseTable::kMaxCells && col >= 0 && col < BaseTable::kMaxCells) {
        for (int over : heads[row][col]) spots.emplace_back(0, over);
      }
      return spots;
    });
    TableObj.Renderer(cr);
  }
  // The rest of the after-meal heading, its unit included, heads the after-meal column.
  PageText::Place rest(table, 0, after);
  drawHeadingRest(cr, column, pieces);
}

void MealEventTable::drawHeadingRest(cairo_t* cr, const MealEventColumn& column,
                                     const std::vector<std::string>& pieces) const {
  const double H = kGraphHeight, xB = column.left + 190.4;
  const bool first = column.page == 1;
  const double x = column.pdf && first ? xB - 5 : xB - 4;
  // The baseline is 23 points under the table's top on page 1 and 22 on later pages; any change to
  // the top in render has to be made here too.
  double y = first ? (column.pdf ? 2 * H + 71 : 2 * H + 51) : (column.pdf ? H + 37 : H + 22);
  const bool portuguese = reportpage::realLanguage() == 16;
  const int layout = reportpage::layoutLanguage();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_font_size(cr, CustomTable::headerFontSize());
  if (pieces.size() > 1) {
    // In Portuguese and in layouts 3 and 4 the second and third pieces share a line, so the second
    // moves left to make room. The smaller Portuguese font stays in force for the unit as well.
    double x2 = x;
    if (portuguese) {
      cairo_set_font_size(cr, 8.5);
      x2 -= column.pdf ? 5 : 10;
    } else if (layout == 3 || layout == 4) {
      x2 -= 5;
    }
    reportdraw::showText(cr, x2, y, pieces[1]);
  }
  if (pieces.size() > 2) {
    if (portuguese) {
      reportdraw::showText(cr, x + (column.pdf ? 3.5 : -1.5), y, pieces[2]);
    } else if (layout == 3 || layout == 4) {
      reportdraw::showText(cr, x + 7, y, pieces[2]);
    } else {
      // In the other languages the third piece takes a line of its own. On the first PDF page the
      // baselines are then 321 and 333, with the unit at 347, inside a heading that ends at 354.
      y += 12;
      reportdraw::showText(cr, x, y, pieces[2]);
    }
  }
  if (pieces.size() > 3) {
    y += 12;
    reportdraw::showText(cr, layout == 3 ? x - 5 : x, y, pieces[3]);
  }
  const bool mmol = reportpage::showsMmol();
  reportdraw::showText(cr, x - (mmol ? 8 : 6), y + 14, vantrel::joined("(", reportpage::unitText(), ")"));
  // Back to black after the white heading text, for whatever is drawn next.
  cairo_set_source_rgb(cr, 0, 0, 0);
}

namespace {

// Lays out body rows: widths, heights, texts, fills and borders of each row's cells.
struct Body {
  Cells widths{}, heights{}, fonts{};
  Grid<std::string> texts{};
  Grid<ReportColor> fills{};
  Grid<bool> filled{}, textColoured{};
  Grid<int> borders{};
  int columns = 0;

  // Fills row r of the grids from left to right; the cells must be added in column order, because
  // each one moves c on.
  void add(int r, const BodyRow& row, const MealEventColumn& column, bool calc) {
    std::array<double, 6> w{};
    columns = calc ? 6 : 5;
    if (calc) {
      // The date column keeps its width in all three windows, though only breakfast prints the
      // dates.
      w = {kDateWidth, kNarrow, kNarrow, kMeal, kCorrection, kAfter};
    } else {
      w = {kDateWidth, 2 * kNarrow, kMeal, kCorrection, kAfter, 0};
    }
    const int dateBorder = column.window == 0 ? 7 : 3;
    int c = 0;
    const auto cell = [&](const std::string& text, int border) {
      widths[r][c] = w[c], heights[r][c] = kRowHeight, fonts[r][c] = 10;
      texts[r][c] = text, borders[r][c] = border;
      ++c;
    };
    // A value cell: a blank without a value, else the number and, with a `range`, the fill that
    // the printed figure earns against the range as printed.
    const auto value = [&](double v, const std::string& text, const double* range) {
      // A missing value gets a blank and no fill; it is never judged against a range, where 0
      // would count as too low.
      if (v <= 0) return cell(" ", 7);
      bool outside = false;
      if (range) {
        const reportpage::TargetSide side = reportpage::glucoseSide(v, range[0], range[1]);
        // The fill has to be stored before the cell is added, as that moves c to the next column.
        fills[r][c] = MealEventTable::cellColour(side, column.blackAndWhite, outside);
        filled[r][c] = true;
      }
      cell(text, outside ? 11 : 7);
    };
    const double before[] = {column.beforeLow, column.beforeHigh};
    const double after[] = {column.afterLow, column.afterHigh};
    cell(column.window == 0 ? row.date : std::string(), dateBorder);
    value(row.before, reportpage::glucoseText(row.before), before);
    // Carbohydrates get one decimal for food type 1 and print as whole numbers otherwise.
    if (calc) value(row.carbs, reportpage::numberText(row.carbs, CBaseTransfrmr::m_nCalFoodType == 1 ? 1 : 0), nullptr);
    value(row.meal, reportpage::numberText(row.meal, 1), nullptr);
    value(row.correction, reportpage::numberText(row.correction, 1), nullptr);
    value(row.after, reportpage::glucoseText(row.after), after);
  }

  // A day's name longer than its column (a language that writes "seg., 30 de nov.") is set
  // smaller until it fits, rather than run into the next column.
  void fitDates(cairo_t* cr, int rows) {
    constexpr double kRoom = kDateWidth - 10;  // clear of the side panel beside the column
    for (int r = 0; r < rows; ++r) {
      // Font size and width shrink in proportion: a date 72 points wide at size 10 is set at 10 *
      // 54 / 72 = 7.5. Runs after the rows are added and before they are drawn.
      const double wide = TextMeasurer::advance(cr, texts[r][0], fonts[r][0]);
      if (wide > kRoom) fonts[r][0] *= kRoom / wide;
    }
  }

  void draw(cairo_t* cr, BaseTable& table, int rows) const {
    table.setRows(rows);
    table.setColumns(columns);
    table.setCellHeight(15);
    table.setCellWidth(30);
    table.setCellWidthVariable(true);
    table.setCellHeightVariable(true);
    table.setCellWidthArray(widths);
    table.setCellHeightArray(heights);
    table.setAlternateColor(false);
    table.setFontAlignment(true);
    table.setFontSize(fonts);
    table.setFillBaseTbleFontColor(textColoured);
    table.setCellColor(fills);
    table.setBaseTbleFillColor(filled);
    table.setBorderState(borders);
    table.setBorderStyle({});
    table.setCellData(texts);
    // The heading left the same table object set to centred text, so the alignment is set again
    // for the body.
    table.setIsLeft(false);
    table.setIsFirstRightRestCenter(true);
    table.setIsCenter(false);
    table.setIsKeepFirstCol(true);
    table.Render(cr);
  }
};

}  // namespace

// Must agree with the column count in Body::add and with the column numbers in drawHeader.
int MealEventTable::columnsOf(bool calculator) { return calculator ? 6 : 5; }

int MealEventTable::drawDayRows(cairo_t* cr, PageText::Table& table, const MealEventColumn& column) {
  const bool calc = calculatorShown();
  const CReportTable& rows = *column.rows;
  Body body;
  std::vector<std::string> dates;
  // The grids hold no more than kMaxCells rows; days beyond that are not drawn, and the returned
  // count says so.
  const int count = std::min(column.daysOnPage, BaseTable::kMaxCells);
  for (int i = 0; i < count; ++i) {
    // Counts from the start of the period, not of the page: on page 2, with firstDay 14, the first
    // day is in rows 30 and 31.
    const size_t dateRow = 2 * (column.firstDay + i + 1), valueRow = dateRow + 1;
    BodyRow row;
    row.date = dayText(rows, dateRow);
    row.before = rows.at(valueRow, 1);
    row.carbs = rows.at(valueRow, 2);
    row.meal = rows.at(valueRow, 3);
    row.correction = rows.at(valueRow, 4);
    row.after = afterMealMean(rows, valueRow);
    body.add(i, row, column, calc);
    dates.push_back(row.date);
  }
  // Set here as well, since with no days on the page add never ran and the count would still be 0.
  body.columns = columnsOf(calc);
  {
    PageText::Place days(table, 1, 0);
    body.fitDates(cr, count);
    body.draw(cr, TableObj, count);
  }
  // Gives the lunch and dinner tables the dates that their own drawn cells leave blank.
  for (int i = 0; i < count; ++i) table.setText(1 + i, 0, dates[static_cast<size_t>(i)]);
  return count;
}

void MealEventTable::drawAveragesRow(cairo_t* cr, PageText::Table& table, const MealEventColumn& column, int tableRow) {
  // Uses the days of the whole period: with 14 days the last values are in row 29, the averages in
  // row 30, and the graph's averages in row 31.
  const size_t row = 2 * column.days + 2;
  const CReportTable& rows = *column.rows;
  BodyRow averages;
  averages.date = reportpage::text(1519);
  averages.before = rows.at(row, 0);
  averages.carbs = rows.at(row, 1);
  averages.meal = rows.at(row, 2);
  averages.correction = rows.at(row, 3);
  averages.after = rows.at(row, 4);
  Body body;
  body.add(0, averages, column, calculatorShown());
  {
    // The grids start again at row 0 for this single row, while its text is filed under tableRow.
    PageText::Place place(table, tableRow, 0);
    body.draw(cr, TableObj, 1);
  }
  table.setText(tableRow, 0, averages.date);
  // Read after the draw, when the table has got to its end; endPoint answers it from then on.
  TableObj.getCordinates(&m_nsLegendCordinates);
}

void MealEventTable::drawSeparator(cairo_t* cr, const MealEventColumn& column, double top, int rows) const {
  // The line runs the full height of the table, heading and rows, and not a point beyond it:
  // under the table come the legend's texts.
  const double x = column.left + (column.pdf ? 175.4 : 170.4);
  cairo_set_line_width(cr, 2);
  if (column.blackAndWhite) {
    cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 200 / 255.0);
  } else {
    cairo_set_source_rgb(cr, 0.976, 0.443, 0.211);
  }
  // A butt cap ends the line exactly at its end points; a square or round one would add a point at
  // each end.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, x, top);
  // Fourteen days and the averages make 56 + 14 * 15 = 266 points.
  cairo_line_to(cr, x, top + kHeaderHeight + kRowHeight * rows);
  cairo_stroke(cr);
  // White and a width of 1 remain set in the context, so the next drawing must choose its own
  // colour.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1);
}
