/*
 * Turns clock values into display text. Calendar values end in format, which hands the fields of a
 * struct tm to LocaleDateText together with the shared string table. The meter's numbers are
 * range-checked and put into that struct by hand, while the computer's time gets there through
 * localtime_r.
 */
#include "MeterClockText.h"

#include <cstdio>

#include "AppConfig.h"
#include "LocaleDateText.h"
#include "MRXDate.h"

// A struct tm counts years from 1900 and months from 0, so 126 and 11 go out as 2026 and 12.
std::string MeterClockText::format(const struct tm& local, bool twelveHour, bool twoDigitHour) {
  return LocaleDateText(AppConfig::sharedConfigFile())
      .clockReading(local.tm_hour, local.tm_min, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    twelveHour ? LocaleDateText::Clock::TwelveHour : LocaleDateText::Clock::TwentyFourHour, twoDigitHour);
}

std::string MeterClockText::meterTime(int hour, int minute, int day, int month, int year, bool twelveHour) {
  const int fullYear = 2000 + year;
  // The month is tested before daysInMonth is called; the && chain stops at a month 13 and never
  // asks for its length.
  const bool valid = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && month >= 1 && month <= 12 &&
                     year >= 0 && year <= 99 && day >= 1 && day <= CMRXDate::daysInMonth(month, fullYear);
  if (!valid) {
    char raw[64];
    std::snprintf(raw, sizeof raw, "%02d:%02d %02d/%02d/%04d", hour, minute, month, day, fullYear);
    return raw;
  }
  // The meter's own numbers, as they stand: no time zone or daylight-saving change moves them.
  struct tm fields {};
  // The weekday field stays 0; format does not read it.
  fields.tm_year = fullYear - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  return format(fields, twelveHour);
}

std::string MeterClockText::systemTime(time_t now, bool twelveHour) {
  struct tm local {};
  localtime_r(&now, &local);
  return format(local, twelveHour);
}

std::string MeterClockText::wizardClock(time_t now, bool twelveHour) {
  struct tm local {};
  localtime_r(&now, &local);
  return format(local, twelveHour, false);
}
