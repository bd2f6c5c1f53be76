#pragma once
// The glucose graphs of the reports: a graph area whose background is the glucose target band
// (above, inside and below the target, drawn as a three-segment bar), vertical dividers and axis
// labels by divider type, single readings as dots and a path of averages with ringed points.
// Divider types: 3001 the snapshot's 90-day trend (three 30-day periods), 3002 the modal day's
// 24 hours (twelve two-hour columns and a value scale), 3003 the meal-event graphs (band and
// points only); other values draw band, path and rings only.
//
// Every reading given is plotted. A graph whose ranges cannot be mapped (an empty y range, a y
// maximum of 0 or less, an empty x range) is not drawn at all: fnDrawLnGrph() answers
// kInvalidRange, and the rest of the page is unharmed.
#include <vector>

#include "BarComponent.h"
#include "CairoHandles.h"

class LineGraphComponent : public BarComponent {
 public:
  static constexpr int kTooFewBands = 3;
  static constexpr int kInvalidRange = 4;

  LineGraphComponent();

  // Frame flag, shadow side code, band count (3), border width, band gap, the three band
  // records (above, inside, below the target) and the divider type.
  void fnSetGrphPrmtrs(bool frame, int shadowSides, int count, double borderWidth, double gap, BarParams* bands,
                       int dividerType);
  void fnSetRangeforLineGraph(double yMin, double yMax, double xMin, double xMax, double targetMin,
                              double targetMax);
  // Single readings (dots); the arrays are read when drawing.
  void fnSetReadings(const double* x, const double* y, int count);
  void fnSetReadingsProperties(double r, double g, double b, double radius);
  // The averages path; a y of 0 or less marks a period without an average.
  void fnSetPathData(const double* x, const double* y, int count);
  void fnSetPathProperties(double r, double g, double b, double width, double circleR, double circleG,
                           double circleB, double circleRadius);
  void fnSetDayDividerClr(double r, double g, double b);
  void fnSetMonthDividerClr(double r, double g, double b);
  // Ignored unless above 0.
  void fnSetDividerLineWidth(double width);
  void fnSetPDF(bool on) { mbPDF = on; }

  // 0 when drawn, kTooFewBands or kInvalidRange when nothing was drawn.
  int fnDrawLnGrph(cairo_t* cr);

 private:
  struct Point {
    double x, y;
  };
  Point mapped(double x, double y) const;
  // Heights of the zone above the target and of the target range, in whole points.
  struct BandHeights {
    double above, inside;
  };
  BandHeights bandHeights() const;
  // Band shares and gradients; the patterns live until the draw ends.
  void prepareBands(BarParams* bands, const BandHeights& heights, std::vector<CairoPatternPtr>& patterns) const;
  void drawTrendDividers(cairo_t* cr, const BandHeights& heights) const;
  void drawDayDividers(cairo_t* cr) const;
  void drawReadings(cairo_t* cr) const;
  void drawAveragesPath(cairo_t* cr) const;

  const double* m_pdbReadingsX = nullptr;
  const double* m_pdbReadingsY = nullptr;
  int m_nReadingsCount = 0;
  double m_dbArrReadingClr[3] = {0.2, 0.2, 0.2};
  double m_dbDayDividerClr[3] = {0.6, 0.6, 0.6};
  double m_dbMonthDividerClr[3] = {1, 1, 1};
  double m_dbRedingRadius = 4.0;
  const double* m_pdbReadingsXAvg = nullptr;
  const double* m_pdbReadingsYAvg = nullptr;
  int m_nDividerType = 0;
  int m_nAvgsCount = 0;
  double m_dbGraphYMin = 0, m_dbGraphYMax = 0;
  double m_dbGraphXMin = 0, m_dbGraphXMax = 0;
  double m_dbTrgtRngMin = 0, m_dbTrgtRngMax = 0;
  double m_dbArrPathClr[3] = {0, 0, 0};
  double m_dbPathWidth = 0;
  double m_dbArrCircleClr[3] = {0, 0, 0};
  double m_dbCircleRadius = 4.5;
  double m_dDividerLineWidth = 1.0;
  bool mbPDF = false;
};
