/*
 * Paints a rounded panel with a gradient of two or four colours, and optionally a border and a
 * soft shadow. The setters only store a value and ask for a redraw; draw() reads all of that state
 * afresh and works from the current bounds. The shadow is drawn inside the view's own frame, so a
 * shadowed box shows a smaller panel than its frame.
 */
#include "CustomBox.h"

#include <cairo.h>

namespace {
// Subviews follow the box in every direction.
constexpr unsigned kFollowSuperview = 63;
}

CustomBox::CustomBox(const kit::Rect& frame) : kit::View(frame) {
  setAutoresizesSubviews(true);
  setAutoresizingMask(kFollowSuperview);
  initializeGradientPatternWithDefault();
}

// Sets the whole look at once, flags included, so custom colours or radii have to be set after
// this call. The two middle colours and their distances stay without effect until multiColor_ is
// on.
void CustomBox::initializeGradientPatternWithDefault() {
  lineWidth_ = 1;
  angle_ = 90;
  cornerXRadius_ = cornerYRadius_ = 10;
  firstMidDistance_ = 0.33f;
  secondMidDistance_ = 0.66f;
  startColor_ = kit::Color::grey(0.9);
  firstMidColor_ = kit::Color::rgb(0, 0, 1);
  secondMidColor_ = kit::Color::rgb(0, 1, 0);
  stopColor_ = kit::Color::white();
  lineColor_ = kit::Color::grey(0.702);
  bordered_ = multiColor_ = shadowed_ = false;
  setNeedsDisplay();
}

// The middle colours and the line colour change too, so a border drawn later has the same colour
// as the fill. Radii, line width and the border and shadow flags stay as they are.
void CustomBox::initializeUnicolor(const kit::Color& color) {
  multiColor_ = false;
  startColor_ = firstMidColor_ = secondMidColor_ = stopColor_ = lineColor_ = color;
  setNeedsDisplay();
}

void CustomBox::setLineWidth(float width) { lineWidth_ = width; setNeedsDisplay(); }
void CustomBox::setAngle(float angle) { angle_ = angle; setNeedsDisplay(); }
void CustomBox::setCornerXRadius(float radius) { cornerXRadius_ = radius; setNeedsDisplay(); }
void CustomBox::setCornerYRadius(float radius) { cornerYRadius_ = radius; setNeedsDisplay(); }
void CustomBox::setCornerRadii(float radius) { cornerXRadius_ = cornerYRadius_ = radius; setNeedsDisplay(); }
void CustomBox::setFirstMidDistance(float distance) { firstMidDistance_ = distance; setNeedsDisplay(); }
void CustomBox::setSecondMidDistance(float distance) { secondMidDistance_ = distance; setNeedsDisplay(); }
void CustomBox::setStartColor(const kit::Color& color) { startColor_ = color; setNeedsDisplay(); }
void CustomBox::setFirstMidColor(const kit::Color& color) { firstMidColor_ = color; setNeedsDisplay(); }
void CustomBox::setStopColor(const kit::Color& color) { stopColor_ = color; setNeedsDisplay(); }
void CustomBox::setLineColor(const kit::Color& color) { lineColor_ = color; setNeedsDisplay(); }
void CustomBox::setMultiColor(bool multiColor) { multiColor_ = multiColor; setNeedsDisplay(); }

void CustomBox::setShadowed(bool shadowed) {
  if (shadowed && frame().width > 4 && frame().height > 4) shadowed_ = true;
}

void CustomBox::setFrame(const kit::Rect& frame) {
  kit::View::setFrame(frame);
  setNeedsDisplay();
}

// Fills the path that the caller has just added; the rectangle only sets the gradient's extent.
// With the default distances and a height of 100, the middle colours sit 33 and 66 along it.
void CustomBox::drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect, const kit::Color& start,
                                const kit::Color& firstMid, const kit::Color& secondMid, const kit::Color& stop) const {
  g.fillPathWithVerticalGradient(rect, {{0, start}, {firstMidDistance_, firstMid}, {secondMidDistance_, secondMid}, {1, stop}});
}

void CustomBox::drawBoxWithPath(kit::Graphics& g, const kit::Rect& rect, const kit::Color& start,
                                const kit::Color& stop) const {
  g.fillPathWithVerticalGradient(rect, {{0, start}, {1, stop}});
}

void CustomBox::draw(kit::Graphics& g, const kit::Rect&) {
  cairo_t* cr = g.cr();
  const kit::Rect r = bounds();
  // Line width, join and colour are changed below; the matching restore keeps them from leaking
  // into whatever is drawn next with this context.
  cairo_save(cr);
  // A shadow needs a margin of 4 on each side for its rings, so the fill moves inward by that
  // much.
  const kit::Rect fill = shadowed_ ? r.insetBy(4, 4) : r;
  g.addRoundedRect(fill, cornerXRadius_, cornerYRadius_);
  if (multiColor_) {
    drawBoxWithPath(g, fill, startColor_, firstMidColor_, secondMidColor_, stopColor_);
  } else {
    drawBoxWithPath(g, fill, startColor_, stopColor_);
  }
  if (bordered_) {
    // A stroke is centred on its path, so half the line width is added to keep the border within
    // the fill's edge: a width of 1 gives an inset of 0.5, or 4.5 with a shadow.
    const double inset = lineWidth_ / 2.0 + (shadowed_ ? 4 : 0);
    g.addRoundedRect(r.insetBy(inset, inset), cornerXRadius_, cornerYRadius_);
    cairo_set_line_width(cr, lineWidth_);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    g.setColor(lineColor_);
    cairo_stroke(cr);
  }
  if (shadowed_) {
    // Four rings from the outside in, darker towards the box; the outer one keeps a vertical
    // radius of 5.
    const double greys[4] = {0.63, 0.53, 0.43, 0.33};
    const double alphas[4] = {0.1, 0.2, 0.3, 0.4};
    for (int ring = 0; ring < 4; ++ring) {
      // Insets run from 1 to 4, and each ring is 1 wide, so they adjoin: the first covers 0.5 to
      // 1.5, the last 3.5 to 4.5. The last therefore overlaps the panel's outer half point, and
      // being drawn after the fill and the border it tints both there.
      const double inset = ring + 1;
      g.addRoundedRect(r.insetBy(inset, inset), cornerXRadius_, ring == 0 ? 5 : cornerYRadius_);
      cairo_set_line_width(cr, 1);
      g.setColor(kit::Color::grey(greys[ring], alphas[ring]));
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}
