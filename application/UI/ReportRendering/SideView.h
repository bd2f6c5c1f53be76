#pragma once
// One turned caption of a report page's side panel. A caption that starts with a known label
// (the page-number text 1844, the application label 1846, the date-printed label 1843 or the
// serial-number label 1262) draws the label part in grey and the values in black; other
// captions (patient name and ID) are all black and 2 points smaller than the size value.
// The context stays turned afterwards: each caption is drawn on a context of its own.
#include <cairo.h>

#include <string>

class SideView {
 public:
  void setTleSideViewXCordinate(double x) { dbSideViewXcord = x; }
  void setTleSideViewYCordinate(double y) { dbSideViewYcord = y; }
  void setTleSideViewAngle(double angle) { dbSideViewAngle = angle; }
  // The size value: the font size of labelled captions (2 less for the others).
  void setTleSideViewWidth(double size) { dbSideViewWidth = size; }
  void setTleSideViewString(const std::string& text) { SideViewhdrString = text; }
  void setBlackAndWhite(bool on) { m_bBWFlag = on; }
  void set1845Flag(bool on) { m_b1845Flag = on; }

  void render(cairo_t* cr) const;

 private:
  // Shows `text` at the current point in the label grey (`label`) or in black.
  void drawTextWithDarkness(cairo_t* cr, bool label, const std::string& text) const;
  void drawPageNumbers(cairo_t* cr, const std::string& text) const;

  double dbSideViewXcord = 0;
  double dbSideViewYcord = 0;
  double dbSideViewAngle = 0;
  double dbSideViewWidth = 0;
  std::string SideViewhdrString;
  bool m_bBWFlag = false;
  bool m_b1845Flag = false;
};
