#pragma once
// An hour:minute picker with a stepper, on a 24-hour clock ("13:05") or a 12-hour clock
// ("1:05 PM"). A click picks the hour, minute or AM/PM part; the stepper, the Up and Down keys
// and typed digits change it; Left and Right move between parts. The value is always read and
// set as a 24-hour hour and a minute. The action runs after each change made by the user.
#include <functional>

#include "Control.h"

namespace kit {

class DatePicker : public Control {
 public:
  enum class ClockStyle { TwelveHour, TwentyFourHour };
  enum class Part { Hour, Minute, AmPm };
  // Gets the proposed hour (0-23) and minute and may change them before they are taken.
  using Validator = std::function<void(int& hour, int& minute)>;

  DatePicker(const Rect& frame, ClockStyle style);

  int hour() const { return hour_; }
  int minute() const { return minute_; }
  // Sets the time in code (no action); values are wrapped into 0-23 and 0-59.
  void setTime(int hour, int minute);
  ClockStyle clockStyle() const { return style_; }
  void setClockStyle(ClockStyle style);
  void setValidator(Validator validator) { validator_ = std::move(validator); }
  Part selectedPart() const { return part_; }
  void selectPart(Part part);
  // The text shown ("09:30", "9:30 AM").
  std::string text() const;

  // Steps the selected part up (+1) or down (-1), as the stepper does.
  void step(int delta);

  void draw(Graphics& g, const Rect& dirty) override;
  void mouseDown(const Event& e) override;
  void keyDown(const Event& e) override;
  bool acceptsFirstResponder() const override { return isEnabled(); }
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::Text; }
  bool becomeFirstResponder() override;

  static constexpr double kStepperWidth = 15;

 private:
  void commit(int hour, int minute);
  void typeDigit(int digit);
  // Text of each part and where it starts inside the text box.
  std::string partText(Part part) const;
  double partX(Part part) const;
  double partWidth(Part part) const;
  Rect fieldRect() const;
  TextStyle style() const;

  ClockStyle style_;
  int hour_ = 0;
  int minute_ = 0;
  Part part_ = Part::Hour;
  int typed_ = -1;  // first digit typed into the selected part, or -1
  Validator validator_;
};

}  // namespace kit
