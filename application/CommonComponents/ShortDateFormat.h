#pragma once
// The user's short date for typed dates: reading a text strictly in the user's order of day,
// month and year, and writing a calendar date in that order with a four-digit year and "/"
// between the parts. Both work on calendar dates, never on moments, so the time zone cannot
// move a date to the day before or after.
#include <optional>
#include <string>
#include <string_view>

#include "MRXDate.h"

class GlobalVariableClass;

class ShortDateFormat {
 public:
  // The user's format as the application state read it (separator and positions).
  explicit ShortDateFormat(const GlobalVariableClass& state);
  // `separator` is "/", "." or "-" (anything else: "/" only); positions 0-2 of the parts; the
  // pads say whether month and day are written with two digits.
  ShortDateFormat(std::string separator, int monthIndex, int daysIndex, int yearIndex, bool padMonth = false,
                  bool padDay = false);

  // The date of a typed text, or nothing. The text splits at the user's separator into three
  // parts, else at "/"; each part is digits only; the month is 1-12, the day 1-31 and below 30
  // in February, the year 2000 or later, and the day must exist in that month and year.
  std::optional<CMRXDate> parse(std::string_view text) const;

  // The date in the user's order with a four-digit year, joined by "/" ("3/1/2013").
  std::string format(const CMRXDate& date) const;

  int monthIndex() const { return monthIndex_; }
  int daysIndex() const { return daysIndex_; }
  int yearIndex() const { return yearIndex_; }

 private:
  std::string separator_;
  int monthIndex_ = 0;
  int daysIndex_ = 1;
  int yearIndex_ = 2;
  bool padMonth_ = false;
  bool padDay_ = false;
};
