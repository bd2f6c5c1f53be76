/*
 * Plans and draws the logbook's pages for a period, with one table per week or one per day
 * depending on the meter. periodChanged builds the figures and settles that choice together with
 * the tables per page; the plan and the drawing read what it stored, so it has to run first.
 * makePlan and drawContent both take a page's tables from pageTables, which keeps the planned
 * dates and the drawn tables in step.
 */
#include "LogBook_ReportModel.h"

#include <algorithm>

#include "CLogBookTrnsFrmrRpt.h"
#include "ModalDay_ReportModel.h"
#include "ReportEngineSupport.h"
#include "ReportPageTexts.h"

namespace {

// The title is drawn at 0.85 of the page's points on PDF pages, the tables at 0.75; on screen at
// full size and 0.95.
constexpr double kPdfTitleScale = 0.85, kPdfTableScale = 0.75;
constexpr double kScreenTitleScale = 1.0, kScreenTableScale = 0.95;

}  // namespace

LogBook_ReportModel::LogBook_ReportModel() = default;

LogBook_ReportModel::~LogBook_ReportModel() = default;

void LogBook_ReportModel::periodChanged() {
  const PageTargets& t = targets();
  // The old figures are freed before the new ones are built, so the two are not held at once.
  m_ptrTrnsfrmrData.reset();
  // The threshold is taken as a whole number.
  m_ptrTrnsfrmrData = std::make_unique<CLogBookTrnsFrmrRpt>(periodStart(), periodEnd(), t.low, t.high,
                                                            static_cast<float>(static_cast<int>(t.hypo)));
  m_bWeekly = reportengine::isLegacyMeter();
  m_weeks.clear();
  if (m_bWeekly) {
    m_weeks = LogBookWeeks::gather(*m_ptrTrnsfrmrData, periodStart());
    m_nTablesPerPage = LogBookWeeks::tablesPerPage(m_ptrTrnsfrmrData->GetMaxRows());
  } else {
    m_nTablesPerPage = kDayTablesPerPage;
  }
}

PagePlan LogBook_ReportModel::makePlan() {
  PagePlan plan;
  plan.items.push_back({reportpage::text(1157), 0});
  const int tables = m_bWeekly ? static_cast<int>(m_weeks.size()) : m_ptrTrnsfrmrData->GetTotalDaysWithData();
  // Rounded up, and at least one page: 7 tables at 3 a page make 3 pages, and a period without
  // tables still gets one.
  const int pages = std::max(1, (tables + m_nTablesPerPage - 1) / m_nTablesPerPage);
  const CReportTable& rows = m_ptrTrnsfrmrData->m_ppdDayRows;
  const auto dayDate = [&](int day) {
    const int d = 1 + CLogBookTrnsFrmrRpt::kDayBlockRows * day;
    return CMRXDate(static_cast<int>(rows.at(d, 0)), static_cast<int>(rows.at(d, 1)), static_cast<int>(rows.at(d, 2)));
  };
  for (int p = 0; p < pages; ++p) {
    const PageTables shown = pageTables(p);
    // A page without tables keeps the whole period as its dates.
    PagePlan::Page page{0, periodStart(), periodEnd()};
    if (shown.count > 0 && m_bWeekly) {
      page.firstDay = m_weeks[shown.first].start;
      page.lastDay = m_weeks[shown.first + shown.count - 1].last;
    } else if (shown.count > 0) {
      page.firstDay = dayDate(shown.first);
      page.lastDay = dayDate(shown.first + shown.count - 1);
    }
    plan.pages.push_back(page);
  }
  return plan;
}

LogBook_ReportModel::PageTables LogBook_ReportModel::pageTables(int page) const {
  if (!m_ptrTrnsfrmrData || page < 0) return {};
  const int tables = m_bWeekly ? static_cast<int>(m_weeks.size()) : m_ptrTrnsfrmrData->GetTotalDaysWithData();
  const int first = page * m_nTablesPerPage;
  // With 7 tables at 3 a page, page 2 starts at 6 and holds 1; page 3 would start at 9, and 7 - 9
  // is raised to 0.
  return {first, std::clamp(tables - first, 0, m_nTablesPerPage)};
}

// The logbook's side panel stands where the modal day's does.
SidePanelLayout LogBook_ReportModel::sidePanelLayout() { return ModalDay_ReportModel::sidePanelLayout(); }

void LogBook_ReportModel::drawTitle(cairo_t* cr, const PageRequest& request) {
  const bool pdf = request.isPdf();
  titleObj.setViewRect(0, 0, request.width, kReportPageHeight);
  // The title gets the addresses of dbx and dby, not their values, so rendering it can move the
  // position drawContent goes on from.
  titleObj.setx(&dbx);
  titleObj.sety(&dby);
  titleObj.setbw(request.blackAndWhite);
  titleObj.sPDF(pdf);
  titleObj.setdbSizeOne(pdf ? 20 : 30);
  titleObj.setdbSizeTwo(pdf ? 12 : 14);
  titleObj.setTitleData(Snapshot_Info(reportpage::text(1157), periodLine(periodStart(), periodEnd())));
  titleObj.render(cr);
}

void LogBook_ReportModel::drawContent(cairo_t* cr, const PageRequest& request) {
  const bool pdf = request.isPdf();
  const double titleScale = pdf ? kPdfTitleScale : kScreenTitleScale;
  const double tableScale = pdf ? kPdfTableScale : kScreenTableScale;
  dbx = pdf ? 90 : 0.5;
  dby = pdf ? 20 : 10;
  cairo_save(cr);
  cairo_scale(cr, titleScale, titleScale);
  drawTitle(cr, request);
  // cairo_scale multiplies the scale already set: on a PDF page 0.85 * (0.75 / 0.85) leaves 0.75
  // for the tables.
  cairo_scale(cr, tableScale / titleScale, tableScale / titleScale);
  dbx += 10;
  dby += 10;

  LogBookFrame frame;
  frame.x = dbx;
  frame.y = dby;
  frame.width = request.width;
  frame.rectHeight = kReportPageHeight;
  frame.pdf = pdf;
  frame.blackAndWhite = request.blackAndWhite;
  frame.low = targets().low;
  frame.high = targets().high;
  const PageTables shown = pageTables(request.page);
  if (m_bWeekly) {
    std::vector<const LogBookWeek*> weeks;
    // These point into m_weeks and are good only until periodChanged fills it anew.
    for (int w = shown.first; w < shown.first + shown.count; ++w) weeks.push_back(&m_weeks[w]);
    m_weekTables.render(cr, frame, weeks);
  } else {
    m_dayTables.render(cr, frame, m_ptrTrnsfrmrData.get(), shown.first, shown.count);
  }
  if (pdf) drawBanner(cr, request.blackAndWhite, request.width - 80, -20);
  cairo_restore(cr);
  // Drawn after the restore, so that the tables' scale does not apply to the panel.
  if (pdf) drawSidePanel(request, sidePanelLayout());
}
