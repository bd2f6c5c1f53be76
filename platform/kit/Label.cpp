/*
 * Shows one attributed text and runs an action on a click or key. Plain text is wrapped as
 * attributed text, so both text setters end in the same place, and the style is put together
 * afresh from the fields whenever the text is measured or drawn.
 */
#include "Label.h"

#include <typeinfo>

namespace kit {

Label::Label(const Rect& frame, const std::string& text) : Control(frame), text_(text) { font_ = Font::helvetica(12); }

void Label::setStringValue(const std::string& text) { setAttributedStringValue(AttributedString(text)); }

void Label::setAttributedStringValue(const AttributedString& text) {
  text_ = text;
  setNeedsDisplay();
}

void Label::setTextColor(const Color& color) { textColor_ = color; setNeedsDisplay(); }
void Label::setLineBreak(LineBreak mode) { lineBreak_ = mode; setNeedsDisplay(); }
void Label::setVerticalAlignment(VerticalAlignment alignment) { vertical_ = alignment; setNeedsDisplay(); }
void Label::setBackgroundColor(const Color& color) { background_ = color; setNeedsDisplay(); }
void Label::setDrawsBackground(bool draws) { drawsBackground_ = draws; setNeedsDisplay(); }
void Label::setBordered(bool bordered) { bordered_ = bordered; setNeedsDisplay(); }

Size Label::textSize() const {
  // The inset is taken off both sides as in draw(), so the text is measured at the width it is
  // drawn in.
  TextStyle style{font_, textColor_, alignment(), lineBreak_, vertical_};
  return Graphics::measureText(text_, style, bounds().width - 2 * kTextInset);
}

// A subclass may draw from more than the label's own properties.
bool Label::drawingIsCacheable() const { return typeid(*this) == typeid(Label); }

void Label::draw(Graphics& g, const Rect&) {
  Rect b = bounds();
  if (drawsBackground_) g.fillRect(b, background_);
  if (bordered_) g.strokeRect(b.insetBy(0.5, 0.5), Color::grey(0.5));
  TextStyle style{font_, isEnabled() ? textColor_ : Color::disabledText(), alignment(), lineBreak_, vertical_};
  g.drawText(text_, b.insetBy(kTextInset, 0), style);
}

// The press does nothing; the action waits for the release, which mouseUp() gives up when it falls
// outside the bounds.
void Label::mouseDown(const Event&) {}

void Label::mouseUp(const Event& e) {
  if (bounds().contains(convertFromWindow(e.location))) sendAction();
}

void Label::keyDown(const Event& e) {
  if (hasAction() && (e.key == Key::Return || (e.key == Key::None && e.characters == " "))) {
    // The action may drop the last other reference to this label; `keep` holds it until the call
    // has returned.
    auto keep = shared_from_this();
    sendAction();
    return;
  }
  Control::keyDown(e);
}

}  // namespace kit
