/*
 * Draws the modal day page by passing a cursor down it: title, graph and tables are placed at dbx
 * and dby, draw, and hand back where the next one starts. A new period replaces the figures, which
 * graph and tables read through a plain pointer given to them on each drawing. Screen and PDF
 * pages share this path and differ in origin, scale and legend height; PDF pages then get the side
 * panel and the banner.
 */
#include "ModalDay_ReportModel.h"

#include "CModalDayTrnsFrmrRpt.h"
#include "ReportPageTexts.h"

namespace {

constexpr double kBannerScale = 0.8;
constexpr double kPdfLeft = 90, kPdfTop = 40;          // the title's origin on PDF pages
constexpr double kScreenLeft = 0, kScreenTop = 10;     // and on screen
constexpr double kSectionIndent = 12;                  // graph and tables start this far left of the title on PDF pages

}  // namespace

ModalDay_ReportModel::ModalDay_ReportModel() = default;

ModalDay_ReportModel::~ModalDay_ReportModel() = default;

void ModalDay_ReportModel::periodChanged() {
  const PageTargets& t = targets();
  // The old figures are freed before the new ones are built; the views get the new pointer in
  // drawSections before they render again.
  m_ptrTrnsfrmrData.reset();
  m_ptrTrnsfrmrData = std::make_unique<CModalDayTrnsFrmrRpt>(periodStart(), periodEnd(), t.low, t.high, t.hypo);
}

PagePlan ModalDay_ReportModel::makePlan() {
  return PagePlan::singlePage(reportpage::text(1184), periodStart(), periodEnd());
}

SidePanelLayout ModalDay_ReportModel::sidePanelLayout() {
  // From the page height less 7 (590): 35, 210 and 400 points up the edge.
  SidePanelLayout layout;
  layout.name = {50, 555};
  layout.id = {65, 555};
  layout.idWithoutName = {50, 555};
  layout.serial = {65, 380};
  layout.application = {50, 380};
  layout.pages = {50, 190};
  layout.datePrinted = {65, 190};
  return layout;
}

void ModalDay_ReportModel::drawSections(cairo_t* cr, const PageRequest& request, double legendY) {
  const bool pdf = request.isPdf(), bw = request.blackAndWhite;
  const PageTargets& t = targets();
  // Stays on until the last line of this method, so a return added in between would leave the flag
  // set.
  TableViewObj.setModalReportFlag(true);

  m_oTitleNDateView.fnSetTitleNDate(reportpage::text(1184), periodLine(periodStart(), periodEnd()));
  m_oTitleNDateView.setXCordinateValue(dbx);
  m_oTitleNDateView.setYCordinateValue(dby);
  m_oTitleNDateView.setBlackAndWhite(bw);
  m_oTitleNDateView.setBPDF(pdf);
  m_oTitleNDateView.render(cr);
  m_oTitleNDateView.getYCordinateValue(&dby);

  // On PDF pages this is 90 - 12 = 78, before the page scale of 0.91; title and legend keep dbx.
  const double sectionX = pdf ? dbx - kSectionIndent : dbx;
  m_oGraphView.setXCordinateValue(sectionX);
  m_oGraphView.setYCordinateValue(dby);
  m_oGraphView.setdbWidthValue(dbWidth);
  m_oGraphView.setHeightValue(dbHeight);
  m_oGraphView.setbPDFFlag(pdf);
  m_oGraphView.setBlackAndWhiteFlag(bw);
  m_oGraphView.setModalDayGraphObject(m_ptrTrnsfrmrData.get());
  m_oGraphView.setModalDayStGluTgtMax(t.high);
  m_oGraphView.setModalDayStGluTgtMin(t.low);
  m_oGraphView.render(cr);
  m_oGraphView.getYCordinateValue(&dby);
  m_oGraphView.getdbWidthValue(&dbWidth);
  m_oGraphView.getHeightValue(&dbHeight);

  TableViewObj.setXCordinateValue(sectionX);
  TableViewObj.setYCordinateValue(dby);
  TableViewObj.setdbWidthValue(dbWidth);
  TableViewObj.setHeightValue(dbHeight);
  TableViewObj.setModalDayTableObject(m_ptrTrnsfrmrData.get());
  TableViewObj.setbPDFFlag(pdf);
  TableViewObj.setGlucoseTargetMax(t.high);
  TableViewObj.setGlucoseTargetMin(t.low);
  TableViewObj.setBlackAndWhiteFlag(bw);
  TableViewObj.render(cr);
  TableViewObj.getYCordinateValue(&dby);
  TableViewObj.getdbWidthValue(&dbWidth);
  TableViewObj.getHeightValue(&dbHeight);

  oLegend.setXCordinateValue(dbx);
  oLegend.setYCordinateValue(legendY);
  oLegend.setModalDayStGluTgtMin(t.low);
  oLegend.setModalDayStGluTgtMax(t.high);
  oLegend.setBlackAndWhiteFlag(bw);
  oLegend.setbPDFFlag(pdf);
  oLegend.render(cr);
  TableViewObj.setModalReportFlag(false);
}

void ModalDay_ReportModel::drawContent(cairo_t* cr, const PageRequest& request) {
  // Set again for each drawing, because graph and tables write their width and height back into
  // these members.
  dbWidth = sectionWidth(request);
  dbHeight = kReportPageHeight;  // the screen lays the page out as a landscape page too
  if (!request.isPdf()) {
    dbx = kScreenLeft;
    dby = kScreenTop;
    drawSections(cr, request, kReportPageHeight + 100);
    return;
  }
  cairo_save(cr);
  cairo_scale(cr, kPdfScale, kPdfScale);
  dbx = kPdfLeft;
  dby = kPdfTop;
  // The scale of 0.91 brings the legend back onto the page: for a height of 597 it is placed at
  // 617, which lands at about 561.
  drawSections(cr, request, kReportPageHeight + 20);
  cairo_restore(cr);
  drawSidePanel(request, sidePanelLayout());
  cairo_save(cr);
  // The scale acts on the position too: for a width of 842 the banner starts at 742 x 0.8 = 593.6
  // across and 12 down.
  cairo_scale(cr, kBannerScale, kBannerScale);
  drawBanner(cr, request.blackAndWhite, request.width - 100, 15);
  cairo_restore(cr);
}
