/*
 * Paints a button from the colours, corner flags and hover flag held in the cell, plus the enabled
 * and highlighted state read from the button at each draw. The face is filled first, then come its
 * border and the rings, and the title goes on last so that nothing covers it. One path builder
 * serves face, border and rings, so a corner made square is square in all of them.
 */
#include "CustomButtonCell.h"

#include "BezierPathAdditions.h"
#include "Button.h"

namespace {

// A face colour washed out towards white, for a disabled button.
kit::Color pale(const kit::Color& c) {
  // Each channel moves 60 percent of the way to 1: 0.52 becomes 0.52 + 0.48 * 0.6 = 0.808, while 1
  // stays 1. Alpha is kept.
  constexpr double kWhite = 0.6;
  return kit::Color::rgb(c.red + (1 - c.red) * kWhite, c.green + (1 - c.green) * kWhite, c.blue + (1 - c.blue) * kWhite,
                         c.alpha);
}

}  // namespace

kit::Color CustomButtonCell::disabledTitleColor() const { return kit::Color::grey(0.3); }

CustomButtonCell::CustomButtonCell() { setNonBrownButton(); }

void CustomButtonCell::setNonBrownButton() {
  startColor_ = kit::Color::rgb(0.52, 0.73, 0.87);
  firstMidColor_ = kit::Color::rgb(0.42, 0.67, 0.77);
  secondMidColor_ = kit::Color::rgb(0.22, 0.54, 0.73);
  stopColor_ = kit::Color::rgb(0.176, 0.494, 0.725);
}

void CustomButtonCell::setBrownButton() {
  startColor_ = kit::Color::grey(0.73);
  firstMidColor_ = kit::Color::grey(0.65);
  secondMidColor_ = kit::Color::grey(0.51);
  stopColor_ = kit::Color::grey(0.36);
}

void CustomButtonCell::drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect, const kit::Color& start,
                                       const kit::Color& firstMid, const kit::Color& secondMid, const kit::Color& stop) {
  g.fillPathWithVerticalGradient(rect, {{0, start}, {0.37, firstMid}, {0.55, secondMid}, {1.0, stop}});
}

void CustomButtonCell::addFacePath(cairo_t* cr, const kit::Rect& rect) const {
  BezierPathAdditions::bezierPathWithRoundedRect(cr, rect, cornerXRadius_, cornerYRadius_, bottomLeft_, bottomRight_,
                                                 topLeft_, topRight_);
}

void CustomButtonCell::draw(kit::Graphics& g, const kit::Rect& frame, const kit::Button& button) {
  // A button with a picture (the on/off switch) is the picture with its title over it.
  if (button.image() && button.imagePosition() != kit::ImagePosition::NoImage) {
    // The early return means that the colour set, the rings and the hover flag have no effect on a
    // picture button.
    g.drawImage(*button.image(), frame);
    drawTitle(g, frame, button);
    return;
  }
  cairo_t* cr = g.cr();
  // The inset of 5 leaves space for the rings, which lie at insets 1 to 4.
  const kit::Rect face = frame.insetBy(5, 5);
  cairo_save(cr);
  cairo_new_path(cr);
  addFacePath(cr, face);
  // The preserving clip keeps the path for the gradient fill. The restore after the fill must lift
  // this clip, or the outer half of the border and the rings outside the face would be cut away.
  cairo_clip_preserve(cr);
  if (!button.isEnabled()) {
    drawBoxWithPath(g, face, pale(startColor_), pale(firstMidColor_), pale(secondMidColor_), pale(stopColor_));
  } else if (button.isHighlighted()) {
    // Only the colours swap ends; the stops stay at 0.37 and 0.55, so the pressed face is not an
    // exact mirror image.
    drawBoxWithPath(g, face, stopColor_, secondMidColor_, firstMidColor_, startColor_);
  } else {
    drawBoxWithPath(g, face, startColor_, firstMidColor_, secondMidColor_, stopColor_);
  }
  cairo_restore(cr);

  cairo_save(cr);
  // The fill consumed the path, so the border needs it built again.
  addFacePath(cr, face);
  g.setColor(startColor_);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Rings around the face, bluish while the mouse is over the button.
  struct Ring {
    double grey, alpha;
    kit::Color hover;
  };
  const Ring rings[4] = {{0.63, 0.1, kit::Color::rgb(0.63, 0.83, 0.99, 0.3)},
                         {0.53, 0.2, kit::Color::rgb(0.53, 0.73, 0.93, 0.4)},
                         {0.43, 0.3, kit::Color::rgb(0.43, 0.63, 0.83, 0.6)},
                         {0.33, 0.4, kit::Color::rgb(0.33, 0.53, 0.73, 0.8)}};
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 4; ++i) {
    // From the outermost ring inwards the grey falls from 0.63 to 0.33 and alpha rises from 0.1 to
    // 0.4, so the edge darkens towards the face.
    addFacePath(cr, frame.insetBy(i + 1, i + 1));
    g.setColor(hoverEffect_ ? rings[i].hover : kit::Color::grey(rings[i].grey, rings[i].alpha));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  drawTitle(g, frame, button);
}
