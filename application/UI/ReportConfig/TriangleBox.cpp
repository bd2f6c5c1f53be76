/*
 * Draws a rounded box with a pointer triangle on its top edge. The constructor sets the measures
 * and derives the body and the inner box from them; draw then lets appendOutline build one path,
 * which it fills and strokes.
 */
#include "TriangleBox.h"

#include <cairo.h>

#include "Graphics.h"

TriangleBox::TriangleBox(const kit::Rect& frame) : kit::View(frame) {
  setDefaultSettings();
  // The triangle's height is kept free at the top: a 300 by 200 frame gives a body of 298 by 177
  // at (1, 1), whose top at 178 leaves 22 for the triangle.
  innerBoxRect_ = {lineWidth_, lineWidth_, frame.width - 2 * lineWidth_, frame.height - (triangleHeight_ + lineWidth_)};
  innerBox_ = std::make_shared<CustomBox>(
      kit::Rect{innerBoxRect_.x + 1, innerBoxRect_.y + 1, innerBoxRect_.width - 2, innerBoxRect_.height - 2});
  addSubview(innerBox_);
}

void TriangleBox::setDefaultSettings() {
  edgeRadius_ = 2.5f;
  triangleHeight_ = 22;
  triangleWidth_ = 58;
  lineWidth_ = 1;
  lineColor_ = kit::Color::platformGrey();
  triangleBoxColor_ = kit::Color::clear();
}

void TriangleBox::appendOutline(cairo_t* cr) const {
  const double x0 = innerBoxRect_.x, y0 = innerBoxRect_.y, w = innerBoxRect_.width, h = innerBoxRect_.height;
  const double r = edgeRadius_;
  // Each corner is a curve from 10 points before it to 10 points after it.
  cairo_move_to(cr, x0 + 10, y0);
  cairo_line_to(cr, x0 + w - 10, y0);
  cairo_curve_to(cr, x0 + w - r, y0 + r, x0 + w - r, y0 + r, x0 + w, y0 + 10);
  cairo_line_to(cr, x0 + w, y0 + h - 10);
  cairo_curve_to(cr, x0 + w - r, y0 + h - r, x0 + w - r, y0 + h - r, x0 + w - 10, y0 + h);
  if (bTriangleEnabled_) {
    cairo_line_to(cr, x0 + w / 2 + triangleWidth_, y0 + h);
    cairo_line_to(cr, x0 + w / 2, y0 + h + triangleHeight_);
    cairo_line_to(cr, x0 + w / 2 - triangleWidth_, y0 + h);
  }
  cairo_line_to(cr, x0 + 10, y0 + h);
  cairo_curve_to(cr, x0 + r, y0 + h - r, x0 + r, y0 + h - r, x0, y0 + h - 10);
  cairo_line_to(cr, x0, y0 + 10);
  cairo_curve_to(cr, x0 + r, y0 + r, x0 + r, y0 + r, x0 + 10, y0);
  cairo_close_path(cr);
}

void TriangleBox::draw(kit::Graphics& g, const kit::Rect&) {
  cairo_t* cr = g.cr();
  cairo_new_path(cr);
  appendOutline(cr);
  g.setColor(triangleBoxColor_);
  // The fill keeps the path, as the stroke below still needs it; stroking second leaves the line
  // on top of the fill.
  cairo_fill_preserve(cr);
  g.setColor(lineColor_);
  cairo_set_line_width(cr, lineWidth_);
  cairo_stroke(cr);
}
