#pragma once
// One row of up to three texts (a caption, a value and a unit or remark) at fixed offsets, with
// numbers right-aligned in a field as wide as "000.0", an optional highlight colour and an
// optional thin rule under the row. Texts are measured in the font they are drawn in.
#include <cairo.h>

#include <string>

#include "Snapshot_Info.h"

class textRenderer {
 public:
  // The section's rectangle; its width sets the rule's length (0.3 of it).
  void setViewRect(double x, double y, double width, double height);

  // Draws label, value and unit of `texts` at (x, y), (x + valueShift, y) and (x + unitShift, y):
  // label and value in `labelSize`, the unit in `unitSize` unless it is a number. With
  // `noRule` false a rule follows under the row; `highlight` draws in the heading colour.
  bool fnRenderText(cairo_t* cr, double x, double y, double labelSize, double unitSize, double valueShift,
                    double unitShift, const Snapshot_Info& texts, bool noRule, bool highlight) const;

  // A number text (digits, "." and ",", or empty) or one that begins with "-" or "_".
  static bool isAlignedText(const std::string& text);
  // Moves the current point so that `text` ends where "000.0" started at x would end, less 5
  // (when the text is the narrower).
  static void fnalignCenter(cairo_t* cr, const std::string& text, double x, double y);

 private:
  double contentViewRect[4] = {};
};
