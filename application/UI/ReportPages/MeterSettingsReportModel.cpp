#include "MeterSettingsReportModel.h"

#include "CMeterSettingsTrnsFrmrRpt.h"
#include "CairoHandles.h"
#include "GlobalVariableClass.h"
#include "ReportDrawing.h"
#include "ReportPageTexts.h"
#include "ReportsSideViewVO.h"
#include "TextMeasurer.h"
#include "Utf8Text.h"
#include "stDeviceObject.h"

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kPageScale = 0.6;     // the portrait content on the PDF page
constexpr double kHeaderScale = 0.91;  // the title block in the header
constexpr double kBannerScale = 0.8;
constexpr double kMargin = 20;         // top and left of the drawing area
constexpr double kPortraitOriginX = 30;  // the portrait content's origin from the page's left edge, unscaled
constexpr double kHeaderEdge = 10;       // the header's lines are set from here along the left edge
constexpr double kHeaderFirstLine = 40, kHeaderSecondLine = 57;  // their baselines
constexpr size_t kLongestFullName = 32;  // characters; longer names print shortened

bool greek() { return reportpage::realLanguage() == 11; }

// A grey label and, 5 points after it, its value in black.
void labelAndValue(cairo_t* cr, double x, double y, const std::string& label, const std::string& value) {
  cairo_set_source_rgb(cr, 0.451, 0.459, 0.420);
  reportdraw::showText(cr, x, y, label);
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::showText(cr, x + TextMeasurer::advance(cr, label) + 5, y, value);
}

}  // namespace

MeterSettingsReportModel::MeterSettingsReportModel() = default;

MeterSettingsReportModel::~MeterSettingsReportModel() = default;

void MeterSettingsReportModel::periodChanged() {
  m_ptrTrnsfrmrData.reset();
  m_ptrTrnsfrmrData = std::make_unique<CMeterSettingsTrnsFrmrRpt>(periodStart(), periodEnd());
}

double MeterSettingsReportModel::blockWidth(double width, bool pdf) {
  // A PDF page's drawing area is 10 points narrower than the page.
  if (pdf) return width - 10 + (greek() ? 100 : 0);
  return width + (greek() ? 160 : 0);
}

PagePlan MeterSettingsReportModel::makePlan() {
  sections_ = MSTableView::buildSections(*m_ptrTrnsfrmrData);
  // The pages are those of the PDF page, measured in the font the values are drawn in.
  CairoSurfacePtr scratch(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
  CairoContextPtr measure(cairo_create(scratch.get()));
  cairo_select_font_face(measure.get(), "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  m_oTableView.setM_bPDFFlag(true);
  m_oTableView.setM_dbWidth(blockWidth(kReportPageWidth, true));
  const std::vector<int> pages = MSTableView::sectionPages(m_oTableView.measure(measure.get(), sections_));

  pageSections_.assign(pages.empty() ? 1 : pages.back() + 1, PageSections());
  for (int s = 0; s < static_cast<int>(pages.size()); ++s) {
    PageSections& page = pageSections_[pages[s]];
    if (page.last < page.first) page.first = s;
    page.last = s;
  }
  PagePlan plan;
  plan.items.push_back({reportpage::text(1175), 0});
  for (size_t p = 0; p < pageSections_.size(); ++p) plan.pages.push_back({0, periodStart(), periodEnd()});
  return plan;
}

// The banner's top edge in its own space, set past the header's second line (page number and
// date printed): the picture at its usual place would lie under them.
double MeterSettingsReportModel::bannerClearOfHeader() {
  constexpr double kGap = 6;  // the second line's descent and some air
  const double pageX = kHeaderEdge + kHeaderSecondLine + kGap;
  return (pageX - kPageScale * kPortraitOriginX) / kBannerScale;
}

void MeterSettingsReportModel::drawHeader(cairo_t* cr, const PageRequest& request, double sideX) const {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  cairo_set_font_size(cr, 9);
  cairo_set_source_rgb(cr, 0, 0, 0);
  std::string name = state.getPatientName();
  if (utf8text::length(name) > kLongestFullName) name = GetShortenedName();
  reportdraw::showText(cr, sideX, kHeaderFirstLine, name);
  reportdraw::showText(cr, sideX, kHeaderSecondLine, state.getPatientID());
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  labelAndValue(cr, sideX + 200, kHeaderSecondLine, reportpage::text(1262),
                GlobalVariableClass::convertCharToString(device.sz_SerialNumber, sizeof device.sz_SerialNumber));
  labelAndValue(cr, sideX + 200, kHeaderFirstLine, utf8text::upper(reportpage::text(1846)), state.getMeterFamilyName());
  const ReportsSideViewVO texts;
  cairo_set_source_rgb(cr, 0, 0, 0);
  reportdraw::showText(cr, sideX + 365, kHeaderFirstLine, texts.getNumberOfPages(request.documentPage, request.documentPages));
  reportdraw::showText(cr, sideX + 365, kHeaderSecondLine, texts.getDatePrinted());
}

void MeterSettingsReportModel::drawBlocks(cairo_t* cr, const PageRequest& request, double width, double tableX,
                                          double titleY) {
  const bool pdf = request.isPdf();
  const PageSections& page = pageSections_.at(request.page);
  m_oTableView.setM_bPDFFlag(pdf);
  m_oTableView.setbw(request.blackAndWhite);
  m_oTableView.setM_dbWidth(width);
  m_oTableView.setM_dbStartX(tableX);
  m_oTableView.setM_dbStartY(titleY);
  m_oTableView.render(cr, sections_, page.first, page.last);

  m_oNotesView.setM_bPdf(pdf);
  m_oNotesView.setbw(request.blackAndWhite);
  m_oNotesView.setM_dbStartY(titleY + 30);
  m_oNotesView.setM_dbStartX(m_oTableView.startX() + 20);
  m_oNotesView.setM_dbHeight(m_oTableView.bottomY());
  m_oNotesView.setM_dbWidth(width);
  m_oNotesView.render(cr);
}

void MeterSettingsReportModel::drawPdf(cairo_t* cr, const PageRequest& request) {
  const double width = blockWidth(request.width, true);
  const double sideX = kMargin + 20;
  m_oTitleNDateView.setM_bPDFFlag(true);
  m_oTitleNDateView.setbw(request.blackAndWhite);
  m_oTitleNDateView.setM_dbStartX(sideX + 4);
  m_oTitleNDateView.setM_dbStartY(77);
  cairo_matrix_t pageMatrix;  // the sheet, turned for printing
  cairo_get_matrix(cr, &pageMatrix);

  // The portrait content, turned so that its x runs up the page. The banner goes first.
  cairo_save(cr);
  cairo_scale(cr, kPageScale, kPageScale);
  cairo_translate(cr, kPortraitOriginX, 980);
  cairo_rotate(cr, -kQuarterTurn);
  cairo_save(cr);
  const double corner = (request.output == PageOutput::PrintPdf ? 100 : 80) + (greek() ? 90 : 0);
  cairo_scale(cr, kBannerScale / kPageScale, kBannerScale / kPageScale);
  drawBanner(cr, request.blackAndWhite, width - corner - 250, bannerClearOfHeader());
  cairo_restore(cr);

  // The header runs along the page's left edge, read from below.
  cairo_save(cr);
  cairo_set_matrix(cr, &pageMatrix);
  cairo_translate(cr, kHeaderEdge, 600);
  cairo_rotate(cr, -kQuarterTurn);
  drawHeader(cr, request, sideX);
  cairo_scale(cr, kHeaderScale, kHeaderScale);
  m_oTitleNDateView.render(cr);
  cairo_restore(cr);

  drawBlocks(cr, request, width, sideX, m_oTitleNDateView.startY());
  cairo_restore(cr);
}

void MeterSettingsReportModel::drawScreen(cairo_t* cr, const PageRequest& request) {
  reportdraw::fillRect(cr, 0, 0, request.width, request.height, ReportColor::white());
  cairo_set_font_size(cr, 11);
  m_oTitleNDateView.setM_bPDFFlag(false);
  m_oTitleNDateView.setbw(request.blackAndWhite);
  m_oTitleNDateView.setM_dbStartX(0);
  m_oTitleNDateView.setM_dbStartY(0);
  m_oTitleNDateView.render(cr);
  drawBlocks(cr, request, blockWidth(request.width, false), 0, m_oTitleNDateView.startY());
}

void MeterSettingsReportModel::drawContent(cairo_t* cr, const PageRequest& request) {
  m_oTitleNDateView.setM_strStTitle(reportpage::text(1175));
  m_oTitleNDateView.setM_strStDate(periodLine(periodStart(), periodEnd()));
  if (request.isPdf()) {
    drawPdf(cr, request);
  } else {
    drawScreen(cr, request);
  }
}
