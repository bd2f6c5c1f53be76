#pragma once
// A colour of the report drawing: red, green and blue from 0 to 1, and an opacity.
#include <cairo.h>

struct ReportColor {
  double r = 0, g = 0, b = 0, a = 1;

  static constexpr ReportColor grey(double level, double alpha = 1) { return {level, level, level, alpha}; }
  static constexpr ReportColor black() { return {0, 0, 0, 1}; }
  static constexpr ReportColor white() { return {1, 1, 1, 1}; }

  // The colour as the context's source.
  void apply(cairo_t* cr) const {
    if (a >= 1) {
      cairo_set_source_rgb(cr, r, g, b);
    } else {
      cairo_set_source_rgba(cr, r, g, b, a);
    }
  }
  bool operator==(const ReportColor&) const = default;
};
