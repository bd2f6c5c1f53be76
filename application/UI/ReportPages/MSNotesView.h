#pragma once
// The notes block of the meter settings page, right of the table: a "Notes" heading over blank
// ruled lines for handwritten notes, down to the table's bottom.
#include <cairo.h>

class MSNotesView {
 public:
  void setM_dbStartX(double x) { m_dbStartX = x; }
  void setM_dbStartY(double y) { m_dbStartY = y; }
  void setM_dbWidth(double width) { m_dbWidth = width; }
  // The lowest y of the ruled lines.
  void setM_dbHeight(double height) { m_dbHeight = height; }
  void setM_bPdf(bool on) { m_bPdf = on; }
  void setbw(bool on) { m_bBWFlag = on; }
  double startX() const { return m_dbStartX; }
  double startY() const { return m_dbStartY; }

  // Draws the block (on screen 10 points left of its start x) and moves the start y below it.
  void render(cairo_t* cr);

 private:
  double m_dbStartX = 0, m_dbStartY = 0;
  double m_dbWidth = 0, m_dbHeight = 0;
  bool m_bBWFlag = false, m_bPdf = false;
};
