/*
 * Builds a rounded rectangle as a cairo path and fills a path with a two-colour gradient. The two
 * meet only in the context's current path: one appends to it, the other measures, fills and
 * consumes it.
 */
#include "BezierPathAdditions.h"

#include <algorithm>

namespace BezierPathAdditions {

void bezierPathWithRoundedRect(cairo_t* cr, const kit::Rect& r, double xr, double yr, bool bottomLeft,
                               bool bottomRight, bool topLeft, bool topRight) {
  // A rectangle 20 wide with an x radius of 15 gets 10, so the inner rectangle shrinks to width 0
  // at worst and never turns inside out.
  xr = std::min(xr, r.width / 2);
  yr = std::min(yr, r.height / 2);
  const kit::Rect in = r.insetBy(xr, yr);
  const double k = 0.5522848;  // cubic approximation of a quarter ellipse
  cairo_new_sub_path(cr);
  cairo_move_to(cr, in.x, r.y);
  if (bottomRight) {
    cairo_line_to(cr, in.maxX(), r.y);
    cairo_curve_to(cr, in.maxX() + k * xr, r.y, r.maxX(), in.y - k * yr, r.maxX(), in.y);
  } else {
    cairo_line_to(cr, r.maxX(), r.y);
  }
  if (topRight) {
    cairo_line_to(cr, r.maxX(), in.maxY());
    cairo_curve_to(cr, r.maxX(), in.maxY() + k * yr, in.maxX() + k * xr, r.maxY(), in.maxX(), r.maxY());
  } else {
    cairo_line_to(cr, r.maxX(), r.maxY());
  }
  if (topLeft) {
    cairo_line_to(cr, in.x, r.maxY());
    cairo_curve_to(cr, in.x - k * xr, r.maxY(), r.x, in.maxY() + k * yr, r.x, in.maxY());
  } else {
    cairo_line_to(cr, r.x, r.maxY());
  }
  if (bottomLeft) {
    cairo_line_to(cr, r.x, in.y);
    cairo_curve_to(cr, r.x, in.y - k * yr, in.x - k * xr, r.y, in.x, r.y);
  } else {
    // The path began at in.x, not at this corner; closing it draws the remaining stretch of the
    // lower edge.
    cairo_line_to(cr, r.x, r.y);
  }
  cairo_close_path(cr);
}

void fillGradientFrom(cairo_t* cr, const kit::Color& from, const kit::Color& to, double /*angle*/) {
  double x0, y0, x1, y1;
  // The bounds must be read before the fill, which clears the path.
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(gradient, 0, from.red, from.green, from.blue, from.alpha);
  cairo_pattern_add_color_stop_rgba(gradient, 1, to.red, to.green, to.blue, to.alpha);
  cairo_save(cr);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(gradient);
}

}  // namespace BezierPathAdditions
