/*
 * Wraps short cairo sequences for the report pages. Both positioned text calls end in
 * showTextHere, which records the same converted string that it draws.
 */
#include "ReportDrawing.h"

#include <string>

#include "PageText.h"
#include "Utf8Text.h"

namespace reportdraw {

void showTextHere(cairo_t* cr, std::string_view text) {
  const std::string drawable = utf8text::drawable(text);
  // Must come before the drawing, because cairo_show_text moves the current point that the
  // recording reads.
  PageText::shown(cr, drawable);
  cairo_show_text(cr, drawable.c_str());
}

void showText(cairo_t* cr, double x, double y, std::string_view text) {
  cairo_move_to(cr, x, y);
  showTextHere(cr, text);
}

void showText(cairo_t* cr, double x, double y, double size, std::string_view text) {
  cairo_set_font_size(cr, size);
  showText(cr, x, y, text);
}

void fillRect(cairo_t* cr, double x, double y, double width, double height, const ReportColor& colour) {
  colour.apply(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

void fillDisc(cairo_t* cr, double x, double y, double radius) {
  // Keeps cairo from joining an earlier current point to the circle with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 6.3);
  cairo_fill(cr);
}

void setRgb(double (&target)[3], double r, double g, double b) {
  target[0] = r;
  target[1] = g;
  target[2] = b;
}

void sourceRgb(cairo_t* cr, const double (&rgb)[3]) { cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]); }

}  // namespace reportdraw
