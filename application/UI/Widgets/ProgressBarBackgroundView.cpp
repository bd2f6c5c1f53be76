/*
 * Fills the same rounded outline twice, first with opaque black and then with a gradient. Corners
 * start 20 units from each edge, and the last 5 units of the height stay unpainted.
 */
#include "ProgressBarBackgroundView.h"

void ProgressBarBackgroundView::draw(kit::Graphics& g, const kit::Rect&) {
  const double w = bounds().width, h = bounds().height;
  if (w == 0 || h == 0) return;
  cairo_t* cr = g.cr();
  cairo_save(cr);
  cairo_move_to(cr, 0, 20);
  cairo_curve_to(cr, 0, 0, 0, 0, 20, 0);
  cairo_line_to(cr, w - 20, 0);
  cairo_curve_to(cr, w, 0, w, 0, w, 20);
  cairo_line_to(cr, w, h - 25);
  cairo_curve_to(cr, w, h - 5, w, h - 5, w - 20, h - 5);
  cairo_line_to(cr, 20, h - 5);
  cairo_curve_to(cr, 0, h - 5, 0, h - 5, 0, h - 25);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The path is preserved because the gradient fills it again, and the gradient's translucent stop
  // needs the black underneath to look darker.
  cairo_fill_preserve(cr);
  g.fillPathWithVerticalGradient(bounds(), {{0, kit::Color::grey(0.93, 0.8)}, {1, kit::Color::white()}});
  cairo_restore(cr);
}
