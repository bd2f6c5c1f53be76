#pragma once
// The base of the views a user operates: enabled state, font, alignment and an action (the
// target/action pair of the screens, as a callback that gets the control that sent it).
#include <functional>

#include "View.h"

namespace kit {

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  explicit Control(const Rect& frame = {}) : View(frame) {}

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  void setAction(Action action) { action_ = std::move(action); }
  bool hasAction() const { return static_cast<bool>(action_); }
  // Runs the action (if any) when the control is enabled; true when it ran.
  bool sendAction();
  // The control whose action is running now (none outside one): a panel the action opens gives
  // the keyboard back to it.
  static Control* sendingAction() { return sending_; }

  const Font& font() const { return font_; }
  void setFont(const Font& font);
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);

  bool canBecomeKeyView() const override { return enabled_ && View::canBecomeKeyView(); }
  // Every enabled control a mouse can use is reached by the keyboard too, and shows it.
  bool acceptsKeyboardFocus() const override { return enabled_; }
  bool drawsFocusRing() const override { return true; }

 protected:
  Font font_ = Font::systemFont();

 private:
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Natural;
  Action action_;
  static Control* sending_;
};

}  // namespace kit
