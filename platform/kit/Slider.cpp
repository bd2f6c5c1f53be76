/*
 * Converts between values and knob positions, and lets the mouse and the arrow keys change the
 * value. A press starts tracking and pushes the event-tracking mode, trackTo follows each drag,
 * and the release pops the mode again. Changes pass through setValue, which clamps and redraws but
 * runs no action; the input handlers send that themselves.
 */
#include "Slider.h"

#include <algorithm>
#include <cmath>

#include "Application.h"

namespace kit {

// The members are set in the order they are declared, so value_ is clamped to a range already put
// in order.
Slider::Slider(const Rect& frame, double minValue, double maxValue, double value)
    : Control(frame), min_(minValue), max_(std::max(minValue, maxValue)), value_(std::clamp(value, min_, max_)) {}

void Slider::setValue(double value) {
  value_ = std::clamp(value, min_, max_);
  setNeedsDisplay();
}

void Slider::setRange(double minValue, double maxValue) {
  min_ = minValue;
  max_ = std::max(minValue, maxValue);
  setValue(value_);
}

double Slider::xOfValue(double value) const {
  double span = bounds().width - kKnobSize;
  // A range of no width puts the knob at the left end instead of dividing by zero.
  double fraction = max_ > min_ ? (value - min_) / (max_ - min_) : 0;
  return bounds().x + kKnobSize / 2 + fraction * span;
}

double Slider::valueAtX(double x) const {
  double span = bounds().width - kKnobSize;
  // Half a knob is left free at both ends. With width 114 and range 0 to 10, span is 100, so x =
  // 57 gives (57 - 7) / 100 = 0.5 and the value 5.
  double fraction = span > 0 ? std::clamp((x - bounds().x - kKnobSize / 2) / span, 0.0, 1.0) : 0;
  return min_ + fraction * (max_ - min_);
}

void Slider::draw(Graphics& g, const Rect&) {
  Rect b = bounds();
  Rect track(b.x + kKnobSize / 2, b.midY() - 2, b.width - kKnobSize, 4);
  g.addRoundedRect(track, 2, 2);
  g.setColor(Color::grey(0.75));
  cairo_fill(g.cr());
  double x = xOfValue(value_);
  g.addRoundedRect({track.x, track.y, x - track.x, track.height}, 2, 2);
  g.setColor(isEnabled() ? Color::rgb(0.25, 0.5, 0.9) : Color::grey(0.6));
  cairo_fill(g.cr());
  cairo_new_path(g.cr());
  cairo_arc(g.cr(), x, b.midY(), kKnobSize / 2 - 0.5, 0, 2 * M_PI);
  g.setColor(tracking_ ? Color::grey(0.9) : Color::white());
  cairo_fill_preserve(g.cr());
  g.setColor(Color::grey(0.5));
  cairo_set_line_width(g.cr(), 1);
  cairo_stroke(g.cr());
}

void Slider::trackTo(const Event& e) {
  double v = valueAtX(convertFromWindow(e.location).x);
  // Dragging on beyond an end gives the same value and sends no further action.
  if (v == value_) return;
  setValue(v);
  if (continuous_) sendAction();
}

void Slider::mouseDown(const Event& e) {
  if (!isEnabled()) return;
  tracking_ = true;
  Application::shared().pushMode(EventTrackingRunLoopMode);
  trackTo(e);
}

void Slider::mouseDragged(const Event& e) {
  if (tracking_) trackTo(e);
}

void Slider::mouseUp(const Event& e) {
  if (!tracking_) return;
  trackTo(e);
  tracking_ = false;
  Application::shared().popMode();
  setNeedsDisplay();
  // Sent after tracking has ended, so the handler runs back in the earlier mode.
  if (!continuous_) sendAction();
}

void Slider::keyDown(const Event& e) {
  const double step = (max_ - min_) / 10;
  double delta = 0;
  if (e.key == Key::Right || e.key == Key::Up) delta = step;
  if (e.key == Key::Left || e.key == Key::Down) delta = -step;
  // A range of no width has step 0, so its arrow keys go on to Control too.
  if (delta == 0 || !isEnabled()) return Control::keyDown(e);
  auto keep = shared_from_this();
  // At an end the value stays clamped, but the action is still sent.
  setValue(value_ + delta);
  sendAction();
}

}  // namespace kit
