/*
 * Paints a rounded panel from the values its setters store, the fill first and the border over it;
 * each setter asks for a redraw.
 */
#include "Box.h"

#include <typeinfo>

namespace kit {

Box::Box(const Rect& frame) : View(frame) {}

void Box::setFillColor(const Color& color) { fill_ = color; setNeedsDisplay(); }
void Box::setGradient(std::vector<GradientStop> stops) { gradient_ = std::move(stops); setNeedsDisplay(); }
void Box::setBorderColor(const Color& color) { border_ = color; setNeedsDisplay(); }
void Box::setBorderWidth(double width) { borderWidth_ = width; setNeedsDisplay(); }
void Box::setCornerRadius(double rx, double ry) { radiusX_ = rx; radiusY_ = ry; setNeedsDisplay(); }

// A subclass may draw from more than the box's own properties.
bool Box::drawingIsCacheable() const { return typeid(*this) == typeid(Box); }

void Box::draw(Graphics& g, const Rect&) {
  // A stroke is centred on its path, so the path moves in by half the border width: at width 4 it
  // lies 2 inside and the stroke ends at the bounds.
  Rect r = bounds().insetBy(borderWidth_ / 2, borderWidth_ / 2);
  g.addRoundedRect(r, radiusX_, radiusY_);
  if (!gradient_.empty()) {
    g.fillPathWithVerticalGradient(r, gradient_);
  } else {
    g.setColor(fill_);
    cairo_fill(g.cr());
  }
  if (borderWidth_ <= 0) return;
  // cairo_fill clears the path, so the outline is built again.
  g.addRoundedRect(r, radiusX_, radiusY_);
  g.setColor(border_);
  cairo_set_line_width(g.cr(), borderWidth_);
  cairo_stroke(g.cr());
}

}  // namespace kit
