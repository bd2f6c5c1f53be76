#pragma once
// The page model of the meal-event averages report: for the breakfast (05:00-11:00), lunch
// (11:00-17:00) and dinner (17:00-23:00) windows, side by side, a caption, on the first page a
// graph of the readings around the meal, and a table of the days with their averages on the last
// page; under a two-line title and above a legend, with the side panel and banner on PDF pages.
//
// Pages: a period of up to 14 days with records is one page; otherwise the first page holds 14
// days and every later page 25, the last the rest. The plan lists the days of each page.
#include <memory>

#include "MealEventGraph.h"
#include "MealEventTable.h"
#include "ReportPageBase.h"
#include "titleView.h"

class CMealEventTrnsFrmrRpt;

class MealEventAverages_ReportModel : public ReportPageBase {
 public:
  static constexpr int kWindows = 3;
  static constexpr int kFirstPageDays = 14;
  static constexpr int kPageDays = 25;

  MealEventAverages_ReportModel();
  ~MealEventAverages_ReportModel() override;

  ReportType reportType() const override { return ReportType::MealEventAverages; }

  // Pages of a period with `days` days of records.
  static int pageCount(int days);
  // The figures of window 0, 1 or 2 (null before a period was set).
  const CMealEventTrnsFrmrRpt* transformer(int window) const;
  // Where the side panel's texts go on a PDF page.
  static SidePanelLayout sidePanelLayout();

 protected:
  void periodChanged() override;
  PagePlan makePlan() override;
  void drawContent(cairo_t* cr, const PageRequest& request) override;

 private:
  void drawTitle(cairo_t* cr, const PageRequest& request, double& y);
  void drawCaptions(cairo_t* cr, const PageRequest& request, double y);
  void renderMealEveReport(cairo_t* cr, const PageRequest& request);
  void drawLegend(cairo_t* cr, const PageRequest& request) const;

  std::unique_ptr<CMealEventTrnsFrmrRpt> m_ptrTrnsfrmrData[kWindows];
  titleView titleViewObj;
  MealEventGraph graph_;
  MealEventTable table_;
};
