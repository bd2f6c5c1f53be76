#include "CustomCombinationButtonCell.h"

#include <cairo.h>

void CustomCombinationButtonCell::draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) {
  CustomButtonCell::draw(g, frame, button);
  drawInteriorWithFrame(g, frame);
}

void CustomCombinationButtonCell::drawInteriorWithFrame(kit::Graphics& g, const kit::Rect& f) const {
  double pointX = arrowDirection_ == 0 ? f.x + f.width / 3 : f.x + 2 * f.width / 3;
  double baseX = arrowDirection_ == 0 ? f.x + 2 * f.width / 3 : f.x + f.width / 3;
  cairo_save(g.cr());
  cairo_move_to(g.cr(), pointX, f.y + f.height / 2);
  cairo_line_to(g.cr(), baseX, f.y + 2 * f.height / 3);
  cairo_line_to(g.cr(), baseX, f.y + f.height / 3);
  cairo_close_path(g.cr());
  g.setColor(kit::Color::white());
  cairo_fill(g.cr());
  cairo_restore(g.cr());
}
