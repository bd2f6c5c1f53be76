#pragma once
// What every section of a report page is given before it draws: the page's rectangle, the
// page's running position (which the section reads and moves on), the output flags and the
// report period.
#include <cairo.h>

#include "MRXDate.h"

class ReportSection {
 public:
  virtual ~ReportSection() = default;

  void setViewRect(double x, double y, double width, double height);
  // The page's running x and y; they must outlive the drawing.
  void setx(double* x) { dbx = x; }
  void sety(double* y) { dby = y; }
  void setbw(bool on) { m_bBWFlag = on; }
  void sPDF(bool on) { m_bPdf = on; }
  void setStartDate(const CMRXDate& date) { m_mrxStDate = date; }
  void setEndDate(const CMRXDate& date) { m_mrxEndDate = date; }

  virtual void render(cairo_t* cr) = 0;

 protected:
  double W() const { return contentViewRect[2]; }
  double H() const { return contentViewRect[3]; }
  bool ready() const { return dbx && dby; }

  double contentViewRect[4] = {};
  double* dbx = nullptr;
  double* dby = nullptr;
  bool m_bBWFlag = false;
  bool m_bPdf = false;
  CMRXDate m_mrxStDate;
  CMRXDate m_mrxEndDate;
};
