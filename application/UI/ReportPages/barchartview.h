#pragma once
// The glucose section of the snapshot page: a title band, a stacked bar of the shares of
// readings above, inside and below the target range, a pair of centred bars that set half the
// mean against the standard deviation, nine statistics rows and a footer with the target range
// and the hypo threshold. It draws at the page's running position and leaves y below itself.
#include <string>
#include <vector>

#include "BarComponent.h"
#include "ReportSection.h"
#include "textRenderer.h"

class CSnapshotTransformer;

class barchartview : public ReportSection {
 public:
  void setSnapGluTransObject(const CSnapshotTransformer* transformer) { m_ptrSnapshtTransObj = transformer; }
  void setSnapStGluTgtMin(float value) { m_nGlucTgtRangMin = value; }
  void setSnapStGluTgtMax(float value) { m_nGlucTgtRangMax = value; }
  void setM_fHyoThreshold(float value) { m_fHyoThreshold = value; }

  void render(cairo_t* cr) override;

  // Ketone results of the UI device data in the period (a ketone value, or the marker of a
  // ketone test without one), control-solution tests left out.
  int ketoneCount() const;

 private:
  double cell(int column) const;
  void drawHeading(cairo_t* cr, double x0, double y0);
  void drawTargetBar(cairo_t* cr, double x0, double y0, double barWidth, double barHeight);
  void drawSpreadBars(cairo_t* cr, double x0, double y0, double barHeight);
  struct PlacedText {
    double x, y, size;
    std::string text;
  };
  double clearOfDeviation(cairo_t* cr, double headingX, double headingY, const std::vector<PlacedText>& others) const;
  void drawStatistics(cairo_t* cr, double x0);
  void drawFooter(cairo_t* cr, double x0, double y);
  void row(cairo_t* cr, double x, const std::string& label, const std::string& value, const std::string& unit,
           bool rule);

  float m_nGlucTgtRangMin = 0;
  float m_nGlucTgtRangMax = 0;
  float m_fHyoThreshold = 0;
  const CSnapshotTransformer* m_ptrSnapshtTransObj = nullptr;
  BarComponent bc;
  textRenderer textRender;
};
