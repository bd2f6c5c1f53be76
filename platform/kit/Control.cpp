/*
 * Changes a control's state and runs its action. The setters ask for a redraw, and sendAction()
 * records the running control in sending_, putting the outer one back as nested actions unwind.
 */
#include "Control.h"

#include <utility>

#include "Window.h"

namespace kit {

Control* Control::sending_ = nullptr;

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Window* w = window();
  if (!enabled && w && isFirstResponder()) w->makeFirstResponder(nullptr);
  if (enabled && w) w->viewMayTakeKeyboard(*this);
  setNeedsDisplay();
}

bool Control::sendAction() {
  if (!enabled_ || !action_) return false;
  auto keep = shared_from_this();  // the action may remove this control from its window
  // Run from a copy, so a callback that calls setAction() doesn't replace the function still
  // executing.
  auto action = action_;
  struct Sending {
    Control* outer;
    ~Sending() { sending_ = outer; }
  } sending{std::exchange(sending_, this)};
  action(*this);
  return true;
}

void Control::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void Control::setAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

}  // namespace kit
