/*
 * Draws a button in layers, bezel, indicator, image and title, reading all it needs from the
 * button passed in. The bezel, image and title are virtual steps that a subclass can replace one
 * at a time. The room for the title is worked out in titleRect alone, which both drawTitle and
 * titleMargin use, so the width from Button::fittingWidth agrees with what is drawn.
 */
#include "ButtonCell.h"

#include <cmath>

#include "Button.h"

namespace kit {
namespace {
constexpr double kIndicatorSize = 14;

bool hasIndicator(const Button& b) { return b.buttonType() == ButtonType::Switch || b.buttonType() == ButtonType::Radio; }

// The rectangle of the title: right of the indicator or the image, or the whole frame.
Rect titleRect(const Rect& frame, const Button& b) {
  // The indicator is drawn from x + 1 to x + 15 and the title starts at x + 20, which leaves a gap
  // of 5.
  if (hasIndicator(b)) return {frame.x + kIndicatorSize + 6, frame.y, frame.width - kIndicatorSize - 6, frame.height};
  if (b.image() && b.imagePosition() == ImagePosition::ImageLeft) {
    // The image starts at x + 2, so the 4 leaves 2 on each side: a picture 16 wide ends at x + 18
    // and the title starts at x + 20.
    double w = b.image()->size().width + 4;
    return {frame.x + w, frame.y, frame.width - w, frame.height};
  }
  return frame.insetBy(4, 0);
}
}  // namespace

double ButtonCell::titleMargin(const Button& button) {
  const Rect frame = button.bounds();
  // The frame's own width cancels out: a plain button gives 8 whether it is 50 or 200 wide.
  return frame.width - titleRect(frame, button).width;
}

void ButtonCell::draw(Graphics& g, const Rect& frame, const Button& button) {
  drawBezel(g, frame, button);
  drawInterior(g, frame, button);
}

void ButtonCell::drawBezel(Graphics& g, const Rect& frame, const Button& b) {
  if (!b.isBordered() || hasIndicator(b)) return;
  // A toggle that is on keeps the pressed look after its release.
  bool pressed = b.isHighlighted() || (b.buttonType() == ButtonType::Toggle && b.state());
  Rect r = frame.insetBy(0.5, 0.5);
  g.addRoundedRect(r, 4, 4);
  Color top = pressed ? Color::grey(0.70) : Color::grey(0.98);
  Color bottom = pressed ? Color::grey(0.60) : Color::grey(0.86);
  g.fillPathWithVerticalGradient(r, {{0, bottom}, {1, top}});
  g.addRoundedRect(r, 4, 4);
  g.setColor(Color::grey(b.isEnabled() ? 0.45 : 0.7));
  cairo_set_line_width(g.cr(), 1);
  cairo_stroke(g.cr());
}

void ButtonCell::drawInterior(Graphics& g, const Rect& frame, const Button& button) {
  if (hasIndicator(button)) {
    drawIndicator(g, {frame.x + 1, frame.midY() - kIndicatorSize / 2, kIndicatorSize, kIndicatorSize}, button);
  }
  drawImage(g, frame, button);
  // An ImageOnly button that has no image yet still shows its title rather than nothing.
  if (button.imagePosition() != ImagePosition::ImageOnly || !button.image()) drawTitle(g, frame, button);
}

void ButtonCell::drawImage(Graphics& g, const Rect& frame, const Button& b) {
  if (!b.image() || b.imagePosition() == ImagePosition::NoImage) return;
  Size s = b.image()->size();
  Rect r = b.imagePosition() == ImagePosition::ImageLeft
               ? Rect(frame.x + 2, frame.midY() - s.height / 2, s.width, s.height)
               : Rect(frame.midX() - s.width / 2, frame.midY() - s.height / 2, s.width, s.height);
  g.drawImage(*b.image(), r, b.isEnabled() ? 1 : 0.5);
}

void ButtonCell::drawTitle(Graphics& g, const Rect& frame, const Button& b) {
  if (b.attributedTitle().empty()) return;
  TextStyle style;
  style.font = b.font();
  style.color = b.isEnabled() ? b.titleColor() : disabledTitleColor();
  // Natural alignment means left beside an indicator or a left-hand image and centred otherwise;
  // an explicit alignment overrides both.
  bool plainTitle = hasIndicator(b) || (b.image() && b.imagePosition() == ImagePosition::ImageLeft);
  style.alignment = b.alignment() == TextAlignment::Natural ? (plainTitle ? TextAlignment::Left : TextAlignment::Center)
                                                            : b.alignment();
  style.lineBreak = LineBreak::TruncateTail;
  style.vertical = VerticalAlignment::Center;
  // A copy, so that greying it leaves the button's own colours in place for when it is enabled
  // again.
  AttributedString title = b.attributedTitle();
  if (!b.isEnabled()) {
    TextAttributes grey;
    grey.color = disabledTitleColor();
    title.applyToAll(grey);
  }
  g.drawText(title, titleRect(frame, b), style);
}

void ButtonCell::drawIndicator(Graphics& g, const Rect& box, const Button& b) {
  cairo_t* cr = g.cr();
  cairo_set_line_width(cr, 1);
  Rect r = box.insetBy(0.5, 0.5);
  if (b.buttonType() == ButtonType::Radio) {
    // Without a new path, cairo_arc would draw a line from any current point to the start of the
    // circle.
    cairo_new_path(cr);
    cairo_arc(cr, r.midX(), r.midY(), r.width / 2, 0, 2 * M_PI);
  } else {
    g.addRoundedRect(r, 2, 2);
  }
  g.setColor(b.isHighlighted() ? Color::grey(0.8) : Color::white());
  // Keeps the path, so the outline below follows the same shape.
  cairo_fill_preserve(cr);
  g.setColor(Color::grey(b.isEnabled() ? 0.4 : 0.7));
  cairo_stroke(cr);
  if (!b.state()) return;
  g.setColor(b.isEnabled() ? Color::black() : Color::grey(0.6));
  if (b.buttonType() == ButtonType::Radio) {
    cairo_arc(cr, r.midX(), r.midY(), r.width / 4, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  // A check mark; its shape is symmetric enough to need no care for flipped views.
  double up = g.flipped() ? -1 : 1;
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, r.x + 3, r.midY());
  // The low corner of the mark. With r 13 high it lies 3.9 from the middle; up carries the sign,
  // so it is below the middle in flipped views too.
  cairo_line_to(cr, r.x + r.width * 0.42, r.midY() - up * r.height * 0.3);
  cairo_line_to(cr, r.maxX() - 3, r.midY() + up * r.height * 0.32);
  cairo_stroke(cr);
}

}  // namespace kit
