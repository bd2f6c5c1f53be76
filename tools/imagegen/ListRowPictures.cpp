// Pictures of the editors' list rows: the up and down arrows that move a row (grey when the row
// cannot move that way) and the cross that deletes it.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Picture.h"

namespace {

// A round button with a triangle pointing up or down.
void drawStepper(cairo_t* cr, int w, int h, bool up, bool active) {
  const double r = std::min(w, h) / 2.0 - 1.5;
  cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, h);
  if (active) {
    cairo_pattern_add_color_stop_rgb(face, 0, 0.35, 0.62, 0.85);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.10, 0.40, 0.68);
  } else {
    cairo_pattern_add_color_stop_rgb(face, 0, 0.90, 0.90, 0.90);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.78, 0.78, 0.78);
  }
  cairo_set_source(cr, face);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(face);
  cairo_set_source_rgb(cr, active ? 0.08 : 0.6, active ? 0.3 : 0.6, active ? 0.55 : 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const double cx = w / 2.0, cy = h / 2.0, s = r * 0.55, dir = up ? -1 : 1;
  cairo_move_to(cr, cx - s, cy - dir * s * 0.5);
  cairo_line_to(cr, cx + s, cy - dir * s * 0.5);
  cairo_line_to(cr, cx, cy + dir * s * 0.7);
  cairo_close_path(cr);
  if (active) {
    cairo_set_source_rgb(cr, 1, 1, 1);
  } else {
    cairo_set_source_rgb(cr, 0.65, 0.65, 0.65);
  }
  cairo_fill(cr);
}

}  // namespace

VANTREL_PICTURE("Btn_Stepper_Up_Active.png", 30, 30, [](cairo_t* cr, int w, int h) { drawStepper(cr, w, h, true, true); });
VANTREL_PICTURE("Btn_Stepper_Up_Disabled.png", 30, 30, [](cairo_t* cr, int w, int h) { drawStepper(cr, w, h, true, false); });
VANTREL_PICTURE("Btn_Stepper_Down_Active.png", 30, 30, [](cairo_t* cr, int w, int h) { drawStepper(cr, w, h, false, true); });
VANTREL_PICTURE("Btn_Stepper_Down_Disabled.png", 30, 30,
                [](cairo_t* cr, int w, int h) { drawStepper(cr, w, h, false, false); });

// A red disc with a white diagonal cross.
VANTREL_PICTURE("Cross_Icon.png", 24, 24, [](cairo_t* cr, int w, int h) {
  cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 1.5, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.80, 0.16, 0.14);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double a = w * 0.32, b = w * 0.68;
  cairo_move_to(cr, a, a);
  cairo_line_to(cr, b, b);
  cairo_move_to(cr, b, a);
  cairo_line_to(cr, a, b);
  cairo_stroke(cr);
});
