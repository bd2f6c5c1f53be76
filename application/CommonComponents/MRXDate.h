#pragma once
// A calendar date (month, day, four-digit year) with a day number for cheap comparison and day
// arithmetic: 1 January 1875 is day 1 and each later day adds 1. The day number is wide enough
// for every year from 1 to 9999 (earlier days have numbers of 0 or less), so late dates neither
// wrap round nor stop at a last day.
#include <cstdint>
#include <string>

class CMRXDate {
 public:
  static constexpr int kFirstYear = 1875;  // the year of day 1
  static constexpr int MIN_YEAR = 1;
  static constexpr int MAX_YEAR = 9999;

  int32_t d = 0;
  int m_imonth = 0;
  int m_iday = 0;
  int m_iyear = 0;

  CMRXDate() = default;
  CMRXDate(int month, int day, int year);

  // This day number minus the other's.
  int operator-(const CMRXDate& other) const { return static_cast<int>(d) - static_cast<int>(other.d); }

  // -1, 0 or 1 by year, then month, then day (the day numbers are not looked at).
  int Compare(const CMRXDate& other) const;

  // 1 (Sunday) to 7 (Saturday).
  int DayOfWeek() const;

  // "Weekday, Month day" in the string table's language; empty for a month outside 1-12.
  std::string GetDayMonthName() const;

  // A month outside 1-12 counts as 1 or as the whole year; a day outside the month runs on into
  // the next months (or back). A year before MIN_YEAR or after MAX_YEAR gives the first or last day.
  static int32_t mdy_to_d(int month, int day, int year);
  static void d_to_mdy(int32_t dayNumber, int& month, int& day, int& year);
  // The day numbers of 1 January MIN_YEAR and 31 December MAX_YEAR: day arithmetic stops there.
  static int32_t firstDayNumber();
  static int32_t lastDayNumber();

  // Whole weeks from `from` to `to` when `from` is earlier, else 0.
  static int NumberWeeks(const CMRXDate& from, const CMRXDate& to);
  // Recomputes both day numbers from their dates; the days from one to the other, both counted.
  static int GetDifference(CMRXDate& a, CMRXDate& b);

  // dst = src plus or minus days; src and dst may be the same object.
  static void AddDays(const CMRXDate& src, CMRXDate& dst, int days);
  static void SubDays(const CMRXDate& src, CMRXDate& dst, int days);
  static void AddOneWeek(const CMRXDate& src, CMRXDate& dst);

  // The last n + 1 weeks ending today (n = 0: the last seven days, today included).
  static void getDayRangeFromCurrentDate(int n, CMRXDate& from, CMRXDate& to);
  static void getDayRange(int n, const CMRXDate& today, CMRXDate& from, CMRXDate& to);

  static bool isLeapYear(int year);
  static int daysInMonth(int month, int year);

  // Today's date in the local time zone (a test can fix "now", see WallClock).
  static CMRXDate today();

  // Day count of a proleptic Gregorian date (1 January 1970 = 0), for any year, and back;
  // the arithmetic that does not fit the 16-bit day number uses these.
  static int64_t civilDays(int year, int month, int day);
  static void civilFromDays(int64_t days, int& year, int& month, int& day);
};
