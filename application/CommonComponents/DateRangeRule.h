#pragma once
// The rule every date-range editor applies: a range may not start after today, end before its
// start or end after today. Days are compared as calendar dates.
#include "MRXDate.h"

class DateRangeRule {
 public:
  // String ids of the messages.
  static constexpr int kStartAfterToday = 1510;
  static constexpr int kEndBeforeStart = 1790;
  static constexpr int kEndAfterToday = 1511;

  // The message of the first broken rule, in the order above, or 0 when the range is valid.
  static int message(const CMRXDate& start, const CMRXDate& end, const CMRXDate& today);
  // The same when one end is not known: only the known dates are tested.
  static int message(const CMRXDate* start, const CMRXDate* end, const CMRXDate& today);
};
