/*
 * Edits a single line of UTF-8 text, with the selection held as two byte offsets, caret_ and
 * anchor_, which are equal when nothing is selected. Typing, pasting, cutting and deleting meet in
 * replaceSelection, which opens the edit through the delegate, asks the formatter and then reports
 * the change. The edit closes on Return or when the field gives up the keyboard, provided the
 * formatter accepts the final text. An input method's pre-edit stays in marked_ and is only drawn;
 * text_ changes when the text is committed through insertText.
 */
#include "TextField.h"

#include <cmath>

#include "Application.h"
#include "Menu.h"
#include "Window.h"

namespace kit {
namespace {
constexpr double kInset = 3;

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é" (C3 A9), A9 & C0 is
// 80, so offset 1 is no place for the caret.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps back over a whole character: from the end of "aé", offset 3, it passes offset 2 and stops
// at 1. At the start it stays at 0.
size_t previousBoundary(const std::string& s, size_t i) {
  if (i == 0) return 0;
  do { --i; } while (i > 0 && isContinuation(s[i]));
  return i;
}

size_t nextBoundary(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  do { ++i; } while (i < s.size() && isContinuation(s[i]));
  return i;
}

bool isControlText(const std::string& s) {
  // Read as unsigned, since with a signed char the bytes of non-ASCII characters would be negative
  // and count as below 0x20.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}
}  // namespace

TextField::TextField(const Rect& frame, const std::string& text) : Control(frame), text_(text) {
  font_ = Font::helvetica(13);
  caret_ = anchor_ = text_.size();
  setCursor(Cursor::IBeam);
}

// Text set in code goes past the formatter and the delegate.
void TextField::setStringValue(const std::string& text) {
  text_ = text;
  caret_ = anchor_ = text_.size();
  setNeedsDisplay();
}

void TextField::setPlaceholder(const AttributedString& placeholder) { placeholder_ = placeholder; setNeedsDisplay(); }
void TextField::setTextColor(const Color& color) { textColor_ = color; setNeedsDisplay(); }
void TextField::setBackgroundColor(const Color& color) { background_ = color; setNeedsDisplay(); }
void TextField::setDrawsBackground(bool draws) { drawsBackground_ = draws; setNeedsDisplay(); }
void TextField::setBezeled(bool bezeled) { bezeled_ = bezeled; setNeedsDisplay(); }

void TextField::setEditable(bool editable) {
  editable_ = editable;
  setCursor(editable ? std::optional<Cursor>(Cursor::IBeam) : std::nullopt);
  setNeedsDisplay();
}

void TextField::selectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  setNeedsDisplay();
}

// Used for both measuring and drawing, so that the caret and the selection line up with the
// glyphs.
TextStyle TextField::style() const {
  TextStyle s;
  s.font = font_;
  s.color = isEnabled() ? textColor_ : Color::disabledText();
  s.alignment = alignment();
  s.lineBreak = LineBreak::Clip;
  s.vertical = VerticalAlignment::Center;
  return s;
}

Rect TextField::textRect() const { return bounds().insetBy(kInset, 1); }

double TextField::xOfIndex(const std::string& shown, size_t index) const {
  TextStyle s = style();
  // The full width is needed to find where centred or right-aligned text starts. Text 40 wide
  // centred in 3 to 103 starts at 53 - 20 = 33, so an index after a prefix of 10 lies at 43.
  double full = Graphics::measureText(AttributedString(shown), s, 0).width;
  double prefix = Graphics::measureText(AttributedString(shown.substr(0, index)), s, 0).width;
  Rect r = textRect();
  double start = r.x;
  if (s.alignment == TextAlignment::Center) start = r.midX() - full / 2;
  if (s.alignment == TextAlignment::Right) start = r.maxX() - full;
  return start + prefix;
}

size_t TextField::indexAtX(double x) const {
  size_t best = 0;
  double bestDistance = 1e9;
  // Tries each character boundary and keeps the nearest, so a click on the right half of a letter
  // lands after it. The end of the text is measured before the loop breaks: "ab" tries 0, 1 and 2.
  for (size_t i = 0;; i = nextBoundary(text_, i)) {
    double d = std::abs(xOfIndex(i) - x);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
    if (i >= text_.size()) break;
  }
  return best;
}

void TextField::draw(Graphics& g, const Rect&) {
  Rect b = bounds();
  if (drawsBackground_ && (bezeled_ || editable_)) g.fillRect(b, isEnabled() ? background_ : Color::grey(0.95));
  if (bezeled_) {
    g.strokeRect(b.insetBy(0.5, 0.5), isFirstResponder() ? Color::rgb(0.3, 0.5, 0.9) : Color::grey(0.6));
  }
  Rect r = textRect();
  bool focused = isFirstResponder() && editable_;
  if (focused && !marked_.empty()) return drawMarkedText(g, r);
  // Filled before the text is drawn, so that the letters lie on top of it.
  if (focused && selectionStart() != selectionEnd()) {
    double x0 = xOfIndex(selectionStart()), x1 = xOfIndex(selectionEnd());
    g.fillRect({x0, r.y + 2, x1 - x0, r.height - 4}, Color::rgb(0.7, 0.82, 1));
  }
  if (text_.empty()) {
    TextStyle s = style();
    s.color = Color::grey(0.6);
    g.drawText(placeholder_, r, s);
  } else {
    g.drawText(AttributedString(text_), r, style());
  }
  if (focused && selectionStart() == selectionEnd()) drawCaret(g, xOfIndex(caret_));
}

void TextField::drawCaret(Graphics& g, double x) const {
  Rect r = textRect();
  double h = font_.lineHeight();
  // Cairo centres a line on its path, so a width of 1 fills one pixel column only at a half
  // coordinate: 12.3 becomes 12.5.
  x = std::floor(x) + 0.5;
  g.setColor(Color::black());
  cairo_set_line_width(g.cr(), 1);
  cairo_move_to(g.cr(), x, r.midY() - h / 2);
  cairo_line_to(g.cr(), x, r.midY() + h / 2);
  cairo_stroke(g.cr());
}

// The pre-edit stands in for the selection, underlined, with the input method's own caret.
void TextField::drawMarkedText(Graphics& g, const Rect& r) {
  // With "bc" selected in "abcd" and the pre-edit "xy", the field shows "axyd"; a markedCursor_ of
  // 1 puts the caret at index 2 of that string. text_ stays "abcd".
  const size_t start = selectionStart();
  AttributedString shown(text_.substr(0, start));
  TextAttributes underlined;
  underlined.underline = true;
  shown.append(marked_, underlined);
  shown.append(text_.substr(selectionEnd()));
  g.drawText(shown, r, style());
  drawCaret(g, xOfIndex(shown.text(), start + markedCursor_));
}

void TextField::setMarkedText(const std::string& text, size_t cursor) {
  marked_ = text;
  // A cursor past the end would point into the text that follows the pre-edit.
  markedCursor_ = std::min(cursor, marked_.size());
  setNeedsDisplay();
}

Rect TextField::textInputCaretRect() const {
  Rect r = textRect();
  return {xOfIndex(caret_), r.y, 1, r.height};
}

bool TextField::becomeFirstResponder() {
  // Typing right after the field gets the keyboard replaces the old text.
  selectAll();
  return true;
}

bool TextField::resignFirstResponder() {
  // The pre-edit is dropped even when the field then refuses to let the keyboard go.
  marked_.clear();
  if (!editing_) return true;
  if (formatter_ && !formatter_->isFinalStringValid(text_)) {
    Application::shared().backend().beep();
    return false;  // the user corrects the text first
  }
  // Cleared before the callbacks, so that one which leads back here finds no edit to end a second
  // time.
  editing_ = false;
  setNeedsDisplay();
  auto keep = shared_from_this();
  if (delegate_) delegate_->controlTextDidEndEditing(*this);
  if (sendsActionOnEndEditing_) sendAction();
  return true;
}

void TextField::mouseDown(const Event& e) {
  if (!isEnabled() || !(editable_ || selectable_)) return;
  Point p = convertFromWindow(e.location);
  size_t index = indexAtX(p.x);
  anchor_ = caret_ = index;
  if (e.clickCount >= 2) selectAll();
  setNeedsDisplay();
}

void TextField::mouseDragged(const Event& e) {
  if (!isEnabled()) return;
  // The anchor stays where the press put it, so the selection grows from there.
  caret_ = indexAtX(convertFromWindow(e.location).x);
  setNeedsDisplay();
}

// The delegate may refuse the edit. Its begin call comes once per edit, before the first change to
// the text.
bool TextField::beginEditingIfNeeded() {
  if (editing_) return true;
  if (delegate_ && !delegate_->textShouldBeginEditing(*this)) return false;
  editing_ = true;
  if (delegate_) delegate_->controlTextDidBeginEditing(*this);
  return true;
}

bool TextField::replaceSelection(const std::string& replacement) {
  if (!editable_ || !isEnabled()) return false;
  size_t start = selectionStart(), end = selectionEnd();
  std::string proposed = text_.substr(0, start) + replacement + text_.substr(end);
  // No change counts as success without opening an edit, for example Backspace at the start of the
  // text.
  if (proposed == text_) return true;
  if (!beginEditingIfNeeded()) return false;
  // The edit is already open here, so a refused change leaves the text alone but the field still
  // has an edit to end.
  if (formatter_ && !formatter_->isPartialStringValid(proposed, text_)) {
    Application::shared().backend().beep();
    return false;
  }
  text_ = proposed;
  // Replacing bytes 1 to 3 of "hello" with "a" gives "halo" and puts the caret at 2.
  caret_ = anchor_ = start + replacement.size();
  setNeedsDisplay();
  if (delegate_) delegate_->controlTextDidChange(*this);
  return true;
}

bool TextField::insertText(const std::string& text) {
  marked_.clear();  // a commit ends the pre-edit, refused or not
  setNeedsDisplay();
  // Keeps tabs and line breaks out of the single line; one such character refuses the whole text.
  if (isControlText(text)) return false;
  return replaceSelection(text);
}

void TextField::copy() {
  if (selectionStart() == selectionEnd()) return;
  Application::shared().backend().setPasteboardString(text_.substr(selectionStart(), selectionEnd() - selectionStart()));
}

void TextField::cut() {
  if (!editable_ || selectionStart() == selectionEnd()) return;
  copy();
  replaceSelection("");
}

bool TextField::paste() {
  std::string text = Application::shared().backend().pasteboardString();
  // Only the first line is pasted: "ab\ncd" gives "ab". Without a break, find_first_of returns
  // npos and the whole string is kept; a leading break leaves nothing to paste.
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text.empty()) return false;
  return insertText(text);
}

void TextField::moveCaret(size_t to, bool extend) {
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
  setNeedsDisplay();
}

void TextField::keyDown(const Event& e) {
  bool extend = e.modifiers & ModifierShift;
  switch (e.key) {
    case Key::None:
      if (!e.characters.empty() && !(e.modifiers & (ModifierControl | ModifierAlt)) && editable_) {
        insertText(e.characters);
        return;
      }
      if ((e.modifiers & ModifierControl) && e.characters.size() == 1) {
        // Setting bit 0x20 turns a capital into its small letter ('A' 0x41 to 'a' 0x61), so the
        // shortcuts work with Shift or Caps Lock too.
        switch (e.characters[0] | 0x20) {
          case 'a': selectAll(); setNeedsDisplay(); return;
          case 'c': copy(); return;
          case 'x': cut(); return;
          case 'v': paste(); return;
          default: break;
        }
      }
      break;
    case Key::Backspace:
      // With nothing selected, the character before the caret becomes the selection, and
      // replaceSelection removes it like any other.
      if (selectionStart() == selectionEnd()) anchor_ = previousBoundary(text_, caret_);
      replaceSelection("");
      return;
    case Key::Delete:
      if (selectionStart() == selectionEnd()) anchor_ = nextBoundary(text_, caret_);
      replaceSelection("");
      return;
    case Key::Left:
      // Without Shift, a selection collapses to its edge instead of moving on: with 2 to 5
      // selected, Left goes to 2 and Right to 5.
      moveCaret(extend || selectionStart() == selectionEnd() ? previousBoundary(text_, caret_) : selectionStart(), extend);
      return;
    case Key::Right:
      moveCaret(extend || selectionStart() == selectionEnd() ? nextBoundary(text_, caret_) : selectionEnd(), extend);
      return;
    case Key::Home: moveCaret(0, extend); return;
    case Key::End: moveCaret(text_.size(), extend); return;
    case Key::Return: {
      // The delegate or the action may let go of the field, which is still used afterwards.
      auto keep = shared_from_this();
      if (editing_) {
        if (formatter_ && !formatter_->isFinalStringValid(text_)) {
          Application::shared().backend().beep();
          return;
        }
        // Cleared first, so that a delegate moving the keyboard elsewhere doesn't get a second end
        // call from resignFirstResponder.
        editing_ = false;
        if (delegate_) delegate_->controlTextDidEndEditing(*this);
      }
      // Return sends the action even when nothing was edited. Selecting comes after it, so it
      // covers text the action has put in.
      sendAction();
      selectAll();
      return;
    }
    default: break;
  }
  Control::keyDown(e);
}

// A screen reader's "activate" gives the field the keyboard.
bool TextField::accessibilityPress() {
  Window* w = window();
  return w && acceptsFirstResponder() && w->makeFirstResponder(this);
}

// Cut, Copy, Paste and Select All, each on when it can do something.
std::shared_ptr<Menu> TextField::menuForEvent(const Event&) {
  if (!isEnabled() || !(editable_ || selectable_)) return nullptr;
  // A menu that outlives the field must not keep it alive; its items then do nothing.
  std::weak_ptr<View> weak = weak_from_this();
  auto on = [weak](void (*act)(TextField&)) {
    return [weak, act](MenuItem&) {
      if (auto view = weak.lock()) act(static_cast<TextField&>(*view));
    };
  };
  // The items are switched on or off once, for the selection as it is when the menu is built.
  const bool selected = selectionStart() != selectionEnd();
  auto menu = std::make_shared<Menu>();
  menu->addItem("Cut", on([](TextField& f) { f.cut(); })).setEnabled(editable_ && selected);
  menu->addItem("Copy", on([](TextField& f) { f.copy(); })).setEnabled(selected);
  menu->addItem("Paste", on([](TextField& f) { f.paste(); })).setEnabled(editable_);
  menu->addItem(MenuItem::separator());
  menu->addItem("Select All", on([](TextField& f) { f.selectAll(); })).setEnabled(!text_.empty());
  return menu;
}

}  // namespace kit
