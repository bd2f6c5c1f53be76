// Pictures of the report viewer's tool bar: the close button's cross.
#include <algorithm>
#include <cmath>

#include "Picture.h"

namespace {

// A white cross on a dark grey rounded square, as wide and high as the button.
void drawCloseButton(cairo_t* cr, int w, int h) {
  const double r = 5;
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.44, 0.44, 0.44);
  cairo_fill(cr);
  const double inset = std::min(w, h) * 0.3;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 3.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, inset, inset);
  cairo_line_to(cr, w - inset, h - inset);
  cairo_move_to(cr, w - inset, inset);
  cairo_line_to(cr, inset, h - inset);
  cairo_stroke(cr);
}

VANTREL_PICTURE("CloseX_Button.png", 36, 33, drawCloseButton);

}  // namespace
