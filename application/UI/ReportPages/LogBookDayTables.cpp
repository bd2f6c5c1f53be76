/*
 * Draws the logbook's day tables with cairo, from figures that hold each day as an equal block of
 * rows. render stores the frame and the figures, draws the hour scale and then has drawDay put one
 * day below the other; a finished day moves the running y, and the first one without a date ends
 * the loop. drawDay stacks the figure blocks, sets labels and totals beside them by the heights it
 * found, and hands the last row to drawNotes. The legend comes last, since its place depends on
 * where the tables ended.
 */
#include "LogBookDayTables.h"

#include "Joined.h"
#include "PageText.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BaseTableCells.h"
#include "CBaseTransfrmr.h"
#include "CLogBookTrnsFrmrRpt.h"
#include "DateFormatUtil.h"
#include "LocationData.h"
#include "ReportDrawing.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"
#include "stDeviceObject.h"
#include "stNotesData.h"

namespace {

constexpr int kDayRows = CLogBookTrnsFrmrRpt::kDayBlockRows;
constexpr int kHours = 24;
constexpr double kRow = 18;         // a figure row
constexpr double kCaption = 28;     // the caption row of a day
constexpr double kNoteLine = 19;    // a row of the notes label
constexpr int kMaxNoteLines = 4;
constexpr int kNotesPerRun = 3;     // notes placed one under the other before the lines start again
// A day's table for assistive tools: the labels, the hours, the totals' labels and figures.
constexpr int kLabelColumn = 0, kFirstHourColumn = 1, kTotalLabelColumn = 1 + kHours, kTotalColumn = 2 + kHours;
// With 24 hours the labels are in column 0, the hours in 1 to 24, the totals' labels in 25 and
// their figures in 26, which makes 27.
constexpr int kDayColumns = 3 + kHours;
const ReportColor kBlockGrey = ReportColor::grey(0.92);
const ReportColor kLineGrey = ReportColor::grey(0.5);
const ReportColor kNoteMarker{221.0 / 255, 100.0 / 255, 167.0 / 255};
const ReportColor kMoreNotes{166.0 / 255, 12.0 / 255, 103.0 / 255};
const ReportColor kMoreNotesGrey{33.0 / 255, 24.0 / 255, 33.0 / 255};

bool present(double value) { return LogBookFrame::hasValue(value); }
// The override amounts may be negative.
bool presentNonZero(double value) { return std::isfinite(value) && value != 0; }

// The figure blocks of a day, in drawing order, by their first hour row after the date row.
enum class Kind { Glucose, Carbs, Heading, Meal, Correction, Basal, Override };
struct BlockSpec {
  Kind kind;
  int firstRow;  // the hour-0 row, counted from the date row; the day total follows hour 23
};
// A block takes 25 rows, 24 hours and the total: glucose fills rows 1 to 24 with its total in 25,
// and carbohydrates start at 26. The heading has no rows of its own, hence 0. drawDay picks the
// meal, correction and basal entries by their indices 3, 4 and 5, so a change of order here has to
// be made there too.
constexpr BlockSpec kBlocks[] = {{Kind::Glucose, 1},   {Kind::Carbs, 26},      {Kind::Heading, 0}, {Kind::Meal, 51},
                                 {Kind::Correction, 76}, {Kind::Basal, 101}, {Kind::Override, 126}};

std::string label(Kind kind) {
  using reportpage::text;
  switch (kind) {
    case Kind::Glucose: return "  " + text(reportpage::showsMmol() ? 1692 : 1514);
    case Kind::Carbs:
      return CBaseTransfrmr::m_bCarbsPresent == 0 ? "  " + text(1047) + " " + text(1001)
                                                   : "  " + text(1570) + " (" + text(1618) + ")";
    case Kind::Heading: return "  " + text(1522) + " (" + text(1315) + ")";
    case Kind::Meal: return "    " + text(1167);
    case Kind::Correction: return "    " + text(1058);
    case Kind::Basal: return "    " + text(1613);
    case Kind::Override: return "    " + text(1617);
  }
  return {};
}

std::string valueText(Kind kind, double value) {
  switch (kind) {
    case Kind::Glucose: return reportpage::glucoseText(value);
    case Kind::Carbs: return reportpage::numberText(value, CBaseTransfrmr::m_nCalFoodType == 0 ? 0 : 1);
    default: return reportpage::numberText(value, 1);
  }
}


void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// A day's block as drawn: its cells' texts and fills, one row per value shown.
struct DrawnBlock {
  Kind kind;
  int rows = 0;
  double total = 0;
};

}  // namespace

std::string LogBookDayTables::noteTime(int minuteOfDay) {
  const int hour = minuteOfDay / 60, minute = minuteOfDay % 60;
  // Hours 0 and 12 both leave 0 and are written as 12: minute 5 gives "12:05a", 725 gives "12:05p"
  // and 810 gives "1:30p".
  const int clock = hour % 12 == 0 ? 12 : hour % 12;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d%c", clock, minute, minuteOfDay < 720 ? 'a' : 'p');
  return text;
}

void LogBookDayTables::render(cairo_t* cr, const LogBookFrame& frame, const CLogBookTrnsFrmrRpt* figures,
                              int firstDay, int count) {
  f = frame;
  m_ptrTrnsfrmrData = figures;
  shaded = false;
  double yc = f.y + (f.pdf ? 13 : 36);
  int noteLines = 2;
  bool emptyDay = false;
  // Without figures there are no days, so drawDay, which reads the figures unchecked, is not
  // called; the scale, the closing line and the legend are still drawn.
  const int days = figures ? figures->GetTotalDaysWithData() : 0;
  drawHourScale(cr);
  for (int day = firstDay; day < std::min(days, firstDay + count); ++day) {
    // drawDay leaves yc at the top of a day it gives up, with that day's caption already drawn
    // there. No closing line follows then, and dby is set 50 below that top instead of 15 below
    // the last table.
    if (!drawDay(cr, day, yc, noteLines)) {
      emptyDay = true;
      break;
    }
  }
  if (!emptyDay) {
    kLineGrey.apply(cr);
    cairo_set_line_width(cr, 0.5);
    // Two note lines move yc only 35 down while the label cells of the notes row reach 38, so the
    // 3 puts the line on their lower edge.
    const double y = yc + (noteLines > 2 ? 0 : 3);
    line(cr, f.x, y, f.x + f.width + (f.pdf ? 15 : -2), y);
  }
  dby = yc + (emptyDay ? 50 : 15);
  drawLegend(cr);
}

void LogBookDayTables::drawHourScale(cairo_t* cr) {
  const double cw = f.hour(), xg = f.x + f.M();
  const double y = f.pdf ? f.y : f.y + 25;
  LogBookFrame::placeTexts(BaseTableObj, false, false, false, false);
  // One cell more than there are hours: the left edges of the 25 cells mark hours 0 to 24, the
  // last being the midnight that ends the day.
  BaseTableCells strip(1, kHours + 1);
  strip.setWidth(cw);
  strip.setHeight(6);
  strip.setBorder(1);
  strip.setFontSize(10);
  strip.drawAt(cr, BaseTableObj, xg, y);

  BaseTableCells labels(1, kHours + 1);
  labels.setWidth(cw);
  labels.setHeight(7.2);
  labels.setFontSize(11);
  labels.setTextColour(ReportColor::grey(0.659));
  for (int h = 0; h <= kHours; ++h) labels.setText(0, h, LogBookFrame::hourLabel(h));
  // Each day's table is headed by the hours (and the marks are its columns' edges, not texts to read).
  PageText::Unread marks;
  labels.drawAt(cr, BaseTableObj, xg - 7, y - 7.2);
}

bool LogBookDayTables::drawDay(cairo_t* cr, int day, double& yc, int& noteLines) {
  const CReportTable& t = m_ptrTrnsfrmrData->m_ppdDayRows;
  // Row 0 of the figures comes before the first day, so day 0 has its date row at 1 and day 1 at 1
  // + kDayRows.
  const int d = 1 + kDayRows * day;
  // M is 0.15 of the width, T is 0.85, and the 24 hours share the difference. A width of 960 makes
  // M 144, T 816 and an hour 28; the grid then ends at 144 + 672 = 816, which is T again, and
  // there the right labels start.
  const double W = f.width, T = f.T(), M = f.M(), cw = f.hour(), x = f.x;
  const double xg = x + M;
  const double xr = std::trunc(x) + M + kHours * cw;
  const bool bw = f.blackAndWhite;

  // The caption: the date on blue (grey at the weekend), the totals heading at its right.
  const double month = t.at(d, 0), dayOfMonth = t.at(d, 1), year = t.at(d, 2);
  const bool isDate = month >= 0 && dayOfMonth >= 0 && year >= 0;  // false also for no number
  std::string dayName, caption;
  bool weekend = false;
  if (isDate) {
    const CMRXDate date(static_cast<int>(month), static_cast<int>(dayOfMonth), static_cast<int>(year));
    const DateFormatUtil dates;
    dayName = dates.longDateFormatWithDayNameFirst(date);
    caption = vantrel::joined(" ", dayName);
    int weekday = 0;
    dates.dayOfTheWeek(date, weekday);
    weekend = weekday == 0 || weekday == 6;
  }
  // The day is a table to assistive tools, called by the report and the day ("Logbook: Friday,
  // December 04, 2026"): its caption heads the labels' column, the hours the hours' columns (the
  // hour each cell starts at), "Totals" the totals' labels and figures; a row per row of figures
  // and the notes' row.
  std::optional<PageText::Table> table;
  if (isDate) {
    constexpr int kReportTitle = 1157;
    table.emplace(reportpage::tableName(kReportTitle, dayName), kDayColumns);
    for (int h = 0; h < kHours; ++h) table->setHeading(kFirstHourColumn + h, LogBookFrame::hourLabel(h));
  }
  ReportColor captionColour = bw ? ReportColor::grey(0.475) : ReportColor{0.569, 0.749, 0.898};
  if (weekend) captionColour = ReportColor::grey(bw ? 0.196 : 0.502);
  // The placement is a setting of the whole BaseTableObj and stays until it is set again, so it is
  // renewed wherever the next cells need another.
  LogBookFrame::placeTexts(BaseTableObj, false, false, false, false);
  BaseTableCells captionRow(1, 1);
  // The caption may run on beneath the totals heading: at a width of 960 it is 880 wide, while the
  // heading starts at 816. The heading has to be drawn later to cover the overlap.
  captionRow.setWidth(W - 80);
  captionRow.setHeight(kCaption);
  captionRow.setFontSize(f.pdf ? 11 : 14);
  captionRow.setFill(captionColour);
  captionRow.setTextColour(ReportColor::white());
  captionRow.setText(0, 0, caption);
  {
    std::optional<PageText::Place> heading;
    if (table) heading.emplace(*table, 0, kLabelColumn);
    captionRow.drawAt(cr, BaseTableObj, x - 0.5, yc);
  }
  const double top = std::trunc(yc + kCaption);

  ReportColor headerColour = bw ? ReportColor::grey(125.0 / 255) : ReportColor{0.569, 0.749, 0.928};
  if (weekend) headerColour = ReportColor::grey((bw ? 54.0 : 125.0) / 255);
  BaseTableCells header(1, 1);
  header.setWidth(f.pdf ? M + 17 : M - 2);
  header.setHeight(kCaption);
  header.setFontSize(11);
  header.setFill(headerColour);
  header.setTextColour(ReportColor::white());
  header.setText(0, 0, vantrel::joined(" ", reportpage::text(1072)));
  {
    std::optional<PageText::Place> heading;
    if (table) heading.emplace(*table, PageText::Place::Spots{{0, kTotalLabelColumn}, {0, kTotalColumn}});
    header.drawAt(cr, BaseTableObj, (x - 0.5) + T + 1, yc);
  }
  // From here on the table is dereferenced without a check, which holds only because a date
  // created it above. yc and noteLines are still untouched at this point.
  if (!isDate) return false;

  // The figure blocks, one under the other.
  const bool hidden = reportengine::insulinInfoHidden(reportengine::uiDeviceData());
  const bool carbs = CBaseTransfrmr::m_bAdvanceCarbsCal == 2;
  // The rows a block needs are the largest count of values in one hour, up to kValuesShown: two
  // values at 8 o'clock and one in other hours give 2. This counts values, while the drawing below
  // reads entries 0 to rows - 1, so an hour's values have to stand from entry 0 on. A hidden block
  // gets 0 rows and is left out whole.
  const auto rowsOf = [&](const BlockSpec& block) {
    if (block.kind == Kind::Heading || (block.kind == Kind::Carbs && !carbs) ||
        (block.kind == Kind::Correction && hidden))
      return 0;
    int rows = 0;
    for (int h = 0; h < kHours; ++h) {
      int n = 0;
      for (int e = 0; e < kValuesShown; ++e) {
        const double v = t.at(d + block.firstRow + h, e);
        n += (block.kind == Kind::Override ? presentNonZero(v) : present(v)) ? 1 : 0;
      }
      rows = std::max(rows, n);
    }
    return rows;
  };
  std::vector<DrawnBlock> drawn;
  std::vector<int> firstRows;  // each drawn block's first row in the table
  int tableRow = 1;
  double y = top;
  for (const BlockSpec& block : kBlocks) {
    int rows = rowsOf(block);
    if (block.kind == Kind::Heading) {
      // The heading is drawn only over doses that are shown. rowsOf gives 0 for hidden
      // corrections, so they cannot bring it up alone; the override block does not count either
      // and may stand without a heading.
      const bool doses = rowsOf(kBlocks[3]) + rowsOf(kBlocks[4]) + rowsOf(kBlocks[5]) > 0;
      rows = doses ? 1 : 0;
    }
    if (rows > 0) {
      BaseTableCells cells(rows, kHours);
      cells.setWidth(cw);
      cells.setHeight(kRow);
      cells.setBorder(10);
      cells.setFontSize(10);
      const bool shade = block.kind != Kind::Glucose && shaded;
      if (shade) cells.setFill(kBlockGrey);
      // The heading keeps its cells empty: its firstRow of 0 is the date row, whose numbers must
      // not appear as doses.
      for (int h = 0; block.kind != Kind::Heading && h < kHours; ++h) {
        for (int r = 0; r < rows; ++r) {
          const double v = t.at(d + block.firstRow + h, r);
          if (!(block.kind == Kind::Override ? presentNonZero(v) : present(v))) continue;
          cells.setText(r, h, valueText(block.kind, v));
          if (block.kind != Kind::Glucose) continue;
          const reportpage::TargetSide side = reportpage::glucoseSide(v, f.low, f.high);
          if (side == reportpage::TargetSide::Above) {
            cells.setFill(r, h, bw ? ReportColor::grey(0.816) : ReportColor{0.854, 0.909, 0.698});
          } else if (side == reportpage::TargetSide::Below) {
            cells.setFill(r, h, ReportColor::grey(bw ? 0.529 : 0.698));
          }
        }
      }
      LogBookFrame::placeTexts(BaseTableObj, false, true, false, false);
      {
        PageText::Place figures(*table, tableRow, kFirstHourColumn);
        y = cells.drawAt(cr, BaseTableObj, xg, y);
      }
      const double total = block.kind == Kind::Heading ? 0 : t.at(d + block.firstRow + kHours, 0);
      drawn.push_back({block.kind, rows, total});
      // Noted before tableRow moves on. Glucose with 2 rows, the heading with 1 and meals with 1
      // give the first rows 1, 3 and 4, and the notes then take row 5; row 0 is the caption's.
      firstRows.push_back(tableRow);
      tableRow += rows;
    }
    // The glucose block starts the alternation; every drawn dose block and the heading turn it.
    if (block.kind == Kind::Glucose && rows > 0) {
      shaded = true;
    } else if (block.kind == Kind::Heading || (block.kind != Kind::Glucose && rows > 0)) {
      // The heading turns the shade even on a day where it is not drawn, while a dose block
      // without rows leaves it alone. With every block drawn, carbohydrates are grey, the heading
      // plain and meals grey again.
      shaded = !shaded;
    }
  }

  // Labels on the left; labels and day totals on the right, as high as their blocks.
  const int n = static_cast<int>(drawn.size());
  const int layout = reportpage::layoutLanguage();
  const bool polishOrPortuguese = reportpage::text(1000) == "PL_PL" || reportpage::text(1000) == "PT_BR";
  // Every reading counts here, through the row's full width, though the grid stops at
  // kValuesShown: of 7 readings in one hour 5 are drawn and 7 counted.
  int glucoseCount = 0;
  for (int h = 0; h < kHours; ++h)
    for (size_t e = 0; e < t.rowWidth(d + 1 + h); ++e) glucoseCount += present(t.at(d + 1 + h, e)) ? 1 : 0;
  BaseTableCells left(n, 1), right(n, 1), totals(n, 1);
  left.setWidth(M);
  right.setWidth(f.pdf ? M / 1.5 + 21 : M / 1.5 + 5);
  totals.setWidth(f.pdf ? M / 3 - 3 : M / 3 - 7);
  left.setBorder(10);
  right.setBorder(1);
  totals.setBorder(3);
  left.setFontSize(10);
  right.setFontSize(10);
  totals.setFontSize(10);
  for (int i = 0; i < n; ++i) {
    const DrawnBlock& b = drawn[i];
    const double h = kRow * b.rows;
    // A row of these columns stands for a whole block, so it gets the block's height: three rows
    // of figures make a label 54 high.
    for (BaseTableCells* column : {&left, &right, &totals}) column->setHeight(i, 0, h);
    left.setText(i, 0, label(b.kind));
    right.setText(i, 0, label(b.kind));
    switch (b.kind) {
      case Kind::Glucose:
        if (f.pdf && layout == 2) left.setFontSize(i, 0, 9.5);
        right.setText(i, 0, "  " + reportpage::text(1019) + " (" + std::to_string(glucoseCount) + ")");
        totals.setText(i, 0, reportpage::glucoseText(t.at(d + 25, 0)));
        break;
      case Kind::Carbs:
        totals.setText(i, 0, reportpage::numberText(b.total, CBaseTransfrmr::m_bCarbsPresent != 0 ? 1 : 0));
        break;
      case Kind::Heading:
        if (reportpage::realLanguage() == 11) right.setFontSize(i, 0, f.pdf ? 9.7 : 9.9);
        break;
      case Kind::Meal:
      case Kind::Basal:
        if (f.pdf && layout == 2) right.setFontSize(i, 0, 9);
        totals.setText(i, 0, reportpage::numberText(b.total, 1));
        break;
      case Kind::Override: {
        double size = 10;
        if (layout == 2) size = 9;
        if (f.pdf && layout == 7) size = 9.9;
        if (layout == 8) size = 9.3;
        // This has to come last, since it overrules the sizes the layout chose above.
        if (polishOrPortuguese) size = 10;
        right.setFontSize(i, 0, size);
        totals.setText(i, 0, reportpage::numberText(b.total, 1));
        break;
      }
      case Kind::Correction: totals.setText(i, 0, reportpage::numberText(b.total, 1)); break;
    }
  }
  // A label and a total are as high as their block: they are its first row's.
  const auto blockColumn = [&](int column) {
    // Turns the index of a side cell into the first table row of its block, and gives no spot for
    // an index outside the list: with the first rows 1, 3 and 4, cell 1 belongs to row 3. The
    // inner lambda refers to firstRows, so a place made here must not outlive that vector.
    return PageText::Place(*table, [&firstRows, column](int r, int) {
      return r >= 0 && r < static_cast<int>(firstRows.size()) ? PageText::Place::Spots{{firstRows[r], column}}
                                                              : PageText::Place::Spots{};
    });
  };
  LogBookFrame::placeTexts(BaseTableObj, false, false, false, true);
  {
    PageText::Place labels = blockColumn(kLabelColumn);
    left.drawAt(cr, BaseTableObj, std::trunc(x), top);
  }
  {
    PageText::Place labels = blockColumn(kTotalLabelColumn);
    right.drawAt(cr, BaseTableObj, xr, top);
  }
  // T / 8.5 and M / 1.5 are the same tenth of the page width, so on screen xv is the right edge of
  // the right labels: at a width of 960 both quotients are 96, and both sums give xr + 101.
  const double xv = xr + T / 8.5 + 5 + (f.pdf ? 15 : 0);
  LogBookFrame::placeTexts(BaseTableObj, false, false, true, true);
  double yn = top;
  if (n > 0) {
    PageText::Place figures = blockColumn(kTotalColumn);
    yn = totals.drawAt(cr, BaseTableObj, xv, top);
  }

  // The notes row.
  const stNotesData* notes = m_ptrTrnsfrmrData->DayNotes(day);
  const int noteCount = notes ? std::clamp(notes->noteCount, 0, stNotesData::kMaxNotes) : 0;
  // Fewer than three notes still take two lines, and more than four share four: 1 gives 2, 3 gives
  // 3 and 9 gives 4.
  noteLines = noteCount < 3 ? 2 : std::min(noteCount, kMaxNoteLines);
  drawNotes(cr, *table, tableRow, noteCount > 0 ? notes : nullptr, yn, xv, noteLines);
  // Two, three and four lines put yc 35, 39 and 57 below yn, and the next day's caption starts
  // there.
  yc = yn + kRow * noteLines - 1 - (noteLines > 2 ? 14 : 0);
  return true;
}

void LogBookDayTables::drawNotes(cairo_t* cr, PageText::Table& table, int row, const stNotesData* notes, double yn, double xv,
                                 int lines) {
  const double x = f.x, M = f.M(), T = f.T();
  const bool bw = f.blackAndWhite;
  kLineGrey.apply(cr);
  cairo_set_line_width(cr, 0.5);
  line(cr, x, yn, x + f.width + (f.pdf ? 15 : -2), yn);

  const int labelRows = lines == 2 ? 2 : lines - 1;
  BaseTableCells labels(labelRows, 1);
  labels.setWidth(f.pdf ? M + 15 : M - 1);
  labels.setHeight(kNoteLine);
  labels.setBorder(1);
  labels.setFontSize(10);
  const int count = notes ? notes->noteCount : 0;
  labels.setText(0, 0, "  " + reportpage::text(1515) + (count > 0 ? " ( " + std::to_string(count) + " )" : ""));
  LogBookFrame::placeTexts(BaseTableObj, false, false, false, false);
  {
    // The label's cells under the first are blank lines of the one notes row.
    PageText::Place label(table, PageText::Place::firstRowOnly(row, kLabelColumn));
    labels.drawAt(cr, BaseTableObj, x, yn);
  }

  const ReportColor more = bw ? kMoreNotesGrey : kMoreNotes;
  if (notes) {
    // Each note goes at its hour, one under the other; a note that would run into another, or
    // one more than the lines hold, leaves a "*" where the notes of that place end.
    cairo_set_font_size(cr, f.pdf ? 10 : 11);
    const double xg = x + M, cw = f.hour();
    LocationData placed;
    int previousHour = -1, lineNumber = 1, run = 0;
    double ly = yn + 5;
    for (int i = 0; i < count; ++i) {
      // A time outside the day is drawn at the nearer end of it, which keeps the hour between 0
      // and 23 and so within the hour columns.
      const int minute = std::clamp(notes->noteTime[i], 0, 24 * 60 - 1);
      const int hour = minute / 60;
      // A note, and the "*" of one that does not fit, is in its hour's cell of the notes row.
      PageText::Place inItsHour(table, row, kFirstHourColumn + hour);
      // A new hour counts its own lines from 1 but goes on stepping down below the previous hour's
      // notes; only when more than kNotesPerRun have been drawn does it return to the first step.
      if (hour != previousHour) {
        lineNumber = 1;
        if (run > kNotesPerRun) {
          ly = yn + 5;
          run = 0;
        }
      }
      // lineNumber counts the notes of this hour, run those drawn since the steps last restarted.
      // An hour's first note never comes here: lineNumber is then 1, lines is at least 2, and the
      // second test needs the same hour.
      if (lineNumber > lines || (run > kNotesPerRun && hour == previousHour)) {
        more.apply(cr);
        reportdraw::showText(cr, placed.getLastX(), placed.getLastY() + 6, "*");
      } else {
        const std::string text = noteTime(minute) + "   " + notes->noteText[i];
        const double mx = xg + hour * cw;
        const double inTheWay = placed.checkExtents(cr, text, mx, ly);
        if (inTheWay == 0) {
          (bw ? ReportColor::black() : kNoteMarker).apply(cr);
          cairo_move_to(cr, mx, ly);
          cairo_line_to(cr, mx, ly + 6);
          cairo_line_to(cr, mx + 5, ly + 3);
          cairo_close_path(cr);
          cairo_fill(cr);
          ReportColor::black().apply(cr);
          reportdraw::showText(cr, mx + 8, ly + 6, text);
          ++run;
          // Notes at 8, 9, 10 and 11 o'clock go down the steps at yn + 5, 17, 29 and 41; the
          // fourth makes run 4 and, opening a new hour, sends the next one back to yn + 5. If the
          // fourth shares its hour with the third, the restart waits for the next hour.
          if (run > kNotesPerRun && hour != previousHour) {
            ly = yn + 5;
            run = 0;
          } else {
            ly += 12;
          }
        } else {
          // ly and run stay as they are, so a note that found no room uses up no step.
          more.apply(cr);
          reportdraw::showText(cr, inTheWay, placed.getYPoint(mx, ly) + 6, "*");
        }
      }
      previousHour = hour;
      ++lineNumber;
    }
  }
  ReportColor::black().apply(cr);
  cairo_set_font_size(cr, f.pdf ? 10 : 11);
  {
    PageText::Place total(table, row, kTotalColumn);
    // The figure takes in the notes that show only as a star.
    reportdraw::showText(cr, xv + 22, yn + 11, std::to_string(count));
  }

  BaseTableCells closing(labelRows, 1);
  closing.setWidth(f.pdf ? (M + 1) / 4 + 17 : (M + 1) / 4 - 2);
  closing.setHeight(kNoteLine);
  closing.setBorder(3);
  closing.setFontSize(10);
  closing.drawAt(cr, BaseTableObj, (f.pdf ? x + T : x + T - 1) + 0.75 * (M + 1), yn);
}

void LogBookDayTables::drawLegend(cairo_t* cr) {
  using reportpage::text;
  // The legend stands 90 below the drawing rectangle's height unless the tables reach further;
  // then it moves down to stay 10 under dby, which render therefore sets first.
  const double x = f.x, yl = std::max(f.rectHeight + 90, dby + 10);
  const bool bw = f.blackAndWhite;
  f.drawTargetLine(cr, x, yl);
  const double yk = yl + (f.pdf ? 18 : 20);
  // drawTargetLine leaves its own grey and font size behind, so both are set again for the key.
  cairo_set_font_size(cr, 11);
  ReportColor::black().apply(cr);
  reportdraw::showText(cr, x, yk, text(1152));

  const ReportColor keyText = ReportColor::grey(0.553);
  double xk = x + (reportpage::layoutLanguage() == 1 ? 100 : 80);
  // The key squares stand for the fills drawDay gives to readings above and below the targets, so
  // a colour changed there has to be changed here as well.
  reportdraw::fillRect(cr, xk, yk - 8, 10, 10, bw ? ReportColor::grey(0.816) : ReportColor{0.854, 0.908, 0.698});
  keyText.apply(cr);
  reportdraw::showText(cr, xk + 20, yk, text(1009));
  xk += 230;
  reportdraw::fillRect(cr, xk, yk - 8, 10, 10, ReportColor::grey(bw ? 0.529 : 0.698));
  keyText.apply(cr);
  reportdraw::showText(cr, xk + 20, yk, text(1034));
  xk += 230;
  const ReportColor more = bw ? kMoreNotesGrey : kMoreNotes;
  more.apply(cr);
  cairo_move_to(cr, xk, yk - 6);
  cairo_line_to(cr, xk, yk);
  cairo_line_to(cr, xk + 5, yk - 3);
  cairo_close_path(cr);
  cairo_fill(cr);
  keyText.apply(cr);
  reportdraw::showText(cr, xk + 20, yk, text(1200));

  const double y = yk + 19;
  more.apply(cr);
  reportdraw::showText(cr, x + 4, y, "*");
  const ReportColor hint{107.0 / 255, 109.0 / 255, 115.0 / 255};
  hint.apply(cr);
  reportdraw::showText(cr, x + 10, y, text(1841));
  const int layout = reportpage::layoutLanguage();
  reportdraw::showText(cr, x + 240 + (layout == 2 || layout == 8 ? 40 : 0), y, text(1850));
  ReportColor::black().apply(cr);
}
