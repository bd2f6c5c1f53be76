#include "MeterClockText.h"

#include <cstdio>

namespace {

std::string strftimeText(const char* pattern, const struct tm& local) {
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, n);
}

int daysInMonth(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::string MeterClockText::format(const struct tm& local, bool twelveHour, bool twoDigitHour) {
  int hour = local.tm_hour;
  if (twelveHour) hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  char clock[16];
  std::snprintf(clock, sizeof clock, twoDigitHour || !twelveHour ? "%02d:%02d " : "%d:%02d ", hour, local.tm_min);
  std::string text = clock;
  if (twelveHour) text += strftimeText("%p", local) + " ";
  return text + strftimeText("%A, %B ", local) + std::to_string(local.tm_mday) + ", " +
         std::to_string(local.tm_year + 1900);
}

std::string MeterClockText::meterTime(int hour, int minute, int day, int month, int year, bool twelveHour) {
  const int fullYear = 2000 + year;
  const bool valid = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && month >= 1 && month <= 12 &&
                     year >= 0 && year <= 99 && day >= 1 && day <= daysInMonth(month, fullYear);
  if (!valid) {
    char raw[64];
    std::snprintf(raw, sizeof raw, "%02d:%02d %02d/%02d/%04d", hour, minute, month, day, fullYear);
    return raw;
  }
  struct tm local {};
  local.tm_year = fullYear - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  mktime(&local);  // fills in the weekday
  // A time skipped by a daylight-saving change moves; the meter's own numbers stay.
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_mday = day;
  local.tm_mon = month - 1;
  local.tm_year = fullYear - 1900;
  return format(local, twelveHour);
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
