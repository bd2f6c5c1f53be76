#pragma once
// The page model of the daily statistics report: the report's days, each on pages of its own
// (a legacy meter: two days a page). Every page's title names its day and the report's own date
// range. The first page of a day shows the title, the day's glucose graph and row strip and its
// first table of time points; each further page up to three more tables; every page ends with
// the legend and, on PDF pages, the side panel and the banner.
//
// The plan: one list item per day with data, "<report name> : m/d/y". A day of n time points
// takes one page when n is 8 or less, else max(2, ceil((n + 22) / 30)) pages: page 1 holds table
// 1, every later page three tables of ten points, and the day's totals follow its last points
// in a table of 8 points or fewer. A legacy meter's page is always the first of its days. The
// viewer's tool bar, its page count and the PDF writer all read this plan, so the count they
// show is the count of pages drawn.
#include <cairo.h>

#include <string>
#include <string_view>

#include "DailyStatGraphView.h"
#include "DailyStatTableView.h"
#include "ReportPageBase.h"
#include "titleView.h"

class DailyStatisticsReportModel : public ReportPageBase {
 public:
  static constexpr size_t kCaptionBytes = 127;

  ReportType reportType() const override { return ReportType::DailyStatistics; }

  // Pages a day of `points` time points takes.
  static int pagesForDay(int points, bool legacy);
  // The first table a page of a day shows (page 1 table 1, page 2 tables 2-4, page 3 tables 5-7).
  static int firstTableOfPage(int pageOfDay);
  // The report list's item for a day: "<report name> : m/d/y".
  static std::string dayItemLabel(const CMRXDate& day);
  // The page of its day (from 1) that planned page `page` shows.
  int pageOfDay(int page) const;
  // True when the plan was made for a legacy meter (two days a page).
  bool legacyPlan() const { return legacy_; }

  // The viewer's range caption for a legacy meter's pages, kept cut to 127 bytes at a character
  // boundary (the title draws its own line from the report's period).
  void setToFromDateString(std::string_view caption);
  const std::string& toFromDateString() const { return m_toFromDateString; }

  // Where the side panel's texts go on a PDF page.
  static SidePanelLayout sidePanelLayout();

 protected:
  void periodChanged() override {}
  PagePlan makePlan() override;
  void drawContent(cairo_t* cr, const PageRequest& request) override;

 private:
  void drawTitle(cairo_t* cr, const PagePlan::Page& page, bool pdf, bool bw);
  void drawSections(cairo_t* cr, const PagePlan::Page& page, int pageNo, bool pdf, bool bw);
  void drawLegend(cairo_t* cr, bool pdf, bool bw) const;
  void drawLegendCarbsAndNotes(cairo_t* cr, bool pdf, bool bw, double insulinTextX, double y2) const;

  titleView titleObj;
  DailyStatGraphView graphObj;
  DailyStatTableView tableObj;
  bool legacy_ = false;
  bool ketones_ = false;
  std::string m_toFromDateString;
  double dbx = 0, dby = 0, dbWidth = 0, dbHeight = 0;
};
