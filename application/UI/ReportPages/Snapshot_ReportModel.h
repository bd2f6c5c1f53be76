#pragma once
// The page model of the snapshot report: one landscape page that sums the period up under a
// two-line title in four sections: glucose, historical trends, insulin and carbohydrate (not for
// meters of the older families) and the observation notes; on PDF pages also the side panel and
// the banner.
#include <memory>

#include "LineGraph.h"
#include "Notes.h"
#include "PiechartGraph.h"
#include "ReportPageBase.h"
#include "barchartview.h"
#include "titleView.h"

class CSnapshotTransformer;

class Snapshot_ReportModel : public ReportPageBase {
 public:
  Snapshot_ReportModel();
  ~Snapshot_ReportModel() override;

  ReportType reportType() const override { return ReportType::Snapshot; }
  // True once the figures were built (a period was set).
  bool isTransSet() const { return hasPeriod(); }

  // The figures the page shows (null before a period was set).
  const CSnapshotTransformer* transformer() const { return transformer_.get(); }
  const Notes& notes() const { return notesObj; }

  // Where the side panel's texts go on a PDF page.
  static SidePanelLayout sidePanelLayout();

 protected:
  void periodChanged() override;
  PagePlan makePlan() override;
  void drawContent(cairo_t* cr, const PageRequest& request) override;

 private:
  // The title and the sections, from the running position set by the caller; W x H is the page
  // rectangle and `top` the height of the drawing area when the page began.
  void drawCharts(cairo_t* cr, const PageRequest& request, double W, double H, double top);
  void prepare(ReportSection& section, double W, double H, bool pdf, bool blackAndWhite);

  // The three sections read the same figures, so one set of them serves all three.
  std::unique_ptr<CSnapshotTransformer> transformer_;
  titleView titleObj;
  barchartview barobj;
  LineGraph lineobj;
  PiechartGraph pieobj;
  Notes notesObj;
  double dbx = 0, dby = 0;
};
