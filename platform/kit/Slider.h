#pragma once
// A horizontal slider between a minimum and a maximum. Pressing or dragging moves the knob to
// the mouse (tracked in the event-tracking mode); a continuous slider runs its action on every
// change, otherwise once when the mouse is released.
#include "Control.h"

namespace kit {

class Slider : public Control {
 public:
  Slider(const Rect& frame, double minValue, double maxValue, double value);

  double minValue() const { return min_; }
  double maxValue() const { return max_; }
  double value() const { return value_; }
  // Sets the value in code (clamped, no action).
  void setValue(double value);
  void setRange(double minValue, double maxValue);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void mouseDragged(const Event& e) override;
  void mouseUp(const Event& e) override;
  // The arrow keys move the knob by a tenth of the range.
  void keyDown(const Event& e) override;
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::Slider; }
  std::optional<AccessibilityRange> accessibilityRange() const override { return AccessibilityRange{value_, min_, max_}; }

  static constexpr double kKnobSize = 14;

 private:
  void trackTo(const Event& e);
  double valueAtX(double x) const;
  double xOfValue(double value) const;

  double min_, max_, value_;
  bool continuous_ = true;
  bool tracking_ = false;
};

}  // namespace kit
