#pragma once
// The page model of the modal day report: one landscape page that lays every glucose reading of
// the period over one 24-hour day (graph and legend) and sums the period up by two-hour buckets
// and by periods of the day (tables); on PDF pages also the side panel and the banner.
#include <memory>

#include "GraphView.h"
#include "LegendView.h"
#include "ReportPageBase.h"
#include "TblView.h"
#include "TitleViewModalDay.h"

class CModalDayTrnsFrmrRpt;

class ModalDay_ReportModel : public ReportPageBase {
 public:
  ModalDay_ReportModel();
  ~ModalDay_ReportModel() override;

  ReportType reportType() const override { return ReportType::ModalDay; }
  // The figures the page shows (null before a period was set).
  const CModalDayTrnsFrmrRpt* transformer() const { return m_ptrTrnsfrmrData.get(); }

  // Where the side panel's texts go on a PDF page.
  static SidePanelLayout sidePanelLayout();
  // The page's drawing scale on PDF pages and the width the sections are laid out in.
  static constexpr double kPdfScale = 0.91;
  static double sectionWidth(const PageRequest& request) { return request.width - (request.isPdf() ? 65 : 50); }

 protected:
  void periodChanged() override;
  PagePlan makePlan() override;
  void drawContent(cairo_t* cr, const PageRequest& request) override;

 private:
  // Title, graph, tables and legend from (dbx, dby); the legend at `legendY`.
  void drawSections(cairo_t* cr, const PageRequest& request, double legendY);

  std::unique_ptr<CModalDayTrnsFrmrRpt> m_ptrTrnsfrmrData;
  TitleViewModalDay m_oTitleNDateView;
  GraphView m_oGraphView;
  TblView TableViewObj;
  LegendView oLegend;
  double dbx = 0, dby = 0, dbWidth = 0, dbHeight = 0;
};
