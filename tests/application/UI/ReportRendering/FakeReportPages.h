#pragma once
// Page models for tests of the report set: each planned page draws one marker line that tells
// which report and page it is and how it was asked for:
//   "R<type> P<plan page from 1> BW<0|1> PR<0|1> D<document page>/<document pages>"
// so a PDF read back (or a screen) shows exactly which page went where.
#include <string>
#include <utility>
#include <vector>

#include "ReportPageModel.h"

namespace vantrel_test {

class FakeReportPage : public ReportPageModel {
 public:
  // `pagesPerItem`: the pages under each list entry (one entry "Name" per report, or one per
  // day "Name : n" when there are several).
  FakeReportPage(ReportType type, std::vector<int> pagesPerItem);

  ReportType reportType() const override { return type_; }
  void setTargets(const PageTargets& targets) override { targets_ = targets; }
  void setPeriod(const CMRXDate& start, const CMRXDate& end) override;
  bool hasPeriod() const override { return hasPeriod_; }
  const PagePlan& pagePlan() const override { return plan_; }
  bool drawPage(const PageRequest& request) override;

  const PageTargets& targets() const { return targets_; }
  // The last page drawn on screen (page -1: none yet) and its document numbering.
  struct ScreenDraw {
    int page = -1;
    int documentPage = 0;
    int documentPages = 0;
  };
  const ScreenDraw& lastScreenDraw() const { return lastScreenDraw_; }
  const CMRXDate& start() const { return start_; }
  const CMRXDate& end() const { return end_; }
  int periodsSet() const { return periodsSet_; }
  // The marker page `page` (from 0) draws for the given request flags.
  static std::string marker(ReportType type, int page, bool blackAndWhite, bool print, int documentPage,
                            int documentPages);

 private:
  ReportType type_;
  std::vector<int> pagesPerItem_;
  PageTargets targets_;
  CMRXDate start_, end_;
  bool hasPeriod_ = false;
  int periodsSet_ = 0;
  PagePlan plan_;
  ScreenDraw lastScreenDraw_;
};

// A report set of fake pages for a table of cases: each report's type and the pages under each
// of its list entries.
struct FakeReportSet {
  const char* name;
  std::vector<std::pair<ReportType, std::vector<int>>> reports;
};
// The report and plan page (from 0) of each document page, in document order.
std::vector<std::pair<ReportType, int>> plannedPages(const FakeReportSet& set);

}  // namespace vantrel_test
