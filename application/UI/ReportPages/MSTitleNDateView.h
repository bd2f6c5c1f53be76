#pragma once
// The title block of the meter settings page: the report's name and under it the period line,
// drawn from the block's start position, which it leaves below itself for the table.
#include <cairo.h>

#include <string>

class MSTitleNDateView {
 public:
  void setM_strStTitle(const std::string& title) { m_strStTitle = title; }
  void setM_strStDate(const std::string& period) { m_strStDate = period; }
  const std::string& title() const { return m_strStTitle; }
  const std::string& period() const { return m_strStDate; }
  void setM_dbStartX(double x) { m_dbStartX = x; }
  void setM_dbStartY(double y) { m_dbStartY = y; }
  void setM_dbWidth(double width) { m_dbWidth = width; }
  void setM_bPDFFlag(bool on) { m_bPDFFlag = on; }
  void setbw(bool on) { m_bBWFlag = on; }
  double startY() const { return m_dbStartY; }

  // Draws both lines (an empty text draws nothing but takes its place) and moves the start y
  // on by 20 + 20 + 8 + 12 + 52 in PDF, by 20 + 5 + 30 + 8 + 16 + 20 on screen (a title in
  // PDF has its baseline 20 below the start, the period line 20 below that).
  void render(cairo_t* cr);

 private:
  std::string m_strStTitle;
  std::string m_strStDate;
  bool m_bBWFlag = false;
  double m_dbWidth = 0;
  double m_dbStartX = 0;
  double m_dbStartY = 0;
  bool m_bPDFFlag = false;
};
