/*
 * Draws the bar from one rectangle: filledRect scales the frame's width by the filled fraction,
 * and draw uses that result for both the gradient and the outline.
 */
#include "ProgressBarView.h"

ProgressBarView::ProgressBarView(const kit::Rect& frame) : kit::View(frame) {}

kit::Rect ProgressBarView::filledRect() const {
  const kit::Rect f = frame();
  // The origin is 0,0 because drawing happens in the view's own coordinates. A 200-wide frame at
  // 0.25 gives a width of 50; the fraction is not clamped here.
  return {0, 0, f.width * progressMaxValue_, f.height};
}

void ProgressBarView::draw(kit::Graphics& g, const kit::Rect&) {
  cairo_t* cr = g.cr();
  const kit::Rect filled = filledRect();
  cairo_save(cr);
  if (filled.width != 0 && filled.height != 0) {
    g.addRoundedRect(filled, 10, 10);
    g.fillPathWithVerticalGradient(filled, {{0, kit::Color::rgb(0.84, 0.34, 0.24)},
                                            {firstMidDistance_, kit::Color::rgb(0.87, 0.36, 0.22)},
                                            {secondMidDistance_, kit::Color::rgb(0.9, 0.51, 0.35)},
                                            {1, kit::Color::rgb(0.97, 0.63, 0.42)}});
  }
  cairo_restore(cr);
  g.addRoundedRect(filled, 10, 10);
  cairo_set_line_width(cr, 2);
  g.setColor(outlineColor());
  cairo_stroke(cr);
}
