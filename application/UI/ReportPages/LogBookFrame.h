#pragma once
// What the logbook's table drawings share: the running position after the title, the page
// width the tables are laid out in, the output and the targets, and the working widths of
// the page (the hour grid and its label column together take 85 % of the width).
#include <cairo.h>

#include <string>

class BaseTable;

struct LogBookFrame {
  double x = 0, y = 0;     // the running position after the title
  double width = 0;        // the page width the tables are laid out in
  double rectHeight = 0;   // the drawing rectangle's height
  bool pdf = false, blackAndWhite = false;
  float low = 0, high = 0;  // the glucose targets, in the meter's unit

  double T() const { return 0.85 * width; }  // grid and left label column
  double M() const { return width - T(); }   // the left label column
  double hour() const { return (T() - M()) / 24; }

  // "Target range (low - high unit)", cut to at most 127 bytes at a character boundary.
  std::string targetLine() const;
  // The target line in the legend's grey and face at (x, y); its width.
  double drawTargetLine(cairo_t* cr, double x, double y) const;

  // A figure of the logbook's tables: a number above 0 (a cell may also hold no number at all).
  static bool hasValue(double value);
  // "12a", "1a" ... "11p", "12a": the label of hour `h` (0-24) of the hour scales.
  static std::string hourLabel(int h);
  // The table-wide text placement of the grid for the next sub-table.
  static void placeTexts(BaseTable& table, bool alignment, bool centred, bool left, bool alternateRows);
};
