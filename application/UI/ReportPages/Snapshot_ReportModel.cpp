/*
 * Lays out the snapshot report as a chain of sections on one page. A new period rebuilds the
 * transformer, whose figures the chart sections share. Each drawing then sets the running position
 * and the scale, and drawCharts() renders the title and the sections in turn. They all hold
 * pointers to the same dbx and dby, so the order of the render calls decides the layout.
 */
#include "Snapshot_ReportModel.h"

#include "CSnapshotTransformer.h"
#include "GlobalVariableClass.h"
#include "ReportPageTexts.h"

namespace {

constexpr double kPdfScale = 0.91;     // the sections' scale on a PDF page
constexpr double kMarginScale = 0.8;   // the banner's scale

}  // namespace

Snapshot_ReportModel::Snapshot_ReportModel() { notesObj.setReportType(6110); }

Snapshot_ReportModel::~Snapshot_ReportModel() = default;

// The old figures are freed before the new ones are built, so two sets never exist together;
// drawCharts() passes the current pointer again at each drawing.
void Snapshot_ReportModel::periodChanged() {
  const PageTargets& t = targets();
  transformer_.reset();
  transformer_ = std::make_unique<CSnapshotTransformer>(periodStart(), periodEnd(), t.low, t.high, t.hypo, 0, 0, 0, 0);
}

PagePlan Snapshot_ReportModel::makePlan() { return PagePlan::singlePage(reportpage::text(1276), periodStart(), periodEnd()); }

SidePanelLayout Snapshot_ReportModel::sidePanelLayout() {
  // From (x0, y0) = (50, 590): the left margin and the page height less 7.
  SidePanelLayout layout;
  layout.name = {50, 565};
  layout.id = {65, 555};
  layout.idWithoutName = {50, 555};
  layout.serial = {65, 380};
  layout.application = {50, 380};
  layout.pages = {50, 190};
  layout.datePrinted = {65, 190};
  layout.printOffset = {kPrintSheetWidth, 10};
  return layout;
}

// Must run before the section's render(): it hands over the addresses of dbx and dby, so where one
// section leaves them is where the next begins.
void Snapshot_ReportModel::prepare(ReportSection& section, double W, double H, bool pdf, bool blackAndWhite) {
  section.setStartDate(periodStart());
  section.setEndDate(periodEnd());
  section.setViewRect(0, 0, W, H);
  section.setx(&dbx);
  section.sety(&dby);
  section.setbw(blackAndWhite);
  section.sPDF(pdf);
}

void Snapshot_ReportModel::drawCharts(cairo_t* cr, const PageRequest& request, double W, double H, double top) {
  const bool pdf = request.isPdf(), bw = request.blackAndWhite;
  const PageTargets& t = targets();

  titleObj.setViewRect(0, 0, W, H);
  titleObj.setx(&dbx);
  titleObj.sety(&dby);
  titleObj.setbw(bw);
  titleObj.sPDF(pdf);
  titleObj.setdbSizeOne(pdf ? 21 : 30);
  titleObj.setdbSizeTwo(pdf ? 12 : 14);
  titleObj.setTitleData(Snapshot_Info(reportpage::text(1276), periodLine(periodStart(), periodEnd())));
  titleObj.render(cr);

  prepare(barobj, W, H, pdf, bw);
  barobj.setSnapGluTransObject(transformer_.get());
  barobj.setSnapStGluTgtMin(t.low);
  barobj.setSnapStGluTgtMax(t.high);
  barobj.setM_fHyoThreshold(t.hypo);
  barobj.render(cr);

  prepare(lineobj, W, H, pdf, bw);
  lineobj.setSnapStGluTgtMin(t.low);
  lineobj.setSnapStGluTgtMax(t.high);
  lineobj.setSnapHistTrndsObj(transformer_.get());
  lineobj.render(cr);

  if (!GlobalVariableClass::sharedGlobalVariableClass().isLegacy()) {
    // The gap is added only together with the section, so legacy meters get neither.
    dby += 0.065 * H;
    prepare(pieobj, W, H, pdf, bw);
    pieobj.setSnapInslulinCarbsObj(transformer_.get());
    pieobj.render(cr);
  }

  // The notes box has a place of its own, whatever the sections above took.
  dbx += 0.69 * W;
  // This is set from the drawing area's height, not from H; on a PDF page 600 high it gives 72, in
  // the scaled units of `cr`.
  dby = top * (pdf ? 0.12 : 0.07);
  prepare(notesObj, W, H, pdf, bw);
  notesObj.render(cr);
}

void Snapshot_ReportModel::drawContent(cairo_t* cr, const PageRequest& request) {
  const double W = request.width;
  if (request.isPdf()) {
    const double top = request.height;
    cairo_scale(cr, kPdfScale, kPdfScale);
    // drawCharts() leaves both positions moved, so each drawing has to start them afresh.
    dbx = 90;
    dby = 40;
    drawCharts(cr, request, W, kReportPageHeight, top);
    // Scales multiply, so dividing by the one in force leaves 0.91 * (0.8 / 0.91) = 0.8 for the
    // banner. The side panel draws on contexts of its own.
    cairo_scale(cr, kMarginScale / kPdfScale, kMarginScale / kPdfScale);
    drawSidePanel(request, sidePanelLayout());
    drawBanner(cr, request.blackAndWhite, W - 100, 15);
    return;
  }
  // On screen the page is laid out from the view's top as a landscape page 597 points high; the
  // notes box is placed by the view's own height.
  cairo_set_font_size(cr, 11);
  dbx = 0;
  dby = 10;
  drawCharts(cr, request, W, kReportPageHeight, request.height);
}
