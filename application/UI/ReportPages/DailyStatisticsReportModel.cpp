/*
 * Plans and draws the pages of a report on a device's daily data. makePlan() turns the days that
 * have data into list items and pages, and drawContent() later draws one planned page by its
 * index. It goes through the title, the graph (first page of a day only), the tables and the
 * legend in that order, because dbx, dby, dbWidth and dbHeight carry the running position and size
 * from one step to the next. The legend ignores them and sits at fixed heights. legacy_ and
 * ketones_ are set while planning, so a plan has to exist before a page is drawn.
 */
#include "DailyStatisticsReportModel.h"

#include <algorithm>
#include <cstdio>

#include "CDailyStatisticsTrnsFrmrRpt.h"
#include "CairoHandles.h"
#include "DateFormatUtil.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "Snapshot_Info.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

using reportpage::text;

constexpr double kPdfScale = 0.91;
constexpr double kBannerScale = 0.8;
constexpr double kLegendGrey = 105.0 / 255;
// Equals 5.25 / sqrt(3), half the side of an equilateral triangle 5.25 high, which is the drop
// from y - 8.25 to the base at y - 3 in drawLegend().
constexpr double kMarkHalfBase = 3.031088913245535;
constexpr int kPointsOnFirstPage = 8;
constexpr int kDateRangeText = 2006;
constexpr const char* kDayRangeGap = "      ";

void rgb255(cairo_t* cr, double r, double g, double b) { cairo_set_source_rgb(cr, r / 255, g / 255, b / 255); }

// The target range as the legend writes it: whole numbers in mg/dL, one decimal in mmol/L.
std::string targetRange(float low, float high) {
  if (reportpage::showsMmol()) return DecimalText::shown(low, 1) + " - " + DecimalText::shown(high, 1);
  char buffer[64];
  // The casts drop the fraction instead of rounding, so a limit of 69.9 is written as 69.
  std::snprintf(buffer, sizeof buffer, "%d - %d", static_cast<int>(low), static_cast<int>(high));
  return buffer;
}

// Leaves its grey in force as the source colour, so a mark drawn after a legend text has to set
// its own colour first.
void legendText(cairo_t* cr, double x, double y, const std::string& s) {
  cairo_set_source_rgb(cr, kLegendGrey, kLegendGrey, kLegendGrey);
  reportdraw::showText(cr, x, y, s);
}

}  // namespace

// Adding 29 before dividing by 30 rounds up. 38 points give 89 / 30 = 2 pages, since table 4 ends
// with points 31 to 38 and can still take the totals; 39 points leave 9 in table 4, so the totals
// need table 5 and 90 / 30 gives a third page.
int DailyStatisticsReportModel::pagesForDay(int points, bool legacy) {
  if (legacy || points <= kPointsOnFirstPage) return 1;
  return std::max(2, (points + 22 + 29) / 30);
}

// From page 2 on the first table is 2 + 3 (page - 2), so pages 2, 3 and 4 start at tables 2, 5 and
// 8. This has to stay in step with pagesForDay() and the table loop in drawSections().
int DailyStatisticsReportModel::firstTableOfPage(int pageOfDay) { return pageOfDay <= 2 ? pageOfDay : 3 * pageOfDay - 4; }

std::string DailyStatisticsReportModel::dayItemLabel(const CMRXDate& day) {
  char date[48];
  std::snprintf(date, sizeof date, "%d/%d/%d", day.m_imonth, day.m_iday, day.m_iyear);
  return GlobalVariableClass::labelled(text(1071), " : ", date);
}

void DailyStatisticsReportModel::setToFromDateString(std::string_view caption) {
  m_toFromDateString = utf8text::cut(caption, kCaptionBytes);
}

// Pages point back to their item by index and items point to their first page; pageOfDay() relies
// on that pair.
PagePlan DailyStatisticsReportModel::makePlan() {
  const GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  legacy_ = state.isLegacy();
  ketones_ = state.supportsKetones();
  CDailyStatisticsTrnsFrmrRpt range(periodStart(), periodEnd());
  PagePlan plan;
  const int days = range.GetNumberOfDays();
  if (days == 0) {
    // A period without data still gets one item and one page, with the period's start as both
    // days, so there is something to list and draw.
    plan.items.push_back({text(1071), 0});
    plan.pages.push_back({0, periodStart(), periodStart()});
    return plan;
  }
  // The whole list is converted up front because a legacy page needs the following day as well as
  // its own.
  std::vector<CMRXDate> dates;
  for (const CDailyStatisticsTrnsFrmrRpt::Day& d : range.m_ppnDayList) dates.emplace_back(d.month, d.day, d.year);
  for (int i = 0; i < days; ++i) {
    const CMRXDate& day = dates[i];
    if (legacy_) {
      plan.items.push_back({dayItemLabel(day), i / 2});
      // Only even indexes open a page: days 0 and 1 share page 0, days 2 and 3 page 1. With an odd
      // count the last page carries the same day as first and last.
      if (i % 2 == 0) plan.pages.push_back({i, day, i + 1 < days ? dates[i + 1] : day});
      continue;
    }
    // This call has to come before the day table is read, so that the point count is the one of
    // this day.
    range.GetDailyStatisticsDayAtrributes(day);
    const int points = DailyStatDay::shownPoints(range.m_ppdDayTable.at(2, 0));
    // The page count is taken before the day's own pages are added, which makes it the index of
    // the first of them. If two days take 1 and 3 pages, their items start at pages 0 and 1 and a
    // third day's at 4.
    plan.items.push_back({dayItemLabel(day), plan.pageCount()});
    for (int p = 0; p < pagesForDay(points, false); ++p) plan.pages.push_back({i, day, day});
  }
  return plan;
}

int DailyStatisticsReportModel::pageOfDay(int page) const {
  const PagePlan& plan = pagePlan();
  if (page < 0 || page >= plan.pageCount() || legacy_) return 1;
  // For an item whose first page is 4, planned page 6 is page 3 of its day. Indexes outside the
  // plan and legacy pages have already returned 1, the value that makes drawSections() include the
  // graph.
  return page - plan.items[plan.pages[page].item].firstPage + 1;
}

SidePanelLayout DailyStatisticsReportModel::sidePanelLayout() {
  // From the page height less 7 (590) along the left edge.
  SidePanelLayout layout;
  // The texts form three groups, at 555, 380 and 190, each with lines at 50 and 65; without a name
  // the id takes the name's place.
  layout.name = {50, 555};
  layout.id = {65, 555};
  layout.idWithoutName = {50, 555};
  layout.serial = {65, 380};
  layout.application = {50, 380};
  layout.pages = {50, 190};
  layout.datePrinted = {65, 190};
  layout.printOffset = {kPrintSheetWidth, 0};
  return layout;
}

void DailyStatisticsReportModel::drawContent(cairo_t* cr, const PageRequest& request) {
  const bool pdf = request.isPdf(), bw = request.blackAndWhite;
  const PagePlan::Page& page = pagePlan().pages[request.page];
  // Refreshes the report engine's class-wide settings (unit, calculator, entry mode) for the page.
  const CDailyStatisticsTrnsFrmrRpt refresh(page.firstDay, page.lastDay);
  // The views receive some of these members by address and the steps below change them, so each
  // page starts them afresh instead of inheriting where the last one ended.
  dbx = dby = 0;
  dbWidth = request.width;
  dbHeight = kReportPageHeight;
  if (pdf) {
    cairo_scale(cr, kPdfScale, kPdfScale);
    dbx = legacy_ ? 50 : 90;
    dby = legacy_ ? 20 : 40;
  }
  drawTitle(cr, page, pdf, bw);
  drawSections(cr, page, pageOfDay(request.page), pdf, bw);
  drawLegend(cr, pdf, bw);
  if (!pdf) return;
  drawSidePanel(request, sidePanelLayout());
  // cairo_scale multiplies the scale already in force. Dividing by kPdfScale leaves a net 0.8 for
  // the banner, where kBannerScale alone would give 0.91 * 0.8 = 0.728.
  cairo_scale(cr, kBannerScale / kPdfScale, kBannerScale / kPdfScale);
  drawBanner(cr, bw, request.width - 100, 15);
}

// Composes the second title line, draws the title and leaves dbx and dby where the sections start.
// A start date with a zero part leaves the second line empty.
void DailyStatisticsReportModel::drawTitle(cairo_t* cr, const PagePlan::Page& page, bool pdf, bool bw) {
  std::string second;
  const CMRXDate& start = page.firstDay;
  if (start.m_imonth != 0 && start.m_iday != 0 && start.m_iyear != 0) {
    // A legacy meter's pages name the report's whole range; the others name their day and the
    // range of the report, which is its own and may differ from the other reports' time frame.
    if (legacy_) {
      second = periodLine(periodStart(), periodEnd());
    } else {
      second = DateFormatUtil().longDateFormatWithMonthShortNameFirst(start);
      second.append(kDayRangeGap).append(GlobalVariableClass::labelled(text(kDateRangeText), ": ", periodLine(periodStart(), periodEnd())));
    }
  }
  const bool shifted = !pdf && legacy_;
  if (shifted) dbx += 27;
  titleObj.setx(&dbx);
  titleObj.sety(&dby);
  titleObj.setdbSizeOne(pdf ? 20 : 30);
  titleObj.setdbSizeTwo(pdf ? 12 : 16);
  titleObj.setTitleData(Snapshot_Info(text(1071), second));
  titleObj.setbw(bw);
  titleObj.sPDF(pdf);
  titleObj.setViewRect(0, 0, dbWidth, dbHeight);
  titleObj.render(cr);
  titleObj.getYCordinateValue(&dby);
  if (shifted) dbx -= 27;
  // On screen the sections start at a fixed x. A legacy PDF page resets both coordinates and so
  // drops the height the title reported, while other PDF pages go on from that height.
  if (!pdf) {
    dbx = legacy_ ? 0 : -21;
  } else if (legacy_) {
    dbx = 50;
    dby = 0;
  }
}

void DailyStatisticsReportModel::drawSections(cairo_t* cr, const PagePlan::Page& page, int pageNo, bool pdf,
                                              bool bw) {
  const CMRXDate& s = page.firstDay;
  const CMRXDate& e = page.lastDay;
  if (pageNo == 1) {
    // The views are members reused from page to page, so every setting is passed again before each
    // render().
    graphObj.setIsLegacy(legacy_);
    graphObj.setSupportsKetones(ketones_);
    graphObj.setDailyStatGluTgtMin(targets().low);
    graphObj.setDailyStatGluTgtMax(targets().high);
    graphObj.setXCordinateValue(&dbx);
    graphObj.setYCordinateValue(&dby);
    graphObj.setdbWidthValue(dbWidth);
    graphObj.setHeightValue(dbHeight);
    graphObj.setBlackAndWhiteFlag(bw);
    graphObj.setPDFflag(pdf);
    graphObj.setDateInterval(s.m_iday, s.m_imonth, s.m_iyear, e.m_iday, e.m_imonth, e.m_iyear);
    graphObj.render(cr);
    // The position and size the graph reports back become the starting point of the tables.
    graphObj.getYCordinateValue(&dby);
    graphObj.getdbWidthValue(&dbWidth);
    graphObj.getHeightValue(&dbHeight);
  }
  if (legacy_) dbWidth = 500;
  if (!pdf && !legacy_) dbx += 4;
  const int first = firstTableOfPage(pageNo);
  // Draws at most three tables, each 160 below the y the one before reported. The bound alone
  // would let tables 2 and 3 follow table 1 on a day's first page, so keeping that page to one
  // table depends on m_bNextTable() being false there.
  for (int table = first; table < first + 3; ++table) {
    tableObj.setIsLegacy(legacy_);
    tableObj.setSupportsKetones(ketones_);
    tableObj.setXCordinateValue(&dbx);
    tableObj.setYCordinateValue(&dby);
    tableObj.setdbWidthValue(dbWidth);
    tableObj.setHeightValue(dbHeight);
    tableObj.setDateInterval(s.m_iday, s.m_imonth, s.m_iyear, e.m_iday, e.m_imonth, e.m_iyear);
    tableObj.setTableNo(table);
    tableObj.setPDFFlag(pdf);
    tableObj.setBlackAndWhiteFlag(bw);
    tableObj.render(cr);
    tableObj.getYCordinateValue(&dby);
    tableObj.getdbWidthValue(&dbWidth);
    tableObj.getHeightValue(&dbHeight);
    if (table == first + 2) break;
    dby += 160;
    if (!tableObj.m_bNextTable()) break;
  }
}

void DailyStatisticsReportModel::drawLegend(cairo_t* cr, bool pdf, bool bw) const {
  const int shift = reportpage::realLanguage() == 18 ? 5 : 0;
  const int layout = reportpage::layoutLanguage();
  const bool mmol = reportpage::showsMmol();
  const double y = pdf ? (legacy_ ? 627 : kReportPageHeight + 10) : (legacy_ ? 772 : 697);
  const double yc = y - 5;
  const double x0 = pdf ? 110 : 0;
  const double spacing = pdf ? 150 : 200, gap = pdf ? 20 : 30;

  cairo_save(cr);
  cairo_set_font_size(cr, 10);
  // The tables may leave white (their header texts) in force: the heading is written in black.
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::showText(cr, x0, y, text(1152));
  cairo_set_font_size(cr, 9);

  // Each x in the row builds on the one before, so moving one entry moves all to its right. On
  // screen, with the swatch at 80, the marks stand at 80, 310 and 545 and their texts at 110, 340
  // and 570.
  const double x1 = pdf ? (layout == 1 ? 210 : 190) : x0 + (layout == 1 ? 100 : 80);
  if (!bw) {
    cairo_set_source_rgb(cr, 0.51, 0.70, 0.87);
  } else if (pdf) {
    rgb255(cr, 108, 108, 108);
  } else {
    rgb255(cr, 156, 154, 156);
  }
  cairo_rectangle(cr, x1, y - 10, 10, 10);
  cairo_fill(cr);
  const double targetX = x1 + gap;
  legendText(cr, targetX, y,
             GlobalVariableClass::labelled(text(1283), pdf ? ": " : " : ", targetRange(targets().low, targets().high)) + " " +
                 reportpage::unitText());

  const double dotX = targetX + spacing;
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  reportdraw::fillDisc(cr, dotX, yc, 4.5);
  const double readingX = dotX + gap + (pdf ? shift : 0);
  legendText(cr, readingX, y, text(1362) + "(" + reportpage::unitText() + ")");

  const double cx = readingX + spacing + 5;
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  reportdraw::fillDisc(cr, cx, yc, 4.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, cx, yc - 3.5);
  cairo_line_to(cr, cx - kMarkHalfBase, y - 3);
  cairo_line_to(cr, cx + kMarkHalfBase, y - 3);
  cairo_line_to(cr, cx, y - 8.25);
  cairo_close_path(cr);
  cairo_fill(cr);
  const double averageX = cx - 5 + gap;
  legendText(cr, averageX, y, reportpage::highReadingLegend(mmol));

  if (legacy_ && ketones_) {
    double kx = averageX + spacing;
    if (pdf && (layout == 3 || layout == 7)) kx += 30;
    if (pdf && reportpage::realLanguage() == 14) kx += 50;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, kx - 3.5, yc);
    cairo_line_to(cr, kx, yc - 5);
    cairo_line_to(cr, kx + 3.5, yc);
    cairo_line_to(cr, kx, yc + 5);
    cairo_close_path(cr);
    cairo_fill(cr);
    legendText(cr, kx + gap, y, text(2053) + " (" + text(1537) + ")");
  }

  if (!legacy_) {
    // Row 2: insulin, carbohydrate (a calculator that counts them) and notes.
    const double y2 = y + 20;
    const double bx = pdf ? x1 : static_cast<int>(x1);
    cairo_rectangle(cr, bx, y2 - 10, pdf ? 15 : 16, 15);
    if (bw) {
      rgb255(cr, 74, 77, 74);
      cairo_fill(cr);
    } else {
      // cairo_set_source takes its own reference to the pattern, so fill may release it at the end
      // of the block.
      CairoPatternPtr fill(cairo_pattern_create_linear(bx, y2, 698, 600));
      cairo_pattern_add_color_stop_rgb(fill.get(), 0, 0.65, 0.80, 0.384);
      cairo_pattern_add_color_stop_rgb(fill.get(), 1, 120.0 / 255, 173.0 / 255, 6.0 / 255);
      cairo_set_source(cr, fill.get());
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    reportdraw::showText(cr, bx + 6, y2 + 2, "u");
    const double insulinX = bx + gap;
    legendText(cr, insulinX, y2, text(1363) + " (" + text(1315) + ")");
    drawLegendCarbsAndNotes(cr, pdf, bw, insulinX, y2);
  }
  cairo_restore(cr);
}

// Continues row 2 after the insulin text. With the same gap and spacing as drawLegend(), the
// carbohydrate box is centred under the reading mark of row 1, so the two sets of constants have
// to change together.
void DailyStatisticsReportModel::drawLegendCarbsAndNotes(cairo_t* cr, bool pdf, bool bw, double insulinX,
                                                         double y2) const {
  const int shift = reportpage::realLanguage() == 18 ? 5 : 0;
  const double spacing = pdf ? 150 : 200, gap = pdf ? 20 : 30;
  double lastTextX = insulinX;
  if (stDeviceObject::sharedDevObj().nStatusInsulinCalculator_$insenbl == 2) {
    const bool grams = stDeviceObject::sharedDevObj().nCalculateFoodEnter_$calfdent == 0;
    const double xc = insulinX + spacing;
    // The box is 20 wide for grams and 30 otherwise, centred on xc; shift widens it to the right
    // only.
    const double left = grams ? xc - 10 : xc - 15;
    cairo_rectangle(cr, left, y2 - 10, grams ? 20 : 30 + shift, 15);
    if (bw) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
    } else {
      CairoPatternPtr fill;
      if (pdf) {
        fill.reset(grams ? cairo_pattern_create_linear(left, y2 - 10, 20, 15)
                         : cairo_pattern_create_linear(left, y2 - 10, 30, 15));
      } else {
        fill.reset(grams ? cairo_pattern_create_linear(left + 20, y2 + 5, left, y2 - 10)
                         : cairo_pattern_create_linear(left + 30, y2 + 15, left - 10, y2 - 10));
      }
      cairo_pattern_add_color_stop_rgb(fill.get(), 0, 254.0 / 255, 221.0 / 255, 53.0 / 255);
      cairo_pattern_add_color_stop_rgb(fill.get(), 1, 224.0 / 255, 183.0 / 255, 2.0 / 255);
      cairo_set_source(cr, fill.get());
      cairo_fill(cr);
    }
    // cairo_fill has cleared the path, so the border needs a rectangle of its own.
    cairo_set_line_width(cr, 2);
    if (bw) {
      rgb255(cr, 74, 77, 74);
    } else {
      rgb255(cr, 232, 120, 67);
    }
    if (grams) {
      cairo_rectangle(cr, left - 1, y2 - 11, pdf ? 22 : 20, pdf ? 17 : 15);
    } else {
      cairo_rectangle(cr, left - 1, y2 - 11, 32 + shift, 17);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    reportdraw::showText(cr, left, y2, grams ? vantrel::joined("  ", text(1454)) : vantrel::joined(" ", text(1618)));
    lastTextX = xc + gap + (pdf ? shift : 0);
    legendText(cr, lastTextX, y2,
               grams ? text(1364) + " (" + text(1454) + ")" : text(1622) + " (" + text(1618) + ")");
  }
  // Without the carbohydrate entry lastTextX is still insulinX, and the notes flag moves into the
  // free column: on screen, with the insulin text at 110, to 310 instead of 540.
  const double xn = lastTextX + spacing;
  if (bw) {
    rgb255(cr, 33, 24, 33);
  } else {
    rgb255(cr, 166, 12, 103);
  }
  cairo_move_to(cr, xn, y2);
  cairo_line_to(cr, xn, y2 - 6);
  cairo_line_to(cr, xn + 5, y2 - 3);
  cairo_close_path(cr);
  cairo_fill(cr);
  legendText(cr, xn + gap, y2, text(1200));
}
