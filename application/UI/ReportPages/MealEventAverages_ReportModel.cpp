/*
 * Evaluates the period once per meal window and draws the three results side by side, each as a
 * table and, on the first page, a graph above the same days' figures. A new period replaces the
 * three transformers; the plan then splits the days into pages, and drawing reads both, so no page
 * can be planned or drawn before a period is set. The page split is worked out in pageCount,
 * makePlan and renderMealEveReport separately, and the three must agree. One titleView serves the
 * title and the column captions in turn.
 */
#include "MealEventAverages_ReportModel.h"

#include <algorithm>

#include "CMealEventTrnsFrmrRpt.h"
#include "GlobalVariableClass.h"
#include "Joined.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"

namespace {

constexpr double kPdfScale = 0.91;
constexpr double kBannerScale = 0.8;
// The hours of the three meal windows (05:00-11:00, 11:00-17:00, 17:00-23:00) as the table's
// language writes a span of the day: "5am - 11am", in French "5 h - 11 h".
constexpr int kWindowHoursText = 9560;

// The meal windows, in minutes after midnight.
constexpr struct {
  int start, end;
} kWindow[MealEventAverages_ReportModel::kWindows] = {{300, 660}, {660, 1020}, {1020, 1380}};

// Left edge and top of the first column's graph.
double firstLeft(bool pdf) { return pdf ? 150 : 130; }
double graphTop(bool pdf) { return pdf ? 140 : 120; }

const ReportColor kTargetSwatch{0.114, 0.443, 0.745};
const ReportColor kAboveSwatch{218 / 255.0, 232 / 255.0, 178 / 255.0};

}  // namespace

MealEventAverages_ReportModel::MealEventAverages_ReportModel() = default;

MealEventAverages_ReportModel::~MealEventAverages_ReportModel() = default;

// Rounds the days after the first page up to whole pages. If the first page held 10 days and the
// others 20, 31 days would give 1 + (21 + 19) / 20 = 3 pages. No days still give one page, as in
// makePlan.
int MealEventAverages_ReportModel::pageCount(int days) {
  if (days <= kFirstPageDays) return 1;
  return 1 + (days - kFirstPageDays + kPageDays - 1) / kPageDays;
}

// Null for a window outside the range and before a period was set.
const CMealEventTrnsFrmrRpt* MealEventAverages_ReportModel::transformer(int window) const {
  return window >= 0 && window < kWindows ? m_ptrTrnsfrmrData[window].get() : nullptr;
}

SidePanelLayout MealEventAverages_ReportModel::sidePanelLayout() {
  // From the page height less 7 (590), texts 45 and 60 points from the edge.
  SidePanelLayout layout;
  layout.name = {45, 555};
  layout.id = {60, 555};
  // Without a name the id takes the name's place.
  layout.idWithoutName = {45, 555};
  layout.serial = {60, 380};
  layout.application = {45, 380};
  layout.pages = {45, 190};
  layout.datePrinted = {60, 190};
  layout.serialSize = 10;
  return layout;
}

void MealEventAverages_ReportModel::periodChanged() {
  const PageTargets& t = targets();
  for (int k = 0; k < kWindows; ++k) {
    // Frees the old figures before the new ones are built, so the two are not held together, and a
    // constructor that throws leaves null here instead of figures of the former period.
    m_ptrTrnsfrmrData[k].reset();
    m_ptrTrnsfrmrData[k] = std::make_unique<CMealEventTrnsFrmrRpt>(periodStart(), periodEnd(), kWindow[k].start,
                                                                    kWindow[k].end, t.low, t.high, t.afterMealLow,
                                                                    t.afterMealHigh, t.hypoMgdl);
  }
}

// The first window's day list stands for all three: it gives the count and the dates here, and the
// count in renderMealEveReport.
PagePlan MealEventAverages_ReportModel::makePlan() {
  const CMealEventTrnsFrmrRpt& first = *m_ptrTrnsfrmrData[0];
  const int days = first.GetNumberOfDaysCount();
  PagePlan plan;
  plan.items.push_back({reportpage::text(1168), 0});
  const auto date = [&](int day) {
    const CMealEventTrnsFrmrRpt::Day& d = first.m_days.at(day);
    return CMRXDate(d.month, d.day, d.year);
  };
  // A period without data still gets one page, dated with the period's own bounds.
  if (days == 0) {
    plan.pages.push_back({0, periodStart(), periodEnd()});
    return plan;
  }
  for (int from = 0; from < days;) {
    // The last page takes what is left. With 10 and 20 days to a page, 25 days would make pages of
    // days 0 to 9 and 10 to 24.
    const int count = std::min(days - from, from == 0 ? kFirstPageDays : kPageDays);
    plan.pages.push_back({0, date(from), date(from + count - 1)});
    from += count;
  }
  return plan;
}

// titleViewObj works on x and y through pointers, and y goes back to the caller to place the
// captions in PDF.
void MealEventAverages_ReportModel::drawTitle(cairo_t* cr, const PageRequest& request, double& y) {
  const bool pdf = request.isPdf();
  double x = pdf ? 90 : 0;
  y = pdf ? 35 : 0;
  titleViewObj.setViewRect(0, 0, request.width, kReportPageHeight);
  titleViewObj.setx(&x);
  titleViewObj.sety(&y);
  titleViewObj.setdbSizeOne(pdf ? 20 : 30);
  titleViewObj.setdbSizeTwo(pdf ? 12 : 16);
  // On screen the title keeps its colours even for a black-and-white page.
  titleViewObj.setbw(pdf && request.blackAndWhite);
  titleViewObj.sPDF(pdf);
  titleViewObj.setTitleData(Snapshot_Info(reportpage::text(1168), periodLine(periodStart(), periodEnd())));
  titleViewObj.render(cr);
  // x is local, so its address must not stay in the member after the return.
  titleViewObj.setx(nullptr);
  titleViewObj.sety(nullptr);
}

// Relies on drawTitle having run first: the view rectangle and the PDF flag are not set again
// here.
void MealEventAverages_ReportModel::drawCaptions(cairo_t* cr, const PageRequest& request, double y) {
  const bool pdf = request.isPdf();
  // In PDF the captions follow the title's end; on screen their height is fixed by the column and
  // y is not used.
  const double top = pdf ? y : MealEventColumn::kHeight - 65;
  for (int k = 0; k < kWindows; ++k) {
    double x = MealEventColumn::kWidth / 2.5 + firstLeft(pdf) + 5 + k * MealEventColumn::kDistance;
    // A fresh copy for each column, since titleViewObj holds a pointer to it and could otherwise
    // carry one caption's shift into the next.
    double captionY = top;
    titleViewObj.setx(&x);
    titleViewObj.sety(&captionY);
    titleViewObj.setdbSizeOne(15);
    titleViewObj.setdbSizeTwo(12);
    titleViewObj.setbw(request.blackAndWhite);
    const std::string hours = vantrel::joined("    ", reportpage::text(kWindowHoursText + k));
    titleViewObj.setTitleData(Snapshot_Info(reportpage::text(1619 + k), hours));
    titleViewObj.render(cr);
  }
  titleViewObj.setx(nullptr);
  titleViewObj.sety(nullptr);
}

// The column description is filled once, and only rows, window and left edge change between the
// windows.
void MealEventAverages_ReportModel::renderMealEveReport(cairo_t* cr, const PageRequest& request) {
  const PageTargets& t = targets();
  const int days = m_ptrTrnsfrmrData[0]->GetNumberOfDaysCount();
  MealEventColumn column;
  column.days = days;
  column.top = graphTop(request.isPdf());
  column.pdf = request.isPdf();
  column.blackAndWhite = request.blackAndWhite;
  column.beforeLow = t.beforeMealLow, column.beforeHigh = t.beforeMealHigh;
  column.afterLow = t.afterMealLow, column.afterHigh = t.afterMealHigh;
  column.page = request.page + 1;
  column.pageCount = pagePlan().pageCount();
  // request.page counts from 0, column.page from 1. With 10 and 20 days to a page, the third page
  // would start at 10 + 1 * 20 = day 30.
  column.firstDay = request.page == 0 ? 0 : kFirstPageDays + (request.page - 1) * kPageDays;
  // The max keeps the count from going negative if the page lies past the last day.
  column.daysOnPage = std::max(0, std::min(days - column.firstDay, request.page == 0 ? kFirstPageDays : kPageDays));
  for (int k = 0; k < kWindows; ++k) {
    // Points into the transformer's own table, so it is good only until the next periodChanged.
    column.rows = &m_ptrTrnsfrmrData[k]->m_dResultTable;
    column.window = k;
    column.left = firstLeft(request.isPdf()) + k * MealEventColumn::kDistance;
    if (column.page == 1) graph_.render(cr, column);
    table_.render(cr, column);
  }
}

// Three rows, 20 apart, are placed from x and y0. Layout language 1 moves all but the heading 10
// to the right.
void MealEventAverages_ReportModel::drawLegend(cairo_t* cr, const PageRequest& request) const {
  const PageTargets& t = targets();
  const bool pdf = request.isPdf(), bw = request.blackAndWhite;
  const double x0 = pdf ? 100 : 40, y0 = pdf ? kReportPageHeight - 10 : kReportPageHeight;
  const double x = x0 + (reportpage::layoutLanguage() == 1 ? 90 : 80);
  const std::string unit = reportpage::unitText();
  const ReportColor text = ReportColor::grey(105 / 255.0);
  // rowY is the text's baseline, so the box reaches from 11 above it to 1 below. The grey level is
  // given from 0 to 255.
  const auto swatch = [&](double sx, double rowY, const ReportColor& colour, double greyLevel) {
    reportdraw::fillRect(cr, sx, rowY - 11, 12, 12, bw ? ReportColor::grey(greyLevel / 255.0) : colour);
  };
  // Sets the text colour on each call because the swatches and discs in between change the source
  // colour.
  const auto label = [&](double lx, double ly, const std::string& s) {
    text.apply(cr);
    reportdraw::showText(cr, lx, ly, s);
  };
  const auto range = [&](int id, double low, double high) {
    return GlobalVariableClass::labelled(reportpage::text(id), ":", reportpage::glucoseText(low)) + " - " + reportpage::glucoseText(high) + " " +
           unit;
  };
  cairo_set_font_size(cr, 10);
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::showText(cr, x0, y0, reportpage::text(1152));

  swatch(x, y0, kTargetSwatch, 108);
  label(x + 20, y0, range(1365, t.beforeMealLow, t.beforeMealHigh));
  swatch(x + 250, y0, kAboveSwatch, 208);
  label(x + 270, y0, reportpage::text(1373));

  swatch(x, y0 + 20, kTargetSwatch, 108);
  label(x + 20, y0 + 20, range(1366, t.afterMealLow, t.afterMealHigh));
  swatch(x + 250, y0 + 20, ReportColor::grey(178 / 255.0), 135);
  label(x + 270, y0 + 20, reportpage::text(1374));

  const double markY = y0 + 36;
  cairo_set_source_rgb(cr, 0, 0, 0);
  // A white disc of 4.5 over a black one of 5.5 leaves a ring 1 wide.
  reportdraw::fillDisc(cr, x + 6, markY, 5.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  reportdraw::fillDisc(cr, x + 6, markY, 4.5);
  label(x + 20, y0 + 40, reportpage::text(1370));
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::fillDisc(cr, x + 255, markY, 3.5);
  label(x + 270, y0 + 40, reportpage::text(1362));

  const double cx = x + 505, half = 3.0311;  // 3.5 x cos 30 degrees
  cairo_set_source_rgb(cr, 76 / 255.0, 78 / 255.0, 76 / 255.0);
  reportdraw::fillDisc(cr, cx, y0 + 35, 4.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // The apex lies 3.5 above the disc's centre at y0 + 35.
  cairo_move_to(cr, cx, y0 + 31.5);
  cairo_line_to(cr, cx - half, y0 + 37);
  cairo_line_to(cr, cx + half, y0 + 37);
  cairo_close_path(cr);
  cairo_fill(cr);
  label(x + 520, y0 + 40, reportpage::highReadingLegend(reportpage::showsMmol()));
}

void MealEventAverages_ReportModel::drawContent(cairo_t* cr, const PageRequest& request) {
  const bool pdf = request.isPdf();
  if (pdf) cairo_scale(cr, kPdfScale, kPdfScale);
  double y = 0;
  drawTitle(cr, request, y);
  drawCaptions(cr, request, y);
  renderMealEveReport(cr, request);
  drawLegend(cr, request);
  if (!pdf) return;
  drawSidePanel(request, sidePanelLayout());
  // cairo_scale multiplies the scale in force, so dividing by 0.91 first cancels the page's scale
  // and leaves 0.8 for the banner.
  cairo_scale(cr, kBannerScale / kPdfScale, kBannerScale / kPdfScale);
  drawBanner(cr, request.blackAndWhite, request.width - 100, 15);
}
