#pragma once
// The clock texts of the clock out-of-sync screen and the set-up wizard: the time and the date in
// words, in the string table's language ("08:56 AM Wednesday, December 16, 2026" in US English,
// "mercredi 16 décembre 2026 à 08:56" in French).
#include <ctime>
#include <string>

class MeterClockText {
 public:
  // The meter's clock (hour 0-23, two-digit year) as a local date. Values no calendar holds (a
  // month 13, a day 32) show as the raw numbers instead of a made-up date.
  static std::string meterTime(int hour, int minute, int day, int month, int year, bool twelveHour);
  // The computer's clock at `now`.
  static std::string systemTime(time_t now, bool twelveHour);
  // The set-up wizard's live clock: in US English "h:mm AM Weekday, Month d, yyyy" (no leading
  // zero) or "HH:mm Weekday, Month d, yyyy".
  static std::string wizardClock(time_t now, bool twelveHour);

 private:
  // `twoDigitHour` NO: a 12-hour clock shows hours below 10 with one digit.
  static std::string format(const struct tm& local, bool twelveHour, bool twoDigitHour = true);
};
