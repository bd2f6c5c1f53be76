#pragma once
// The historical-trends section of the snapshot page: a grey panel with a title, a small graph
// of the mean glucose of six 15-day periods over the last 90 days, a legend, and a table that
// sets the figures of the last 30 days against those of the last 90 days. The periods are
// counted back from today, not from the report period.
#include <string>

#include "LineGraphComponent.h"
#include "ReportSection.h"
#include "textRenderer.h"

class CSnapshotTransformer;

class LineGraph : public ReportSection {
 public:
  void setSnapHistTrndsObj(const CSnapshotTransformer* transformer) { m_ptrSnapHistoricalTrndObj = transformer; }
  void setSnapStGluTgtMin(float value) { m_nGlucTgtRangMin = value; }
  void setSnapStGluTgtMax(float value) { m_nGlucTgtRangMax = value; }

  void render(cairo_t* cr) override;

 private:
  double cell(int row, int column) const;
  // "Historical Trends (last 90 days)": the panel's title, and its table's name.
  std::string title() const;
  void drawGraph(cairo_t* cr, double x0, double y0);
  void drawTable(cairo_t* cr, double x0);

  const CSnapshotTransformer* m_ptrSnapHistoricalTrndObj = nullptr;
  float m_nGlucTgtRangMin = 0;
  float m_nGlucTgtRangMax = 0;
  LineGraphComponent lineObj;
  textRenderer textRender;
};
