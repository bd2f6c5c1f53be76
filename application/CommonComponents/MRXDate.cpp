/*
 * Converts between month, day and year and a running day number, and does date arithmetic on that
 * number. civilDays() and civilFromDays() do the calendar work as a count from 1 January 1970, and
 * dayZero() shifts it to the class's own count. A date holds both forms side by side: Compare()
 * reads the fields, while DayOfWeek() and AddDays() read d. Code that changes a field must
 * therefore renew d, as GetDifference() does.
 */
#include "MRXDate.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "AppConfig.h"
#include "LocaleDateText.h"
#include "LocalizedFormat.h"
#include "WallClock.h"

namespace {

constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The civil day count of day 0 (31 December 1874).
int64_t dayZero() { return CMRXDate::civilDays(CMRXDate::kFirstYear, 1, 1) - 1; }

int32_t clampedDayNumber(int64_t number) {
  return static_cast<int32_t>(std::clamp<int64_t>(number, CMRXDate::firstDayNumber(), CMRXDate::lastDayNumber()));
}

}  // namespace

bool CMRXDate::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int CMRXDate::daysInMonth(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kMonthDays[static_cast<size_t>(month - 1)];
}

// The fields are kept as given while d is computed, so they can disagree: 31 February 2023 keeps
// its fields, but d is that of 3 March.
CMRXDate::CMRXDate(int month, int day, int year)
    : d(mdy_to_d(month, day, year)), m_imonth(month), m_iday(day), m_iyear(year) {}

int32_t CMRXDate::firstDayNumber() { return static_cast<int32_t>(civilDays(MIN_YEAR, 1, 1) - dayZero()); }

int32_t CMRXDate::lastDayNumber() { return static_cast<int32_t>(civilDays(MAX_YEAR, 12, 31) - dayZero()); }

int32_t CMRXDate::mdy_to_d(int month, int day, int year) {
  if (year < MIN_YEAR) return firstDayNumber();
  if (year > MAX_YEAR) return lastDayNumber();
  // Month 13 is let through and adds all twelve months, which gives the January after; higher
  // months are treated alike.
  const int months = std::clamp(month, 1, 13) - 1;
  int64_t number = civilDays(year, 1, 1) - dayZero();
  for (int m = 1; m <= months; ++m) number += daysInMonth(m, year);
  return clampedDayNumber(number + day - 1);
}

void CMRXDate::d_to_mdy(int32_t dayNumber, int& month, int& day, int& year) {
  civilFromDays(dayZero() + clampedDayNumber(dayNumber), year, month, day);
}

int CMRXDate::Compare(const CMRXDate& other) const {
  if (m_iyear != other.m_iyear) return m_iyear < other.m_iyear ? -1 : 1;
  if (m_imonth != other.m_imonth) return m_imonth < other.m_imonth ? -1 : 1;
  if (m_iday != other.m_iday) return m_iday < other.m_iday ? -1 : 1;
  return 0;
}

int CMRXDate::DayOfWeek() const {
  // Day 1 was a Friday (6).
  const int r = static_cast<int>(((static_cast<int64_t>(d) - 1) % 7 + 7) % 7);
  // Sunday is 1 and Saturday 7: day 2 has r = 1 and gives 7, day 3 has r = 2 and gives 1.
  return r < 2 ? r + 6 : r - 1;
}

std::string CMRXDate::GetDayMonthName() const {
  if (m_imonth < 1 || m_imonth > 12) return "";
  return LocaleDateText(AppConfig::sharedConfigFile()).date(LocaleDateText::Form::WeekdayMonthDay, m_iyear, m_imonth, m_iday);
}

int CMRXDate::NumberWeeks(const CMRXDate& from, const CMRXDate& to) {
  // Part weeks are dropped, so 13 days count as 1; equal or reversed dates give 0.
  return from.Compare(to) == -1 ? (to.d - from.d) / 7 : 0;
}

int CMRXDate::GetDifference(CMRXDate& a, CMRXDate& b) {
  a.d = mdy_to_d(a.m_imonth, a.m_iday, a.m_iyear);
  b.d = mdy_to_d(b.m_imonth, b.m_iday, b.m_iyear);
  // Both end days count: a date with itself gives 1, and 1 to 7 March gives 7 in either order.
  return std::abs(a.d - b.d) + 1;
}

void CMRXDate::AddDays(const CMRXDate& src, CMRXDate& dst, int days) {
  // Added in 64 bits so a large count cannot overflow before the clamp. The sum is taken before
  // dst is written, so src and dst may be the same object.
  const int32_t number = clampedDayNumber(static_cast<int64_t>(src.d) + days);
  dst.d = number;
  d_to_mdy(number, dst.m_imonth, dst.m_iday, dst.m_iyear);
}

void CMRXDate::SubDays(const CMRXDate& src, CMRXDate& dst, int days) { AddDays(src, dst, -days); }

void CMRXDate::AddOneWeek(const CMRXDate& src, CMRXDate& dst) { AddDays(src, dst, 7); }

int64_t CMRXDate::civilDays(int year, int month, int day) {
  // Days from civil (proleptic Gregorian), after H. Hinnant's public-domain algorithm.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // falls in era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  // Months run from March as 0, which puts the leap day at the year's end. The formula gives the
  // days before a month: 31 for April, 61 for May.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CMRXDate::civilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get their year back here.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

CMRXDate CMRXDate::today() {
  const time_t now = wallClockNow();
  struct tm local {};
  localtime_r(&now, &local);
  return CMRXDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

void CMRXDate::getDayRange(int n, const CMRXDate& today, CMRXDate& from, CMRXDate& to) {
  // Work on calendar dates, so that the locale's way of writing dates plays no part.
  int year = 0, month = 0, day = 0;
  // The range includes today and spans n + 1 weeks: n = 0 starts 6 days back, n = 1 starts 13 days
  // back.
  civilFromDays(civilDays(today.m_iyear, today.m_imonth, today.m_iday) - 7L * (n + 1) + 1, year, month, day);
  from = CMRXDate(month, day, year);
  to = CMRXDate(today.m_imonth, today.m_iday, today.m_iyear);
}

void CMRXDate::getDayRangeFromCurrentDate(int n, CMRXDate& from, CMRXDate& to) { getDayRange(n, today(), from, to); }
