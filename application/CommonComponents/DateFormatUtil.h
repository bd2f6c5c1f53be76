#pragma once
// The application's date texts. Month names alone come from the string table; dates in words
// are written in the table's language (LocaleDateText). Every operation works on calendar dates,
// so that a date never moves to the day before or after in time zones far from UTC.
#include <ctime>
#include <string>

#include "LocaleDateText.h"
#include "MRXDate.h"

class AppConfig;

class DateFormatUtil {
 public:
  DateFormatUtil();
  explicit DateFormatUtil(const AppConfig& strings) : strings_(strings) {}

  // "MM/dd/yyyy" of a moment, in the local time zone.
  std::string dateFormatterToString(time_t moment) const;
  // The moment's date in the user's order of day, month and year, "/"-separated, four-digit year.
  std::string dateFormatterToStringShortYear(time_t moment) const;

  // Full (string ids 1399-1410) and short (1698-1709) month names; empty outside 1-12.
  std::string getMonthName(int month) const;
  std::string getMonthShortName(int month) const;
  // Weekday names (string ids 1411-1417), 1 Sunday to 7 Saturday as DayOfWeek counts them; empty
  // outside 1-7.
  std::string getWeekdayName(int weekday) const;

  // out = date plus n days (n may be negative).
  void getDateFromToday(const CMRXDate& date, int n, CMRXDate& out) const;
  // out = today plus n days.
  void getDateFromToday(int n, CMRXDate& out) const;

  // Days from `from` to `to`, both counted (a date and the next day: 2).
  int daysBetweenFromDate(const CMRXDate& from, const CMRXDate& to) const;

  // Dates in words, in US English as shown; empty for a month outside 1-12.
  // "Month d, yyyy"
  std::string longDateFormat(const CMRXDate& date) const;
  // "Mon dd, yyyy"
  std::string longDateFormatWithMonthShortNameFirst(const CMRXDate& date) const;
  // "Wkd Mon d"
  std::string longDateFormatWithShortDayNameFirst(const CMRXDate& date) const;
  // "Weekday, Month dd, yyyy"
  std::string longDateFormatWithDayNameFirst(const CMRXDate& date) const;
  // "Weekday, Month dd"
  std::string longDateFormatWithDayNameFirstNoYear(const CMRXDate& date) const;
  // The meter's date of the UI device data in words in the table's language: "Tuesday, January 15, 2013".
  std::string longDateFormatWithDayNameFirstAsPerLocale() const;
  // The same for any meter clock (two-digit year).
  std::string meterDateInWords(int year2, int month, int day) const;

  // Sets `weekday` to 0 (Sunday) - 6 (Saturday) and returns 1.
  int dayOfTheWeek(const CMRXDate& date, int& weekday) const;

  // 1 (Sunday) to 7 (Saturday) of any Gregorian date.
  static int weekdayOf(int year, int month, int day);

 private:
  std::string inWords(LocaleDateText::Form form, const CMRXDate& date) const;

  const AppConfig& strings_;
};
