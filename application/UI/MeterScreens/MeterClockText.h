#pragma once
// The clock texts of the clock out-of-sync screen: "hh:mm [AM/PM ]Weekday, Month d, yyyy", with
// the weekday and month names and the AM/PM symbol of the computer's locale.
#include <ctime>
#include <string>

class MeterClockText {
 public:
  // The meter's clock (hour 0-23, two-digit year) as a local date. Values no calendar holds (a
  // month 13, a day 32) show as the raw numbers instead of a made-up date.
  static std::string meterTime(int hour, int minute, int day, int month, int year, bool twelveHour);
  // The computer's clock at `now`.
  static std::string systemTime(time_t now, bool twelveHour);

 private:
  static std::string format(const struct tm& local, bool twelveHour);
};
