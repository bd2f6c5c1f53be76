#include "LegacyLogBookTables.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "BaseTableCells.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "PageText.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "TextMeasurer.h"

namespace {

constexpr int kHours = 24;
// A week's table for assistive tools: the days, the hours, the counts and the averages.
constexpr int kCountColumn = 1 + kHours, kAverageColumn = 2 + kHours;
constexpr double kRow = 18;
const ReportColor kLineGrey = ReportColor::grey(0.5);

void place(BaseTable& table, bool alignment, bool centred, bool alternate) {
  LogBookFrame::placeTexts(table, alignment, centred, false, alternate);
}


// Shades the rows of the second, fourth and sixth day of the week (with their ketone rows).
void shadeDays(BaseTable& table, const LogBookWeek& week) {
  int row = 0;
  for (size_t slot = 0; slot < week.days.size(); ++slot) {
    const int value = static_cast<int>(slot & 1);
    table.setRowColorManual(row++, value);
    if (week.days[slot].hasKetones()) table.setRowColorManual(row++, value);
  }
}

}  // namespace

void LegacyLogBookTables::render(cairo_t* cr, const LogBookFrame& frame, const std::vector<const LogBookWeek*>& weeks) {
  f = frame;
  dby = f.y;
  for (const LogBookWeek* week : weeks) {
    if (!week->days.empty()) drawWeek(cr, *week);
  }
  drawLegend(cr);
}

void LegacyLogBookTables::drawWeek(cairo_t* cr, const LogBookWeek& week) {
  using reportpage::text;
  const bool pdf = f.pdf, bw = f.blackAndWhite;
  const double x = f.x, M = f.M(), cw = f.hour();
  const double xg = x + M;
  const double g0 = pdf ? x + 138 : xg;           // the hour grid's base
  const double Wc = pdf ? f.width - 50 : f.width - 100;  // the caption's width
  const double xl = pdf ? x + 133 : xg - 10;      // the hour labels' left edge
  const double y0 = dby;
  const bool mmol = reportpage::showsMmol();

  // The week is a table to assistive tools, called by the report and the week's caption: the
  // days' column headed by what the figures are and by the caption, the hours' columns (the hour
  // each cell starts at; the scale's end mark is none), the counts' and the averages' columns
  // under their heading; a row per day and ketone row, then the notes' row.
  const DateFormatUtil dates;
  const std::string weekName = GlobalVariableClass::labelled(text(2009) + std::to_string(week.number), ": ",
                                                             dates.longDateFormatWithDayNameFirstNoYear(week.start)) +
                               " - " + dates.longDateFormatWithDayNameFirst(week.last);
  constexpr int kReportTitle = 1157;
  PageText::Table table(reportpage::tableName(kReportTitle, weekName), 3 + kHours);
  std::optional<PageText::Place> over;  // where the texts drawn now go in the table

  place(BaseTableObj, true, true, false);
  BaseTableCells heading(1, 1);
  heading.setWidth(50);
  heading.setHeight(kRow);
  heading.setFontSize(10);
  heading.setFill(ReportColor::white());
  heading.setText(0, 0, text(2018));
  over.emplace(table, 0, 0);
  heading.drawAt(cr, BaseTableObj, x, y0);
  BaseTableCells unit(1, 1);
  unit.setWidth(95);
  unit.setHeight(kRow);
  unit.setFontSize(10);
  unit.setFill(ReportColor::white());
  unit.setTextColour(ReportColor::grey(0.4));
  unit.setText(0, 0, vantrel::joined("(", reportpage::unitText(), ")"));
  unit.drawAt(cr, BaseTableObj, x + 50, y0);
  over.reset();

  BaseTableCells hours(1, kHours + 1);
  hours.setWidth(cw);
  hours.setHeight(kRow);
  hours.setFontSize(10);
  hours.setTextColour(ReportColor::grey(0.659));
  for (int h = 0; h <= kHours; ++h) hours.setText(0, h, LogBookFrame::hourLabel(h));
  over.emplace(table, [](int, int h) { return h < kHours ? PageText::Place::Spots{{0, 1 + h}} : PageText::Place::Spots{}; });
  hours.drawAt(cr, BaseTableObj, xl, y0);
  over.reset();
  BaseTableCells ticks(1, kHours);
  ticks.setWidth(cw);
  ticks.setHeight(3);
  ticks.setBorder(10);
  ticks.setFontSize(10);
  ticks.drawAt(cr, BaseTableObj, pdf ? xl + 10 : xl + 9, pdf ? y0 + 14 : y0 + 15);

  // The week's caption and, over the count and average columns, their heading.
  const double yc = y0 + (pdf ? 16 : 18);
  const ReportColor captionColour = bw ? ReportColor::grey(125.0 / 255) : ReportColor{0.569, 0.749, 0.928};
  place(BaseTableObj, false, false, false);
  BaseTableCells caption(1, 1);
  caption.setWidth(Wc);
  caption.setHeight(kRow);
  caption.setFontSize(11);
  caption.setFill(captionColour);
  caption.setTextColour(ReportColor::white());
  caption.setText(0, 0, vantrel::joined(" ", weekName));
  over.emplace(table, 0, 0);
  caption.drawAt(cr, BaseTableObj, x - 1, yc);
  over.reset();

  const double countX = pdf ? Wc + 40 : Wc - 40;
  const double averageX = countX + cw + 30;
  const double averageWidth = pdf ? cw + 3.99 : cw;
  const std::string countHeading = vantrel::joined(" ", text(1019));
  // As wide as its text (measured in the font it is drawn in), at least over both columns on a
  // PDF page; its right edge on the average column's.
  const double textWidth = TextMeasurer::advance(cr, countHeading, 11) + 9;
  const double headingWidth = pdf ? std::max(2 * cw + 12, textWidth) : textWidth;
  caption.setWidth(headingWidth);
  caption.setText(0, 0, countHeading);
  over.emplace(table, PageText::Place::Spots{{0, kCountColumn}, {0, kAverageColumn}});
  caption.drawAt(cr, BaseTableObj, averageX + averageWidth - headingWidth, yc);
  over.reset();

  // One row per day, a ketone row under a day with ketone readings.
  const double yr = yc + kRow;
  const int rows = week.rows();
  BaseTableCells labels(rows, 1), grid(rows, kHours), counts(rows, 1), averages(rows, 1);
  labels.setWidth(g0 - 3);
  grid.setWidth(cw);
  counts.setWidth(cw + 30);
  averages.setWidth(averageWidth);
  for (BaseTableCells* cells : {&labels, &grid, &counts, &averages}) {
    cells->setHeight(kRow);
    cells->setFontSize(10);
  }
  labels.setBorder(1);
  grid.setBorder(10);
  counts.setBorder(1);
  averages.setBorder(3);
  const ReportColor above = bw ? ReportColor::grey(208.0 / 255) : ReportColor{0.854, 0.909, 0.698};
  const ReportColor below = ReportColor::grey((bw ? 135.0 : 178.0) / 255);
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  int row = 0;
  for (const LogBookDaySlot& day : week.days) {
    labels.setText(row, 0, vantrel::joined(" ", day.date.GetDayMonthName()));
    for (int h = 0; h < kHours; ++h) {
      const LogBookDaySlot::Hour& hour = day.hours[h];
      if (hour.glucoseCount == 0) continue;
      const double r = GlobalVariableClass::RoundDecimalNumber(
          static_cast<float>(hour.glucoseSum / hour.glucoseCount), mmol ? 1 : 0);
      if (!(r > 0)) continue;
      grid.setText(row, h, reportpage::glucoseText(r));
      const reportpage::TargetSide side = reportpage::glucoseSide(r, f.low, f.high);
      if (side == reportpage::TargetSide::Above) {
        grid.setFill(row, h, above);
      } else if (side == reportpage::TargetSide::Below) {
        grid.setFill(row, h, below);
        grid.setTextColour(row, h, ReportColor::white());
      }
    }
    counts.setText(row, 0, vantrel::joined("(", reportpage::numberText(day.glucoseCount, 0), ")"));
    averages.setText(row, 0, reportpage::glucoseText(day.glucoseCount ? day.glucoseSum / day.glucoseCount : 0));
    ++row;
    if (!day.hasKetones()) continue;
    labels.setText(row, 0, vantrel::joined("           ", text(2010), " (", text(1537), ")"));
    for (int h = 0; h < kHours; ++h) {
      const LogBookDaySlot::Hour& hour = day.hours[h];
      if (hour.ketoneCount == 0) continue;
      const double average = hour.ketoneValues ? hour.ketoneSum / hour.ketoneValues : 0;
      grid.setText(row, h, reportpage::numberText(state.convertMgdl_Mmol(static_cast<int>(average)), 1));
      grid.setFontSize(row, h, pdf ? 7 : 9);
    }
    counts.setText(row, 0, vantrel::joined("(", reportpage::numberText(day.ketoneCount, 0), ")"));
    ++row;
  }

  place(BaseTableObj, false, false, true);
  shadeDays(BaseTableObj, week);
  over.emplace(table, 1, 0);
  labels.drawAt(cr, BaseTableObj, x, yr);
  place(BaseTableObj, true, true, true);
  shadeDays(BaseTableObj, week);
  over.emplace(table, 1, 1);
  const double yn = grid.drawAt(cr, BaseTableObj, pdf ? g0 + 5 : g0, yr);
  place(BaseTableObj, true, false, true);
  shadeDays(BaseTableObj, week);
  over.emplace(table, 1, kCountColumn);
  counts.drawAt(cr, BaseTableObj, countX, yr);
  place(BaseTableObj, true, true, true);
  shadeDays(BaseTableObj, week);
  over.emplace(table, 1, kAverageColumn);
  averages.drawAt(cr, BaseTableObj, averageX, yr);
  over.reset();

  // The notes row: older meters keep no notes, so it stays empty.
  const double xe = pdf ? g0 + std::round(kHours * cw) + 2 * cw + 39 : g0 + x + 26 * cw + 19;
  kLineGrey.apply(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, x, yn);
  cairo_line_to(cr, xe, yn);
  cairo_stroke(cr);
  place(BaseTableObj, false, false, false);
  BaseTableCells notes(2, 1);
  notes.setWidth(pdf ? Wc : Wc - 1);
  notes.setHeight(15);
  notes.setBorder(1);
  notes.setFontSize(10);
  notes.setText(0, 0, vantrel::joined("  ", text(1515)));
  // Its label's second cell is a blank line of the one notes row.
  const int notesRow = 1 + rows;
  over.emplace(table, PageText::Place::firstRowOnly(notesRow, 0));
  notes.drawAt(cr, BaseTableObj, x, yn);
  over.reset();
  kLineGrey.apply(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, x, yn + 30);
  cairo_line_to(cr, xe, yn + 30);
  cairo_move_to(cr, xe, yn);
  cairo_line_to(cr, xe, yn + 30);
  cairo_stroke(cr);
  ReportColor::black().apply(cr);
  dby = yn + 30 + kRow;
}

void LegacyLogBookTables::drawLegend(cairo_t* cr) {
  using reportpage::text;
  const double x = f.x, yl = std::max(f.rectHeight + 115, dby + 10);
  const bool bw = f.blackAndWhite;
  const double width = f.drawTargetLine(cr, x, yl);
  reportdraw::showText(cr, x + width + 25, yl, text(2061));
  const double yk = yl + (f.pdf ? 18 : 20);
  cairo_set_font_size(cr, 11);
  ReportColor::black().apply(cr);
  reportdraw::showText(cr, x, yk, text(1152));

  const ReportColor keyText = ReportColor::grey(0.553);
  const double xk = x + (reportpage::layoutLanguage() == 1 ? 100 : 80);
  reportdraw::fillRect(cr, xk, yk - 8, 10, 10, bw ? ReportColor::grey(208.0 / 255) : ReportColor{0.854, 0.908, 0.698});
  keyText.apply(cr);
  reportdraw::showText(cr, xk + 20, yk, text(1009));
  reportdraw::fillRect(cr, xk + 145, yk - 8, 10, 10, ReportColor::grey((bw ? 135.0 : 178.0) / 255));
  keyText.apply(cr);
  reportdraw::showText(cr, xk + 165, yk, text(1034));
  ReportColor::black().apply(cr);
}
