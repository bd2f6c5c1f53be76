#pragma once
// The graph section of the first page of a day of the daily statistics report: the day's glucose
// graph and, under it, the strip of carbohydrate, insulin and note rows (a legacy meter: its
// ketone strip). A legacy meter's page shows two days, one block under the other, each with its
// date caption. The section draws at the page's running position and moves it down.
#include <cairo.h>

#include "DailyLineGraphComponent.h"
#include "DialyStatsComponent.h"
#include "MRXDate.h"

class DailyStatGraphView {
 public:
  void setDailyStatGluTgtMin(float value) { m_dbGlucTgtRangMin = value; }
  void setDailyStatGluTgtMax(float value) { m_dbGlucTgtRangMax = value; }
  // Start day, month and year, end day, month and year (four-digit years).
  void setDateInterval(int startDay, int startMonth, int startYear, int endDay, int endMonth, int endYear);
  // The page's running x and y; they must outlive render().
  void setXCordinateValue(double* x) { m_dbXValue = x; }
  void setYCordinateValue(double* y) { m_dbYValue = y; }
  void getYCordinateValue(double* y) const;
  void setdbWidthValue(double width) { m_dbWidth = width; }
  void setHeightValue(double height) { m_dbHeight = height; }
  void getdbWidthValue(double* width) const { *width = m_dbWidth; }
  void getHeightValue(double* height) const { *height = m_dbHeight; }
  void setBlackAndWhiteFlag(bool on) { m_bBWFlag = on; }
  void setPDFflag(bool on) { bPDFflag = on; }
  void setIsLegacy(bool on) { m_bIsLegacy = on; }
  void setSupportsKetones(bool on) { m_bSupportsKetones = on; }

  void render(cairo_t* cr);

  // The components as the last render() left them (for tests).
  const DailyLineGraphComponent& glucoseGraph() const { return lineObj; }
  const DialyStatsComponent& strip() const { return dComponent; }

 private:
  struct Block {
    CMRXDate date;
    double shift;  // down the page: 0, or the second day's block
  };
  void renderBlock(cairo_t* cr, const Block& block, const DailyStatDay& day);
  void drawGlucoseGraph(cairo_t* cr, const Block& block, const DailyStatDay& day, double L, double G);
  void drawStrip(cairo_t* cr, const Block& block, const DailyStatDay& day, double L, double S);
  // A legacy meter's ketone readings of the block's day, in slot order (at most 150).
  void drawKetones(cairo_t* cr, const Block& block);

  DailyLineGraphComponent lineObj;
  DialyStatsComponent dComponent;
  int m_nStDay = 0, m_nStMonth = 0, m_nStyear = 0;
  int m_nEndDay = 0, m_nEndMonth = 0, m_nEndyear = 0;
  float m_dbGlucTgtRangMin = 0, m_dbGlucTgtRangMax = 0;
  double* m_dbXValue = nullptr;
  double* m_dbYValue = nullptr;
  double m_dbWidth = 0, m_dbHeight = 0;
  bool bPDFflag = false;
  bool m_bBWFlag = false;
  bool m_bIsLegacy = false;
  bool m_bSupportsKetones = false;
  // The day's values as the components read them while they draw.
  DailyStatDay::Points ketoneTimes_{}, ketoneValues_{};
};
