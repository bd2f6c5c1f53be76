#pragma once
// The reminder editor's time picker: hours and minutes, on a 24-hour clock when asked for,
// otherwise on the clock of the user's locale.
#include "DatePicker.h"

class CustomDatePicker : public kit::DatePicker {
 public:
  CustomDatePicker(const kit::Rect& frame, bool hourMode);

  bool b24HrClock() const { return b24HrClock_; }
  void setB24HrClock(bool on) { b24HrClock_ = on; }
  // The clock style of the user's locale (12-hour when its short time shows a day period).
  static ClockStyle userClockStyle();

 private:
  bool b24HrClock_ = false;
};
