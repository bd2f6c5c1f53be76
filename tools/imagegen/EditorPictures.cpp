// Pictures of the meter editors: the on/off switch of the insulin logging editor in its two
// positions, and the tick mark of a selected picture tile.
#include <cairo.h>

#include <cmath>

#include "Picture.h"

namespace {

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A pill-shaped track, coloured when on, with a white knob at the side it is switched to.
void drawSwitch(cairo_t* cr, int w, int h, bool on) {
  const double r = h / 2.0 - 1;
  roundedRect(cr, 1, 1, w - 2, h - 2, r);
  cairo_pattern_t* track = cairo_pattern_create_linear(0, 0, 0, h);
  if (on) {
    cairo_pattern_add_color_stop_rgb(track, 0, 0.45, 0.72, 0.12);
    cairo_pattern_add_color_stop_rgb(track, 1, 0.30, 0.55, 0.05);
  } else {
    cairo_pattern_add_color_stop_rgb(track, 0, 0.80, 0.80, 0.80);
    cairo_pattern_add_color_stop_rgb(track, 1, 0.62, 0.62, 0.62);
  }
  cairo_set_source(cr, track);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(track);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const double knobX = on ? w - 1 - r : 1 + r;
  cairo_arc(cr, knobX, h / 2.0, r - 2, 0, 2 * M_PI);
  cairo_pattern_t* knob = cairo_pattern_create_radial(knobX - 3, h / 2.0 - 4, 1, knobX, h / 2.0, r);
  cairo_pattern_add_color_stop_rgb(knob, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(knob, 1, 0.85, 0.85, 0.85);
  cairo_set_source(cr, knob);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(knob);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_stroke(cr);
}

}  // namespace

VANTREL_PICTURE("Btn_Toggle_On.png", 94, 31, [](cairo_t* cr, int w, int h) { drawSwitch(cr, w, h, true); });
VANTREL_PICTURE("Btn_Toggle_Off.png", 94, 31, [](cairo_t* cr, int w, int h) { drawSwitch(cr, w, h, false); });

// A blue disc with a white tick.
VANTREL_PICTURE("psok_Mac.png", 25, 25, [](cairo_t* cr, int w, int h) {
  cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 1, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0, 0.42, 0.686);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_move_to(cr, w * 0.26, h * 0.52);
  cairo_line_to(cr, w * 0.44, h * 0.70);
  cairo_line_to(cr, w * 0.76, h * 0.32);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
});
