#pragma once
// The page model of the logbook report: the meter's readings, carbohydrates and insulin doses
// hour by hour, under a two-line title, with a legend at the foot of each page; on PDF pages also
// the side panel and the banner. Meters of the current families get one table per day with data,
// three days to a page; older meter families one table per week, as many weeks to a page as the
// largest week allows.
//
// The pages are planned once for the period: each page knows the days (or weeks) it shows, so
// any page can be drawn at any time, in any order, and the viewer and the PDF writer always
// show the same pages.
#include <memory>
#include <vector>

#include "LegacyLogBookTables.h"
#include "LogBookDayTables.h"
#include "LogBookWeeks.h"
#include "ReportPageBase.h"
#include "titleView.h"

class CLogBookTrnsFrmrRpt;

class LogBook_ReportModel : public ReportPageBase {
 public:
  // Day tables on a page of a meter of the current families.
  static constexpr int kDayTablesPerPage = 3;

  LogBook_ReportModel();
  ~LogBook_ReportModel() override;

  ReportType reportType() const override { return ReportType::LogBook; }
  // The figures the pages show (null before a period was set).
  const CLogBookTrnsFrmrRpt* transformer() const { return m_ptrTrnsfrmrData.get(); }
  // True when the pages show weeks (a meter of an older family), planned when the period was set.
  bool showsWeeks() const { return m_bWeekly; }
  // Tables (days or weeks) a page holds.
  int tablesPerPage() const { return m_nTablesPerPage; }
  // The weeks with data of the period (older meter families).
  const std::vector<LogBookWeek>& weeks() const { return m_weeks; }
  // The first day (index among the days with data) or week of page `page`, and how many it shows.
  struct PageTables {
    int first = 0, count = 0;
  };
  PageTables pageTables(int page) const;

  static SidePanelLayout sidePanelLayout();

 protected:
  void periodChanged() override;
  PagePlan makePlan() override;
  void drawContent(cairo_t* cr, const PageRequest& request) override;

 private:
  void drawTitle(cairo_t* cr, const PageRequest& request);

  std::unique_ptr<CLogBookTrnsFrmrRpt> m_ptrTrnsfrmrData;
  titleView titleObj;
  LogBookDayTables m_dayTables;
  LegacyLogBookTables m_weekTables;
  std::vector<LogBookWeek> m_weeks;
  bool m_bWeekly = false;
  int m_nTablesPerPage = kDayTablesPerPage;
  double dbx = 0, dby = 0;
};
