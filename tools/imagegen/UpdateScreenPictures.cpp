// Picture of the update-available screen: a blue disc with a white arrow pointing down into a
// tray, the usual sign for "download and install".
#include <cmath>

#include "Picture.h"

VANTREL_PICTURE("Update.png", 70, 70, [](cairo_t* cr, int w, int h) {
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 2;
  cairo_pattern_t* disc = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r / 6, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(disc, 0, 0.45, 0.74, 0.93);
  cairo_pattern_add_color_stop_rgb(disc, 1, 0.0, 0.44, 0.74);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source(cr, disc);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(disc);
  cairo_set_source_rgb(cr, 0.0, 0.30, 0.55);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);

  // The arrow: a shaft and a head, pointing down.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, cx - 5, cy - r * 0.62, 10, r * 0.62);
  cairo_fill(cr);
  cairo_move_to(cr, cx - 15, cy - 2);
  cairo_line_to(cr, cx + 15, cy - 2);
  cairo_line_to(cr, cx, cy + 16);
  cairo_close_path(cr);
  cairo_fill(cr);
  // The tray under it.
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, cx - 18, cy + 12);
  cairo_line_to(cr, cx - 18, cy + 22);
  cairo_line_to(cr, cx + 18, cy + 22);
  cairo_line_to(cr, cx + 18, cy + 12);
  cairo_stroke(cr);
});
