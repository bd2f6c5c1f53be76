#pragma once
// The month calendars that pick the start or the end of a date range (the time frames' and the
// daily statistics' dates). Every one is made here, so that all speak alike: months and weekdays
// from the string table, the weeks starting and the days named in the order of the person's
// locale, and each calendar called by the date it sets, as its field is.
#include <memory>

#include "MonthCalendar.h"

class AppConfig;

class DateRangeCalendar {
 public:
  // A calendar of `frame` for the range's start (or its end), in the program's table.
  static std::shared_ptr<kit::MonthCalendar> make(const kit::Rect& frame, bool start);

  // What calendars call their months, weekdays and days for the table `strings`: the names from
  // the table, the order from the locale its dates are written in (LocaleDateText).
  static kit::CalendarNames names(const AppConfig& strings);
};
