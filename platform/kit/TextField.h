#pragma once
// A one-line text field. When editable, a click or Tab gives it the keyboard; typing, Backspace,
// Delete and the arrow keys edit the text; Return ends editing and runs the action; Tab moves
// to the next key view; Control+C, X and V copy, cut and paste. A formatter may refuse keystrokes and the final text. The delegate
// hears when editing begins, each change and when it ends. Set editable and bezeled off to use
// it as a label.
#include <memory>

#include "Control.h"
#include "Formatter.h"

namespace kit {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // Asked before the first change of an editing session; false refuses the change.
  virtual bool textShouldBeginEditing(TextField&) { return true; }
  virtual void controlTextDidBeginEditing(TextField&) {}
  virtual void controlTextDidChange(TextField&) {}
  virtual void controlTextDidEndEditing(TextField&) {}
};

class TextField : public Control {
 public:
  explicit TextField(const Rect& frame = {}, const std::string& text = "");

  const std::string& stringValue() const { return text_; }
  // Sets the text in code (no delegate calls, the formatter is not asked).
  void setStringValue(const std::string& text);
  const AttributedString& placeholder() const { return placeholder_; }
  void setPlaceholder(const AttributedString& placeholder);
  void setPlaceholderString(const std::string& text) { setPlaceholder(AttributedString(text)); }
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  void setBackgroundColor(const Color& color);
  void setDrawsBackground(bool draws);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  bool isBezeled() const { return bezeled_; }
  void setBezeled(bool bezeled);
  std::shared_ptr<Formatter> formatter() const { return formatter_; }
  void setFormatter(std::shared_ptr<Formatter> formatter) { formatter_ = std::move(formatter); }
  TextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  // Runs the action also when editing ends by Tab or a click elsewhere (not only on Return).
  void setSendsActionOnEndEditing(bool sends) { sendsActionOnEndEditing_ = sends; }

  bool isEditing() const { return editing_; }
  // Caret and selection as byte offsets into the text.
  size_t caret() const { return caret_; }
  size_t selectionStart() const { return std::min(anchor_, caret_); }
  size_t selectionEnd() const { return std::max(anchor_, caret_); }
  void selectAll();
  // Replaces the selection as typing would (asks the formatter and the delegate); false when refused.
  // Also what an input method commits, so its text meets the same limits.
  bool insertText(const std::string& text) override;
  bool acceptsTextInput() const override { return editable_ && isEnabled(); }
  // The input method's pre-edit, drawn underlined at the caret until it commits or ends.
  void setMarkedText(const std::string& text, size_t cursor) override;
  const std::string& markedText() const { return marked_; }
  Rect textInputCaretRect() const override;
  // The clipboard (Control+C, Control+X, Control+V; Control+A selects all). A paste is typed:
  // its first line replaces the selection only when the formatter takes the whole result.
  void copy();
  void cut();
  bool paste();

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void mouseDragged(const Event& e) override;
  void keyDown(const Event& e) override;
  bool acceptsFirstResponder() const override { return isEnabled() && (editable_ || selectable_); }
  bool acceptsKeyboardFocus() const override { return acceptsFirstResponder(); }
  bool drawsFocusRing() const override { return false; }  // its border turns blue
  AccessibilityRole accessibilityRole() const override {
    return editable_ || bezeled_ ? AccessibilityRole::Text : stringValue().empty() ? AccessibilityRole::None : AccessibilityRole::Label;
  }
  bool accessibilityPress() override;
  std::shared_ptr<Menu> menuForEvent(const Event& e) override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

 protected:
  // The text's rectangle inside the field.
  Rect textRect() const;

 private:
  bool replaceSelection(const std::string& replacement);
  void drawCaret(Graphics& g, double x) const;
  void drawMarkedText(Graphics& g, const Rect& r);
  bool beginEditingIfNeeded();
  void moveCaret(size_t to, bool extend);
  size_t indexAtX(double x) const;
  double xOfIndex(size_t index) const { return xOfIndex(text_, index); }
  double xOfIndex(const std::string& shown, size_t index) const;
  TextStyle style() const;

  std::string text_;
  std::string marked_;
  size_t markedCursor_ = 0;
  AttributedString placeholder_;
  Color textColor_ = Color::black();
  Color background_ = Color::white();
  bool drawsBackground_ = true;
  bool editable_ = true;
  bool selectable_ = true;
  bool bezeled_ = true;
  bool editing_ = false;
  bool sendsActionOnEndEditing_ = false;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  std::shared_ptr<Formatter> formatter_;
  TextFieldDelegate* delegate_ = nullptr;
};

}  // namespace kit
