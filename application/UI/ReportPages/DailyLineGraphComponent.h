#pragma once
// The day graph of the daily statistics report. As graph 1 it draws the day's glucose: a framed
// plot over 24 hours with three glucose bands (above, inside and below the target range), the
// target limits as ticks with their values, the axis title and unit, two-hour dividers, and the
// glucose line with a dot per reading and a high mark for a reading above the scale. As graph 2
// (run by its subclass DialyStatsComponent) it draws the frame of the strip under the glucose
// graph: the carbohydrate, insulin and notes rows with their captions, or a legacy meter's ketone
// strip, and keeps the y of the row lines for the subclass.
//
// A graph whose ranges cannot be mapped (an empty or negative y range, a y maximum of 0 or less,
// an empty x range) is not drawn: fnDrawLnGrph() answers kInvalidRange and the page goes on.
#include <cairo.h>

#include <array>

#include "BarComponent.h"
#include "CairoHandles.h"
#include "DailyStatDay.h"

class DailyLineGraphComponent : public BarComponent {
 public:
  static constexpr int kInvalidRange = 4;
  static constexpr int kGlucoseGraph = 1;
  static constexpr int kRowStrip = 2;

  DailyLineGraphComponent();

  // Frame flag, side without shade, band count (the last `count` of the three records are
  // drawn), border width, gap between bands, the three band records (above, inside and below
  // the target; the caller owns them), divider type and graph number.
  int fnSetGrphPrmtrs(bool frame, int shadowSides, int count, double borderWidth, double gap, BarParams* bands,
                      int dividerType, int graphNumber);
  // The points of the line (graph 1) or of the strip rows: hours of the day and values; at most
  // 150 are read.
  int fnSetPathData(const DailyStatDay::Points* x, const DailyStatDay::Points* y, int count);
  int fnSetRangeforLineGraph(double yMin, double yMax, double xMin, double xMax, double targetMin, double targetMax);
  int fnSetPathProperties(double r, double g, double b, double width, double circleR, double circleG, double circleB,
                          double circleRadius);
  int fnSetReadingsProperties(double r, double g, double b, double radius);
  // The readings whose values decide the high mark (the caller passes the line's own values).
  int fnSetReadings(const DailyStatDay::Points* x, const DailyStatDay::Points* y, int count);
  void fnSetPDFFlag(bool on) { m_bPDFFlag = on; }
  void setIsLegacy(bool on) { m_bIsLegacy = on; }
  // Whether the legacy meter tests ketones (the legacy strip's caption).
  void setSupportsKetones(bool on) { m_bSupportsKetones = on; }
  void setChartYShift(int shift) { m_nChartYShift = shift; }

  int fnDrawLnGrph(cairo_t* cr);

  // The rectangle drawn last (a legacy meter's fixed one) and the row lines of graph 2.
  double left() const { return m_dbLeft; }
  double top() const { return m_dbTop; }
  double width() const { return m_dbWidth; }
  double height() const { return m_dbHeight; }
  double carbsLine() const { return saveCarbsLinePosition; }
  double insulinLine() const { return saveInsulinLinePosition; }
  double notesLine() const { return saveNotesLinePosition; }

 protected:
  // The x of a point's time on the graph.
  double xOf(double hours) const { return m_dbLeft + hours * m_dbWidth / (m_dbGraphXMax - m_dbGraphXMin); }
  // True when the meter's calculator counts carbohydrates (status 2).
  static bool calculatorCountsCarbs();

  const DailyStatDay::Points* m_pdbReadingsX = nullptr;
  const DailyStatDay::Points* m_pdbReadingsY = nullptr;
  int m_nReadingsCount = 0;
  double m_dbArrReadingClr[3] = {0.2, 0.2, 0.2};
  double m_dbRedingRadius = 4.0;
  const DailyStatDay::Points* m_pdbReadingsXAvg = nullptr;
  const DailyStatDay::Points* m_pdbReadingsYAvg = nullptr;
  int m_nDividerType = 0;
  int m_nAvgsCount = 0;
  double m_dbGraphYMin = 0, m_dbGraphYMax = 0;
  double m_dbGraphXMin = 0, m_dbGraphXMax = 0;
  double m_dbTrgtRngMin = 0, m_dbTrgtRngMax = 0;
  double m_dbArrPathClr[3] = {0, 0, 0};
  double m_dbPathWidth = 0;
  double m_dbArrCircleClr[3] = {0, 0, 0};
  double m_dbCircleRadius = 4.5;
  double saveCarbsLinePosition = 0;
  double saveInsulinLinePosition = 0;
  double saveNotesLinePosition = 0;
  bool m_bPDFFlag = false;
  int m_nGraphNumber = kGlucoseGraph;
  bool m_bIsLegacy = false;
  bool m_bSupportsKetones = false;
  int m_nChartYShift = 0;

 private:
  struct Targets {
    double a, b, y1;  // rows above the target and of the target range, top of the range
  };
  bool rangesUsable() const;
  void useLegacyRectangle();
  Targets targetRows() const;
  void prepareBands(const Targets& rows);
  void drawFrameLines(cairo_t* cr) const;
  void drawAxisCaption(cairo_t* cr) const;
  void drawTargetTicks(cairo_t* cr, double yTop, double yBot) const;
  void drawRows(cairo_t* cr, double yTop, double yBot);
  void drawRowTitle(cairo_t* cr, double yBot) const;
  void drawHourDividers(cairo_t* cr) const;
  void drawGlucoseLine(cairo_t* cr) const;

  BarParams* m_bands = nullptr;
  int m_nBandCount = 0;
  std::array<CairoPatternPtr, 3> m_patterns;  // the band gradients of the last draw
};
