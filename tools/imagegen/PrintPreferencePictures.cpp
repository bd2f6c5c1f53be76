// Pictures of the print-colour preference screen: the same small printed page with a bar chart
// and a line, once in greys and once in colour.
#include "Picture.h"

namespace {

// Both pictures come from one drawing routine that takes its inks as a parameter, so they share
// each coordinate and differ only in colour. The page is built back to front: surround, sheet,
// title band, bars, and last the line that crosses them.
struct Ink {
  double page, band[3], bars[3][3], line[3];
};

void printedPage(cairo_t* cr, int w, int h, const Ink& ink) {
  cairo_set_source_rgb(cr, 0.94, 0.95, 0.96);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, ink.page, ink.page, ink.page);
  cairo_rectangle(cr, 14, 8, w - 28, h - 16);
  // The path is kept so that the grey stroke below outlines the same rectangle.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, ink.band[0], ink.band[1], ink.band[2]);
  cairo_rectangle(cr, 20, 14, w - 40, 10);
  cairo_fill(cr);
  const double heights[] = {0.45, 0.8, 0.6, 0.95, 0.5, 0.7};
  const double base = h - 20, top = 40, step = (w - 44) / 6.0;
  for (int i = 0; i < 6; ++i) {
    const double* c = ink.bars[i % 3];
    cairo_set_source_rgb(cr, c[0], c[1], c[2]);
    // Bars grow upwards from base. At 100 x 100, base is 80 and top is 40, so the 0.95 bar is 38
    // high and starts at y = 42.
    const double bh = (base - top) * heights[i];
    cairo_rectangle(cr, 22 + i * step, base - bh, step - 4, bh);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, ink.line[0], ink.line[1], ink.line[2]);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 22, 50);
  cairo_line_to(cr, w * 0.4, 36);
  cairo_line_to(cr, w * 0.6, 58);
  cairo_line_to(cr, w - 22, 32);
  cairo_stroke(cr);
}

const imagegen::Registration kBlackAndWhite("BlackandWhite_Icon.png", 100, 100, [](cairo_t* cr, int w, int h) {
  printedPage(cr, w, h, {1.0, {0.35, 0.35, 0.35}, {{0.25, 0.25, 0.25}, {0.5, 0.5, 0.5}, {0.7, 0.7, 0.7}}, {0, 0, 0}});
});

const imagegen::Registration kColour("Color_Icon.png", 100, 100, [](cairo_t* cr, int w, int h) {
  printedPage(cr, w, h,
              {1.0, {0.11, 0.55, 0.81}, {{0.47, 0.68, 0.02}, {0.11, 0.55, 0.81}, {0.9, 0.59, 0.12}}, {0.85, 0.15, 0.15}});
});

}  // namespace
