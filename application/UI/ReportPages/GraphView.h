#pragma once
// The modal day graph: every glucose reading of the period placed at its time of day over one
// 24-hour day, on the zones above, inside and below the target range, with the path of the
// two-hour averages. Drawn by a line graph component from the modal day figures.
#include <cairo.h>

#include <vector>

#include "LineGraphComponent.h"

class CModalDayTrnsFrmrRpt;

class GraphView {
 public:
  void setXCordinateValue(double x) { m_dbXValue = x; }
  void setYCordinateValue(double y) { m_dbYValue = y; }
  void getYCordinateValue(double* y) const { *y = m_dbYValue; }
  void setdbWidthValue(double width) { dbWidth = width; }
  void setHeightValue(double height) { dbHeight = height; }
  void getdbWidthValue(double* width) const { *width = dbWidth; }
  void getHeightValue(double* height) const { *height = dbHeight; }
  void setModalDayStGluTgtMin(float target) { m_nGlucTgtRangMin = target; }
  void setModalDayStGluTgtMax(float target) { m_nGlucTgtRangMax = target; }
  void setModalDayGraphObject(const CModalDayTrnsFrmrRpt* figures) { m_ptrModalDayGrpObj = figures; }
  void setBlackAndWhiteFlag(bool on) { m_bBWflg = on; }
  void setbPDFFlag(bool on) { m_bPDF = on; }

  // Where the graph goes for the view's position and size: its left edge as given to the
  // component, its top, width and height.
  struct Frame {
    double left, top, width, height;
  };
  Frame frame() const;
  // The readings as plotted: x in hours of the day, y in the meter's unit; every reading of
  // every two-hour bucket.
  static void collectReadings(const CModalDayTrnsFrmrRpt& figures, std::vector<double>& x, std::vector<double>& y);

  // Draws the graph 15 below the running y and moves the y 2 below the graph.
  void render(cairo_t* cr);

 private:
  LineGraphComponent oLineGraph;
  float m_nGlucTgtRangMin = 0, m_nGlucTgtRangMax = 0;
  double m_dbXValue = 0, m_dbYValue = 0;
  double dbWidth = 0, dbHeight = 0;
  bool m_bPDF = false, m_bBWflg = false;
  const CModalDayTrnsFrmrRpt* m_ptrModalDayGrpObj = nullptr;
};
