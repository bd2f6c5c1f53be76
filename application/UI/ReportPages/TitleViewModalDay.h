#pragma once
// The two-line title of the modal day page: the report's name and the period line, drawn from
// a given origin, which it then moves below itself. The texts are kept whole: a long period
// line (a long day word, a language with long month names) is drawn complete.
#include <cairo.h>

#include <string>

class TitleViewModalDay {
 public:
  void setXCordinateValue(double x) { m_dbXValue = x; }
  void setYCordinateValue(double y) { m_dbYValue = y; }
  void getYCordinateValue(double* y) const { *y = m_dbYValue; }
  void setBlackAndWhite(bool on) { m_bBWFlag = on; }
  void setBPDF(bool on) { m_bPDF = on; }
  void fnSetTitleNDate(std::string title, std::string periodLine);

  // Title at y + size one (21 in PDF, 30 on screen), the period line 8 + size two (12 or 14)
  // below it; the running y ends 12 below the period line.
  void render(cairo_t* cr);

 private:
  std::string m_strStTitle;
  std::string m_strStDate;
  double m_dbXValue = 0;
  double m_dbYValue = 0;
  bool m_bBWFlag = false;
  bool m_bPDF = false;
};
