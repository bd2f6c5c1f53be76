#include "TblView.h"

#include "PageText.h"
#include <optional>
#include <vector>

#include "BaseTableCells.h"
#include "CBaseTransfrmr.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "GlobalVariableClass.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

constexpr const char* kNone = "\u2014";  // an empty figure
constexpr int kHours = 12, kPeriodColumns = 5;
constexpr int kGreekLanguage = 11;
constexpr size_t kLongSettingsLabel = 38;  // characters; longer settings labels get a smaller size
const ReportColor kBandGrey = ReportColor::grey(0.92);
// Hour columns whose left side is dashed (the others start a period of the day).
constexpr bool kDashedHour[kHours] = {false, true, true, false, true, false, true, true, false, true, true, false};
const char* const kHourLabels[kHours] = {" 12a", " 2a", " 4a", " 6a", " 8a", " 10a",
                                         " 12p", " 2p", " 4p", " 6p", " 8p", "10p"};
constexpr int kPeriodLabels[kPeriodColumns] = {1193, 1186, 1183, 1100, 1193};
// The first hour column and the hour columns of each period column.
constexpr int kPeriodFirstHour[kPeriodColumns] = {0, 3, 5, 8, 11};
constexpr int kPeriodHours[kPeriodColumns] = {3, 2, 3, 3, 1};

constexpr int kReportTitle = 1184, kOverallText = 1024, kSettingsText = 1520;

std::string number(double value, int decimals) { return reportpage::numberText(value, decimals); }

// "Text (unit)" of two texts.
std::string paired(int first, int second) { return reportpage::text(first) + " (" + reportpage::text(second) + ")"; }

// A figure, or the dash for an empty one.
std::string figure(double value, int decimals) { return value == 0 ? kNone : number(value, decimals); }

}  // namespace

// What one drawing of the block depends on.
struct TblView::Context {
  Geometry g;
  double y0 = 0;
  bool pdf = false, bw = false;
  bool legacy = false, hidden = false, calculatorMode2 = false, carbs = false, servings = false, mmol = false;
  int settingsRows = 0;  // calculator-settings value rows (0 when hidden)
  // Row numbers (in rows of the block, from its top) of the parts that follow the glucose rows;
  // -1 for a part not shown.
  int carbBand = -1, insulinBand = -1, closing = -1, settings = -1;
  std::vector<int> insulinRows;  // the result rows shown as insulin rows
  double figureSize = 0, settingsSize = 0;
  const CReportTable* t = nullptr;
  // The block's tables for assistive tools, one per part: the glucose figures by two-hour
  // column (a column of labels, the whole period's, then the hours), the carbohydrates and the
  // insulin by period of the day (labels, the whole period's one or two columns, the periods) and
  // the calculator settings by period (labels, the periods). Null for a part not shown.
  PageText::Table *glucoseTable = nullptr, *carbTable = nullptr, *insulinTable = nullptr, *settingsTable = nullptr;

  double at(int row, int column) const { return t ? t->at(row, column) : 0; }
  double rowY(int row) const { return y0 + row * g.row; }
  int glucoseDecimals() const { return mmol ? 1 : 0; }
  int carbDecimals() const { return servings ? 1 : 0; }
};

namespace {

// The parts' titles, drawn at the head of their labels.
std::string glucoseLabel(bool mmol) { return reportpage::text(mmol ? 1692 : 1514); }
std::string carbLabel(bool servings) { return servings ? paired(1570, 1618) : paired(1047, 1454); }
std::string insulinLabel() { return paired(1522, 1315); }

}  // namespace

TblView::Geometry TblView::geometry() const {
  const double x = m_dbXValue, W = dbWidth;
  Geometry g;
  g.firstHour = x + 0.2 * W;
  g.hour = (x + W - g.firstHour) / kHours - (m_bPDF ? 1.71 : 0);
  g.band = 0.8 * W + (m_bPDF ? -18 : 2);
  g.row = m_bPDF ? 14 : 18;
  g.labelLeft = x + (m_bPDF ? 15 : 0);
  g.labelWidth = 0.12 * W - (m_bPDF ? 15 : 0);
  g.wholeLeft = x + 0.12 * W;
  g.wholeWidth = 0.04 * W;
  return g;
}

void TblView::setFlags(bool alignment, bool centred) {
  for (BaseTable* table : {&objTbl12C, &objTbl15C, &objTbl16C}) {
    table->setFontAlignment(alignment);
    table->setIsCenter(centred);
    table->setIsLeft(false);
    table->setAlternateColor(false);
    table->setModalReportFlag(bIsModalReport);
  }
}

namespace {


// Widths of the twelve hour columns (the first and the last one point wider) or of the five
// period columns.
void hourWidths(BaseTableCells& cells, double c) {
  for (int r = 0; r < cells.rows(); ++r)
    for (int h = 0; h < kHours; ++h) cells.setWidth(r, h, h == 0 || h == kHours - 1 ? c + 1 : c);
}

void periodWidths(BaseTableCells& cells, double c) {
  const double widths[kPeriodColumns] = {3 * c + 1, 2 * c, 3 * c, 3 * c, c + 1};
  for (int r = 0; r < cells.rows(); ++r)
    for (int p = 0; p < kPeriodColumns; ++p) cells.setWidth(r, p, widths[p]);
}

// Left sides on every cell, both sides on the last.
void leftBorders(BaseTableCells& cells) {
  for (int r = 0; r < cells.rows(); ++r)
    for (int c = 0; c < cells.columns(); ++c) cells.setBorder(r, c, c == cells.columns() - 1 ? 10 : 1);
}

}  // namespace

void TblView::render(cairo_t* cr) {
  Context k;
  k.g = geometry();
  k.y0 = m_dbYValue;
  k.pdf = m_bPDF;
  k.bw = m_bMDBWflg;
  k.t = m_ptrMdlDayTableObj ? &m_ptrMdlDayTableObj->m_dResultTable : nullptr;
  const stDeviceObject& device = reportengine::uiDeviceData();
  k.legacy = reportengine::isLegacyMeter();
  k.hidden = k.legacy || reportengine::insulinInfoHidden(device);
  k.calculatorMode2 = CBaseTransfrmr::m_nStatusInsCalc == 2;
  k.carbs = !k.legacy && k.calculatorMode2;
  k.servings = CBaseTransfrmr::m_nCalFoodType != 0;
  k.mmol = device.nGluUnits_$gunits == 0;
  k.settingsRows = k.hidden ? 0 : k.calculatorMode2 ? 3 : 2;
  int row = 8;  // below the hour, period, band and five glucose rows
  if (k.carbs) {
    k.carbBand = row;
    row += 2;
  }
  if (!k.legacy) {
    k.insulinBand = row++;
    for (int r : {11, 12, 13, 14}) {
      if (r == 13 && k.hidden) continue;
      k.insulinRows.push_back(r);
      ++row;
    }
  }
  k.closing = row++;
  if (!k.hidden) k.settings = row;
  k.figureSize = m_bPDF ? 8.2 : 11;
  const int layout = reportpage::layoutLanguage();
  const bool greek = reportpage::realLanguage() == kGreekLanguage;
  k.settingsSize = m_bPDF ? (greek ? 7.5 : 8.0) : (greek || layout == 2 ? 10.0 : 11.0);

  // Each part is a table called by the report and the part's title ("Modal Day: Glucose (mg/dL)").
  std::optional<PageText::Table> glucose, carbs, insulin, settings;
  const auto open = [&](std::optional<PageText::Table>& table, const std::string& part, int columns) {
    table.emplace(reportpage::tableName(kReportTitle, part), columns);
    return &*table;
  };
  k.glucoseTable = open(glucose, glucoseLabel(k.mmol), 2 + kHours);
  k.glucoseTable->setHeading(1, reportpage::text(kOverallText));  // drawn over the other parts' column
  const auto periodHeadings = [](PageText::Table& table, int firstColumn) {
    for (int p = 0; p < kPeriodColumns; ++p) table.setHeading(firstColumn + p, reportpage::text(kPeriodLabels[p]));
  };
  if (k.carbs) periodHeadings(*(k.carbTable = open(carbs, carbLabel(k.servings), 2 + kPeriodColumns)), 2);
  if (k.insulinBand >= 0) periodHeadings(*(k.insulinTable = open(insulin, insulinLabel(), 3 + kPeriodColumns)), 3);
  if (k.settings >= 0) {
    periodHeadings(*(k.settingsTable = open(settings, reportpage::text(kSettingsText), 1 + kPeriodColumns)), 1);
  }
  drawHourGrid(cr, k);
  drawLabels(cr, k);
  drawWholePeriod(cr, k);
  for (BaseTable* table : {&objTbl12C, &objTbl15C, &objTbl16C}) table->setModalReportFlag(false);
  if (!k.legacy) m_dbYValue = k.rowY(k.insulinBand + 1) + 10 * k.g.row;
}

void TblView::drawHourGrid(cairo_t* cr, const Context& k) {
  const Geometry& g = k.g;
  const double left = g.firstHour - 1;
  const ReportColor periodColour = k.bw ? ReportColor::black() : ReportColor{0, 87.0 / 255, 140.0 / 255};

  BaseTableCells hours(1, kHours);
  hourWidths(hours, g.hour);
  hours.setHeight(g.row);
  hours.setFontSize(m_bPDF ? 8.2 : 8.0);
  hours.setTextColour(ReportColor::grey(0.4));
  for (int h = 0; h < kHours; ++h) {
    hours.setText(0, h, kHourLabels[h]);
    hours.setBorder(0, h, h == kHours - 1 ? 10 : 1, kDashedHour[h] ? 1 : 0);
  }
  setFlags(true, false);
  {
    PageText::Place headings(*k.glucoseTable, 0, 2);
    hours.drawAt(cr, objTbl12C, left, k.rowY(0));
  }

  setFlags(false, true);
  BaseTableCells periods(1, kPeriodColumns);
  periodWidths(periods, g.hour);
  periods.setHeight(g.row);
  periods.setBorder(11);
  periods.setFontSize(reportpage::layoutLanguage() == 1 ? 9.3 : 10.3);
  periods.setTextColour(periodColour);
  for (int p = 0; p < kPeriodColumns; ++p) periods.setText(0, p, reportpage::text(kPeriodLabels[p]));
  {
    // A period heads the hour columns under it (the other parts' periods head their own columns).
    PageText::Place headings(*k.glucoseTable, [](int, int p) {
      PageText::Place::Spots spots;
      for (int h = 0; p >= 0 && p < kPeriodColumns && h < kPeriodHours[p]; ++h) {
        spots.emplace_back(0, 2 + kPeriodFirstHour[p] + h);
      }
      return spots;
    });
    periods.drawAt(cr, objTbl12C, left, k.rowY(1));
  }

  // A band across the grid: `text` on grey, `border` its sides.
  const auto band = [&](int row, const std::string& text, int border, bool alignment) {
    BaseTableCells cells(1, 1);
    cells.setWidth(g.band);
    cells.setHeight(g.row);
    cells.setBorder(border);
    cells.setFill(kBandGrey);
    cells.setFontSize(k.figureSize);
    cells.setText(0, 0, text);
    setFlags(alignment, true);
    // Its "Time of day" says what the columns' headings say already.
    PageText::Unread decoration;
    cells.drawAt(cr, objTbl12C, left, k.rowY(row));
  };
  band(2, reportpage::text(1211), 10, false);

  // The five glucose rows of the two-hour buckets.
  BaseTableCells glucose(5, kHours);
  hourWidths(glucose, g.hour);
  glucose.setHeight(g.row);
  glucose.setFontSize(k.figureSize);
  const ReportColor above = k.bw ? ReportColor::grey(208.0 / 255) : ReportColor{0.81, 0.90, 0.63};
  const ReportColor below = k.bw ? ReportColor::grey(135.0 / 255) : ReportColor::grey(0.64);
  for (int r = 0; r < 5; ++r) {
    for (int h = 0; h < kHours; ++h) {
      const double value = k.at(3 + r, h);
      glucose.setBorder(r, h, 10, kDashedHour[h] ? 1 : 0);
      glucose.setText(r, h, figure(value, r < 3 ? k.glucoseDecimals() : 1));
      if (r >= 3) continue;  // the deviation and the readings per day have no target colours
      const reportpage::TargetSide side =
          reportpage::glucoseSide(value, GlucoseTargetMin, GlucoseTargetMax, k.glucoseDecimals());
      if (side == reportpage::TargetSide::Above) {
        glucose.setFill(r, h, above);
      } else if (side == reportpage::TargetSide::Below && value != 0) {
        glucose.setFill(r, h, below);
      }
    }
  }
  setFlags(false, true);
  {
    PageText::Place figures(*k.glucoseTable, 1, 2);
    glucose.drawAt(cr, objTbl12C, left, k.rowY(3));
  }

  // Rows of the five period columns, each the row `tableRow` of `table` from its column `firstColumn` on.
  const auto periodRow = [&](int row, const std::vector<std::string>& texts, bool alignment, double size,
                             PageText::Table& table, int tableRow, int firstColumn) {
    BaseTableCells cells(1, kPeriodColumns);
    periodWidths(cells, g.hour);
    cells.setHeight(g.row);
    cells.setFontSize(size);
    leftBorders(cells);
    for (int p = 0; p < kPeriodColumns; ++p) cells.setText(0, p, texts[p]);
    setFlags(alignment, true);
    PageText::Place place(table, tableRow, firstColumn);
    cells.drawAt(cr, objTbl12C, left, k.rowY(row));
  };
  const auto resultRow = [&](int resultRow, const auto& text) {
    std::vector<std::string> texts;
    for (int p = 0; p < kPeriodColumns; ++p) texts.push_back(text(k.at(resultRow, p), k.at(resultRow + 1, p)));
    return texts;
  };

  if (k.carbs) {
    band(k.carbBand, reportpage::text(1211), 6, false);
    std::vector<std::string> texts;
    for (int p = 0; p < kPeriodColumns; ++p) texts.push_back(figure(k.at(8, 1 + p), k.carbDecimals()));
    periodRow(k.carbBand + 1, texts, false, k.figureSize, *k.carbTable, 1, 2);
  }
  if (k.insulinBand >= 0) {
    band(k.insulinBand, reportpage::text(1211), 6, true);
    int row = k.insulinBand + 1;
    for (int r : k.insulinRows) {
      const int tableRow = row - k.insulinBand;
      periodRow(row++, resultRow(r, [](double v, double) { return figure(v, 1); }), true, k.figureSize, *k.insulinTable,
                tableRow, 3);
    }
  }
  if (k.hidden) {
    BaseTableCells line(1, 1);
    line.setWidth(g.band);
    line.setHeight(g.row);
    line.setBorder(2);
    setFlags(false, true);
    line.drawAt(cr, objTbl12C, left, k.rowY(k.closing));
    return;
  }
  band(k.closing, "", 6, true);

  // The calculator settings of the periods of the day.
  int row = k.settings;
  const auto settingsRow = [&](const std::vector<std::string>& texts) {
    periodRow(row, texts, true, k.settingsSize, *k.settingsTable, 1 + row - k.settings, 1);
    ++row;
  };
  if (k.settingsRows == 3) {
    settingsRow(resultRow(15, [&](double v, double) { return v == 0 ? std::string("_") : "1:" + number(v, k.carbDecimals()); }));
  }
  const bool singleTargets = k.at(17, 0) == -1 || reportengine::uiDeviceData().nCorrEntry_$corentry == 0;
  settingsRow(resultRow(16, [&](double low, double high) {
    if (low == 0) return std::string(kNone);
    if (singleTargets) return number(low, k.glucoseDecimals());
    return number(low, k.glucoseDecimals()) + "-" + number(high, k.glucoseDecimals());
  }));
  const double none = GlobalVariableClass::sharedGlobalVariableClass().convertMgdlToMmol(255);
  settingsRow(resultRow(18, [&](double v, double) {
    return v == 0 || static_cast<float>(v) == none ? std::string(kNone) : number(v, k.glucoseDecimals());
  }));
}

void TblView::drawLabels(cairo_t* cr, const Context& k) {
  using reportpage::text;
  const Geometry& g = k.g;
  const int layout = reportpage::layoutLanguage();
  const bool greek = reportpage::realLanguage() == kGreekLanguage;
  // One block of labels down the column: its first cell has a top border. Its first label heads
  // the first column of `table`, the others name its rows.
  const auto block = [&](int firstRow, const std::vector<std::string>& labels, const std::vector<double>& sizes,
                         double width, PageText::Table* table) {
    BaseTableCells cells(static_cast<int>(labels.size()), 1);
    cells.setWidth(width);
    cells.setHeight(g.row);
    for (int r = 0; r < cells.rows(); ++r) {
      cells.setText(r, 0, labels[r]);
      cells.setFontSize(r, 0, sizes[r]);
    }
    cells.setBorder(0, 0, 2);
    setFlags(false, false);
    std::optional<PageText::Place> place;
    if (table) place.emplace(*table, 0, 0);
    cells.drawAt(cr, objTbl15C, g.labelLeft, k.rowY(firstRow));
    return cells.rows();
  };

  const double size = k.figureSize;
  block(2, {glucoseLabel(k.mmol), text(1019), text(1120), text(1163), text(1834), text(1025)}, std::vector<double>(6, size),
        g.labelWidth, k.glucoseTable);
  if (k.carbs) {
    const double first = layout == 2 ? (k.pdf ? 7.0 : 10.0) : size;
    block(k.carbBand, {carbLabel(k.servings), text(1019)}, {first, size}, g.labelWidth, k.carbTable);
  }
  if (k.legacy) return;

  std::vector<std::string> insulin{insulinLabel(), text(1385), text(1167)};
  if (!k.hidden) insulin.push_back(text(1058));
  insulin.push_back(text(1023));
  std::vector<double> insulinSizes(insulin.size(), size);
  if (greek) insulinSizes[0] = k.pdf ? 7.5 : 10.0;
  block(k.insulinBand, insulin, insulinSizes, g.labelWidth, k.insulinTable);

  // The settings labels reach over the whole-period column.
  const double settingsWidth = k.pdf ? g.labelWidth * 1.78 + 1 : 1.68 * (0.12 * dbWidth) - 2;
  const int calculatorRows = k.calculatorMode2 ? 4 : 3;
  if (k.hidden) {
    block(k.closing, std::vector<std::string>(calculatorRows, ""), std::vector<double>(calculatorRows, k.settingsSize),
          settingsWidth, nullptr);
    return;
  }
  const std::string unit = reportpage::unitText();
  std::vector<std::string> settings{text(kSettingsText)};
  if (calculatorRows == 4) settings.push_back(text(k.servings ? 1616 : 1735));
  settings.push_back(text(1281) + "(" + unit + ")");
  settings.push_back(text(1059) + " (" + unit + ")");
  std::vector<double> sizes;
  for (size_t i = 0; i < settings.size(); ++i) {
    const bool ratio = calculatorRows == 4 && i == 1;
    double s = k.settingsSize;
    if (utf8text::length(settings[i]) > kLongSettingsLabel) s = k.pdf ? 6.8 : 8.5;
    if (ratio && k.pdf && layout == 2) s = 7.5;
    sizes.push_back(s);
  }
  BaseTableCells cells(static_cast<int>(settings.size()) + 1, 1);
  cells.setWidth(settingsWidth);
  cells.setHeight(g.row);
  for (int r = 0; r < cells.rows() - 1; ++r) {
    cells.setText(r, 0, settings[r]);
    cells.setFontSize(r, 0, sizes[r]);
  }
  cells.setBorder(0, 0, 6);
  // The closing line under the labels runs across the whole block.
  const int last = cells.rows() - 1;
  cells.setWidth(last, 0, k.pdf ? dbWidth - 32 : dbWidth + 4);
  cells.setBorder(last, 0, 2);
  cells.setFontSize(last, 0, k.settingsSize);
  setFlags(false, false);
  // The title heads the labels, the closing line is no row.
  PageText::Place place(*k.settingsTable, [last](int r, int) {
    return r < last ? PageText::Place::Spots{{r, 0}} : PageText::Place::Spots{};
  });
  cells.drawAt(cr, objTbl15C, g.labelLeft, k.rowY(k.closing));
}

void TblView::drawWholePeriod(cairo_t* cr, const Context& k) {
  const Geometry& g = k.g;
  const double size = k.settingsSize;
  setFlags(false, true);

  // The band row over the glucose rows, then the figure of each glucose row in the second cell.
  BaseTableCells glucose(6, 2);
  glucose.setHeight(g.row);
  glucose.setWidth(g.wholeWidth);
  glucose.setFontSize(size);
  glucose.setWidth(0, 0, 2 * g.wholeWidth);
  glucose.setWidth(0, 1, 0);
  glucose.setBorder(0, 0, 2);
  for (int r = 0; r < 5; ++r) glucose.setText(r + 1, 1, figure(k.at(2, r), r < 3 ? k.glucoseDecimals() : 1));
  // The figures' cells are the glucose table's whole-period column; the band and the blank
  // cells beside the figures are none of its cells.
  const auto secondCell = [](PageText::Table& table, int rowShift) {
    return PageText::Place(table, [rowShift](int r, int c) {
      return c == 1 ? PageText::Place::Spots{{r + rowShift, 1}} : PageText::Place::Spots{};
    });
  };
  {
    PageText::Place place = secondCell(*k.glucoseTable, 0);
    glucose.drawAt(cr, objTbl15C, g.wholeLeft, k.rowY(2));
  }

  // The band over the whole period's figures of a part: "Overall" heads its columns.
  const auto wholeBand = [&](int row, PageText::Table& table, const PageText::Place::Spots& heads) {
    BaseTableCells band(1, 1);
    band.setWidth(2 * g.wholeWidth + 1);
    band.setHeight(g.row);
    band.setFill(kBandGrey);
    band.setBorder(2);
    band.setFontSize(size);
    band.setText(0, 0, reportpage::text(kOverallText));
    PageText::Place place(table, heads);
    band.drawAt(cr, objTbl15C, g.wholeLeft, k.rowY(row));
  };
  if (k.carbs) {
    wholeBand(k.carbBand, *k.carbTable, {{0, 1}});
    BaseTableCells carbs(1, 2);
    carbs.setHeight(g.row);
    carbs.setWidth(g.wholeWidth);
    carbs.setFontSize(size);
    const double total = k.at(8, 0);
    carbs.setText(0, 1, total > 0 ? number(total, k.carbDecimals()) : "_");
    PageText::Place place = secondCell(*k.carbTable, 1);
    carbs.drawAt(cr, objTbl15C, g.wholeLeft, k.rowY(k.carbBand + 1));
  }
  if (k.insulinBand < 0) return;
  wholeBand(k.insulinBand, *k.insulinTable, {{0, 1}, {0, 2}});
  const int n = static_cast<int>(k.insulinRows.size());
  BaseTableCells insulin(n, 2);
  insulin.setHeight(g.row);
  insulin.setWidth(g.wholeWidth);
  insulin.setFontSize(size);
  for (int i = 0; i < n; ++i) {
    const int figureCell = k.insulinRows[i] - 11;  // long-acting, bolus, correction, total
    const double amount = k.at(9, figureCell);
    insulin.setText(i, 0, amount > 0 ? number(amount, 1) : kNone);
    if (i == n - 1) continue;  // the total has no share
    const double share = k.at(10, figureCell);
    insulin.setText(i, 1, share > 0 ? GlobalVariableClass::withPercentSign(number(share, 0)) : kNone);
  }
  PageText::Place place(*k.insulinTable, 1, 1);
  insulin.drawAt(cr, objTbl16C, g.wholeLeft, k.rowY(k.insulinBand + 1));
}
