#pragma once
// A text label: plain or attributed text, alignment, wrapping or truncation, optional background
// and border. A label with an action runs it when clicked (released inside).
#include "Control.h"

namespace kit {

class Label : public Control {
 public:
  explicit Label(const Rect& frame = {}, const std::string& text = "");

  std::string stringValue() const { return text_.text(); }
  void setStringValue(const std::string& text);
  const AttributedString& attributedStringValue() const { return text_; }
  void setAttributedStringValue(const AttributedString& text);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  LineBreak lineBreak() const { return lineBreak_; }
  void setLineBreak(LineBreak mode);
  void setVerticalAlignment(VerticalAlignment alignment);
  void setBackgroundColor(const Color& color);
  void setDrawsBackground(bool draws);
  void setBordered(bool bordered);
  // Size the text needs at the label's width.
  Size textSize() const;

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void mouseUp(const Event& e) override;
  // Only a label that acts on a click takes the keyboard (Space and Return act).
  bool acceptsKeyboardFocus() const override { return isEnabled() && hasAction(); }
  void keyDown(const Event& e) override;
  AccessibilityRole accessibilityRole() const override {
    if (View::accessibilityRole() != AccessibilityRole::None) return View::accessibilityRole();
    if (hasAction()) return AccessibilityRole::Link;
    return stringValue().empty() ? AccessibilityRole::None : AccessibilityRole::Label;
  }
  bool accessibilityPress() override { return hasAction() && sendAction(); }

  // Space between the frame and the text on the left and right.
  static constexpr double kTextInset = 2;

 protected:
  bool drawingIsCacheable() const override;

 private:
  AttributedString text_;
  Color textColor_ = Color::black();
  LineBreak lineBreak_ = LineBreak::WordWrap;
  VerticalAlignment vertical_ = VerticalAlignment::Top;
  Color background_ = Color::white();
  bool drawsBackground_ = false;
  bool bordered_ = false;
};

}  // namespace kit
