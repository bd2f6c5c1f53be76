/*
 * Fixes the clock style at construction, taking it from ICU's short time pattern unless 24-hour
 * mode is requested.
 */
#include "CustomDatePicker.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

CustomDatePicker::CustomDatePicker(const kit::Rect& frame, bool hourMode)
    : kit::DatePicker(frame, hourMode ? ClockStyle::TwentyFourHour : userClockStyle()) {}

kit::DatePicker::ClockStyle CustomDatePicker::userClockStyle() {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  // The cast also yields null when no format could be created, so both cases fall back to 12-hour.
  if (simple == nullptr) return ClockStyle::TwelveHour;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  // "h:mm a" gives the 12-hour clock; "HH:mm" contains neither letter and gives 24-hour.
  return pattern.indexOf(u'a') >= 0 || pattern.indexOf(u'h') >= 0 ? ClockStyle::TwelveHour : ClockStyle::TwentyFourHour;
}
