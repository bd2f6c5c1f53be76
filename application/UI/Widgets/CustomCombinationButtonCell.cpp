/*
 * Lays a filled triangle over the face that the base cell has already drawn, so the arrow must
 * come second. Its corners sit at thirds of the frame, which lets it scale with the button. The
 * direction value picks the way it points and, for cells made by pairEnd, the side that is
 * rounded.
 */
#include "CustomCombinationButtonCell.h"

#include <cairo.h>

#include "Button.h"

std::shared_ptr<CustomCombinationButtonCell> CustomCombinationButtonCell::pairEnd(signed char arrowDirection) {
  auto cell = std::make_shared<CustomCombinationButtonCell>(arrowDirection);
  const bool left = arrowDirection == 0;
  cell->setTopLeft(left);
  cell->setBottomLeft(left);
  cell->setTopRight(!left);
  cell->setBottomRight(!left);
  return cell;
}

void CustomCombinationButtonCell::draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) {
  CustomButtonCell::draw(g, frame, button);
  // A disabled arrow is dimmed, so that the first and the last page show it cannot turn further.
  drawArrow(g, frame, button.isEnabled() ? kit::Color::white() : kit::Color::rgb(1, 1, 1, 0.35));
}

void CustomCombinationButtonCell::drawInteriorWithFrame(kit::Graphics& g, const kit::Rect& frame) const {
  drawArrow(g, frame, kit::Color::white());
}

void CustomCombinationButtonCell::drawArrow(kit::Graphics& g, const kit::Rect& f, const kit::Color& colour) const {
  // With f.x = 0 and a width of 30, direction 0 puts the tip at 10 and the base at 20; other
  // values swap the two.
  double pointX = arrowDirection_ == 0 ? f.x + f.width / 3 : f.x + 2 * f.width / 3;
  double baseX = arrowDirection_ == 0 ? f.x + 2 * f.width / 3 : f.x + f.width / 3;
  cairo_save(g.cr());
  cairo_move_to(g.cr(), pointX, f.y + f.height / 2);
  // The base corners lie equally far above and below the tip, so the arrow looks the same in a
  // flipped view.
  cairo_line_to(g.cr(), baseX, f.y + 2 * f.height / 3);
  cairo_line_to(g.cr(), baseX, f.y + f.height / 3);
  cairo_close_path(g.cr());
  g.setColor(colour);
  cairo_fill(g.cr());
  cairo_restore(g.cr());
}
