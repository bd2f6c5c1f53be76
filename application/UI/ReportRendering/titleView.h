#pragma once
// The two-line title block at the top of a report page: the report's name and a second line
// (the period), drawn at the page's running position, which it then moves below itself.
#include <cairo.h>

#include "Snapshot_Info.h"

class titleView {
 public:
  void setViewRect(double x, double y, double width, double height);
  // The caller's running x and y; they must outlive the drawing.
  void setx(double* x) { dbXcordinate = x; }
  void sety(double* y) { dbYcordinate = y; }
  void setbw(bool on) { m_bBWFlag = on; }
  void sPDF(bool on) { m_bPdf = on; }
  void setdbSizeOne(double size) { dbSizeOne = size; }
  void setdbSizeTwo(double size) { dbSizeTwo = size; }
  // Lines 1 and 2 are drawn; the third text is not kept.
  void setTitleData(const Snapshot_Info& data);
  void getYCordinateValue(double* y) const;

  // Draws both lines and advances the running y by size one + 8 + size two + 20 (5 more on
  // screen).
  void render(cairo_t* cr);

 private:
  double contentViewRect[4] = {};
  double* dbXcordinate = nullptr;
  double* dbYcordinate = nullptr;
  double dbSizeOne = 0;
  double dbSizeTwo = 0;
  bool m_bBWFlag = false;
  bool m_bPdf = false;
  Snapshot_Info titleData;
};
