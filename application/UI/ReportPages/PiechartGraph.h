#pragma once
// The insulin and carbohydrate section of the snapshot page: a title band, a panel with a
// subtitle, a pie of the three insulin shares of the period and up to six rows of daily
// insulin and carbohydrate figures. Left out for meters of the older families.
#include <string>

#include "PieChartComponent.h"
#include "ReportSection.h"
#include "textRenderer.h"

class CSnapshotTransformer;

class PiechartGraph : public ReportSection {
 public:
  void setSnapInslulinCarbsObj(const CSnapshotTransformer* transformer) { m_ptrSnapInsulinCarbsObj = transformer; }

  void render(cairo_t* cr) override;

 private:
  double cell(int column) const;
  void drawHeading(cairo_t* cr, double x0, double y0, bool hidden);
  void drawPie(cairo_t* cr, double x0, double y0, bool noInsulin);
  void drawTable(cairo_t* cr, double x0, bool noInsulin, bool hidden);

  const CSnapshotTransformer* m_ptrSnapInsulinCarbsObj = nullptr;
  PieChartComponent objPie;
  textRenderer textRender;
};
