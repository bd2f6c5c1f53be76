#pragma once
// The legend under the modal day page: what the graph's zones and symbols stand for. A heading,
// then three coloured squares (the target band with the target range, above and below it) and
// three symbols (the two-hour average, a reading, a reading above the graph's scale).
#include <cairo.h>

class LegendView {
 public:
  void setXCordinateValue(double x) { m_dbXValue = x; }
  void setYCordinateValue(double y) { m_dbYValue = y; }
  void getYCordinateValue(double* y) const { *y = m_dbYValue; }
  void setModalDayStGluTgtMin(float target) { m_nGlucTgtRangMin = target; }
  void setModalDayStGluTgtMax(float target) { m_nGlucTgtRangMax = target; }
  void setBlackAndWhiteFlag(bool on) { m_bBWflag = on; }
  void setbPDFFlag(bool on) { m_bPDF = on; }

  void render(cairo_t* cr);

 private:
  double m_dbXValue = 0, m_dbYValue = 0;
  float m_nGlucTgtRangMin = 0, m_nGlucTgtRangMax = 0;
  bool m_bPDF = false, m_bBWflag = false;
};
