/*
 * Turns a mouse press, a key or a call in code into a state change and an action. A mouse press is
 * tracked from mouseDown to mouseUp with the application in the event-tracking mode, so the
 * pushMode of mouseDown needs exactly one popMode, from mouseUp or, if the button goes first, from
 * the destructor. Keys, assistive tools and code skip the tracking and go through performClick.
 * The look is left to the cell, which reads the button's properties.
 */
#include "Button.h"

#include <cmath>

#include <typeinfo>

#include "Application.h"
#include "CheckBox.h"
#include "Timer.h"

namespace kit {

Button::Button(const Rect& frame, const std::string& title, ButtonType type)
    : Control(frame), type_(type), title_(title), cell_(std::make_shared<ButtonCell>()) {
  if (type == ButtonType::Switch || type == ButtonType::Radio) bordered_ = false;
}

Button::~Button() {
  if (repeatTimer_) repeatTimer_->invalidate();
  if (tracking_) Application::shared().popMode();  // pressed, never released
}

void Button::setButtonType(ButtonType type) { type_ = type; setNeedsDisplay(); }
void Button::setTitle(const std::string& title) {
  // Read before the title is replaced, because the new string has no attributes. The colour is put
  // back only if the first run had one of its own; otherwise the title keeps following the
  // default.
  Color color = titleColor();
  bool hadColor = title_.firstAttributes().color.has_value();
  title_ = AttributedString(title);
  if (hadColor) setTitleColor(color);
  setNeedsDisplay();
}
void Button::setAttributedTitle(const AttributedString& title) { title_ = title; setNeedsDisplay(); }

Color Button::titleColor() const {
  auto color = title_.firstAttributes().color;
  return color ? *color : Color::controlText();
}

void Button::setTitleColor(const Color& color) {
  TextAttributes attributes;
  attributes.color = color;
  title_.applyToAll(attributes);
  setNeedsDisplay();
}

void Button::setImage(std::shared_ptr<Image> image) { image_ = std::move(image); setNeedsDisplay(); }
void Button::setImagePosition(ImagePosition position) { imagePosition_ = position; setNeedsDisplay(); }
void Button::setBordered(bool bordered) { bordered_ = bordered; setNeedsDisplay(); }
void Button::setState(int state) { state_ = state ? 1 : 0; setNeedsDisplay(); }
void Button::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void Button::setPeriodicDelay(double delay, double interval) {
  periodicDelay_ = delay;
  periodicInterval_ = interval;
}

void Button::setCell(std::shared_ptr<ButtonCell> cell) {
  // A null cell is ignored, so cell_ is never null; draw and drawingIsCacheable rely on that.
  if (cell) cell_ = std::move(cell);
  setNeedsDisplay();
}

void Button::advanceState() {
  if (type_ == ButtonType::Toggle || type_ == ButtonType::Switch) setState(!state_);
  if (type_ == ButtonType::Radio) setState(1);
}

double Button::fittingWidth() const {
  TextStyle style;
  style.font = font();
  // The margin is the same at any current width. A title 61.2 wide with a margin of 8 gives 70;
  // rounding down would cut its end.
  return std::ceil(Graphics::measureText(title_, style, 0).width + ButtonCell::titleMargin(*this));
}

void Button::performClick() {
  if (!isEnabled()) return;
  // The state changes first, so the action reads the new one.
  advanceState();
  sendAction();
}

void Button::draw(Graphics& g, const Rect&) { cell_->draw(g, bounds(), *this); }

// Custom cells and subclasses may draw from more than the button's own properties.
bool Button::drawingIsCacheable() const {
  // typeid tests the exact class, so further subclasses are left out. CheckBox is named because it
  // adds only a constructor.
  const bool kitButton = typeid(*this) == typeid(Button) || typeid(*this) == typeid(CheckBox);
  const ButtonCell& cell = *cell_;
  return kitButton && typeid(cell) == typeid(ButtonCell);
}

void Button::mouseDown(const Event&) {
  if (!isEnabled()) return;
  tracking_ = true;
  setHighlighted(true);
  Application::shared().pushMode(EventTrackingRunLoopMode);
  if (!continuous_) return;
  sendAction();
  // The timers must not keep the button alive, so their callbacks test this pointer before they
  // touch a member. With the default delays, the action runs at 0, 0.5, 0.525, 0.55 seconds and so
  // on.
  std::weak_ptr<View> weak = weak_from_this();
  // The first repeat waits the delay; from then on it repeats at the interval.
  repeatTimer_ = Timer::scheduled(periodicDelay_, false, [this, weak](Timer&) {
    if (weak.expired() || !tracking_) return;
    // Dragging outside clears the highlight, which pauses the action while the timer runs on;
    // dragging back in resumes it.
    if (highlighted_) sendAction();
    repeatTimer_ = Timer::scheduled(periodicInterval_, true, [this, weak](Timer&) {
      if (!weak.expired() && tracking_ && highlighted_) sendAction();
    }, EventTrackingRunLoopMode);
  }, EventTrackingRunLoopMode);
}

void Button::mouseDragged(const Event& e) {
  if (tracking_) setHighlighted(bounds().contains(convertFromWindow(e.location)));
}

void Button::stopRepeating() {
  if (repeatTimer_) repeatTimer_->invalidate();
  repeatTimer_.reset();
}

void Button::mouseUp(const Event& e) {
  if (!tracking_) return;
  // Cleared before the mode is popped, so that the destructor does not pop it a second time.
  tracking_ = false;
  stopRepeating();
  Application::shared().popMode();
  bool inside = bounds().contains(convertFromWindow(e.location));
  setHighlighted(false);
  // A button whose screen went away while it was pressed does not act on its release.
  if (!inside || !isEnabled() || !window()) return;
  advanceState();
  // A continuous button already sent its action on the press.
  if (!continuous_) sendAction();
}

void Button::keyDown(const Event& e) {
  const bool space = e.key == Key::None && e.characters == " " && !(e.modifiers & (ModifierControl | ModifierAlt));
  if (isEnabled() && (space || e.key == Key::Return)) {
    // The action may release the last other reference to the button; this one keeps it alive until
    // performClick returns.
    auto keep = shared_from_this();
    performClick();
    return;
  }
  Control::keyDown(e);
}

AccessibilityRole Button::accessibilityRole() const {
  // A role from the base class wins over the one the type implies. That is how a button can be a
  // PageTab, which onState tests for.
  if (View::accessibilityRole() != AccessibilityRole::None) return View::accessibilityRole();
  switch (type_) {
    case ButtonType::Toggle: return AccessibilityRole::ToggleButton;
    case ButtonType::Switch: return AccessibilityRole::CheckBox;
    case ButtonType::Radio: return AccessibilityRole::RadioButton;
    default: return AccessibilityRole::PushButton;
  }
}

std::string Button::onState() const {
  if (type_ == ButtonType::MomentaryPush || state_ != 1) return "";
  return accessibilityRole() == AccessibilityRole::PageTab ? "selected" : "checked";
}

bool Button::accessibilityPress() {
  if (!isEnabled()) return false;
  performClick();
  return true;
}

}  // namespace kit
