// The zoom buttons of the My Picture crop window: a grey round button with a minus or a plus.
#include <algorithm>
#include <cmath>

#include "Picture.h"

namespace {

void drawZoomButton(cairo_t* cr, int w, int h, bool plus) {
  const double r = std::min(w, h) / 2.0 - 1;
  cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.2);
  cairo_move_to(cr, w * 0.27, h / 2.0);
  cairo_line_to(cr, w * 0.73, h / 2.0);
  if (plus) {
    cairo_move_to(cr, w / 2.0, h * 0.27);
    cairo_line_to(cr, w / 2.0, h * 0.73);
  }
  cairo_stroke(cr);
}

}  // namespace

VANTREL_PICTURE("Minus.png", 20, 20, [](cairo_t* cr, int w, int h) { drawZoomButton(cr, w, h, false); });
VANTREL_PICTURE("Plus.png", 20, 20, [](cairo_t* cr, int w, int h) { drawZoomButton(cr, w, h, true); });
