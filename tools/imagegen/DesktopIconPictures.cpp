// The application's icon for the desktop, at each size of the hicolor icon theme: a blue
// rounded square with a white drop of blood over a small glucose curve.
#include <cairo.h>

#include <cmath>

#include "Picture.h"

namespace {

void drawDesktopIcon(cairo_t* cr, int w, int h) {
  const double s = w / 256.0;
  const double inset = 8 * s;
  const double r = 48 * s;
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - inset - r, inset + r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - inset - r, h - inset - r, r, 0, M_PI / 2);
  cairo_arc(cr, inset + r, h - inset - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, inset + r, inset + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* blue = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(blue, 0, 0.16, 0.62, 0.88);
  cairo_pattern_add_color_stop_rgb(blue, 1, 0.0, 0.37, 0.63);
  cairo_set_source(cr, blue);
  cairo_fill(cr);
  cairo_pattern_destroy(blue);

  // The drop: a circle below, its point at the top.
  const double cx = 128 * s, cy = 150 * s, dr = 62 * s;
  cairo_move_to(cr, cx, 34 * s);
  cairo_curve_to(cr, cx + 20 * s, 78 * s, cx + dr, 110 * s, cx + dr, cy);
  cairo_arc(cr, cx, cy, dr, 0, M_PI);
  cairo_curve_to(cr, cx - dr, 110 * s, cx - 20 * s, 78 * s, cx, 34 * s);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  // The curve inside the drop, drawn only where it stays readable.
  if (w < 32) return;
  cairo_move_to(cr, 84 * s, 168 * s);
  cairo_line_to(cr, 108 * s, 140 * s);
  cairo_line_to(cr, 128 * s, 176 * s);
  cairo_line_to(cr, 148 * s, 128 * s);
  cairo_line_to(cr, 172 * s, 156 * s);
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.15);
  cairo_set_line_width(cr, std::max(1.5, 12 * s));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

}  // namespace

VANTREL_PICTURE("DesktopIcon-16.png", 16, 16, drawDesktopIcon);
VANTREL_PICTURE("DesktopIcon-24.png", 24, 24, drawDesktopIcon);
VANTREL_PICTURE("DesktopIcon-32.png", 32, 32, drawDesktopIcon);
VANTREL_PICTURE("DesktopIcon-48.png", 48, 48, drawDesktopIcon);
VANTREL_PICTURE("DesktopIcon-64.png", 64, 64, drawDesktopIcon);
VANTREL_PICTURE("DesktopIcon-128.png", 128, 128, drawDesktopIcon);
VANTREL_PICTURE("DesktopIcon-256.png", 256, 256, drawDesktopIcon);
