#pragma once
// Dates and clock times in words, written in the language of the string table in use: its own
// order, month and weekday names, capitals and punctuation, through ICU. US English keeps the
// forms the program has always written ("Dec 05, 2026", "Wednesday, December 16, 2026",
// "08:56 AM"). Texts are made from calendar fields, so no time zone can move a date.
#include <ctime>
#include <string>

#include <unicode/locid.h>

class AppConfig;

class LocaleDateText {
 public:
  enum class Form {
    MonthDayYear,              // "December 16, 2026"
    ShortMonthDayYear,         // "Dec 16, 2026" (the US form writes the day with two digits)
    ShortMonthDayYearPlain,    // "Dec 6, 2026"
    ShortWeekdayMonthDay,      // "Wed Dec 16"
    WeekdayMonthDayYear,       // "Wednesday, December 16, 2026"
    WeekdayMonthTwoDigitDayYear,  // "Wednesday, December 06, 2026" (two digits in the US form)
    WeekdayMonthTwoDigitDay,      // "Wednesday, December 06"
    WeekdayMonthDay,              // "Wednesday, December 6"
  };
  enum class Clock { TwelveHour, TwentyFourHour };

  // Dates are written in the user's own locale when it speaks the table's language (its
  // region's forms), else in the table's language and region.
  explicit LocaleDateText(const AppConfig& strings);

  std::string date(Form form, int year, int month, int day) const;
  // "08:56 AM", "08:56", "8 h 56 a.m."; the US 12-hour form keeps two hour digits unless
  // `twoDigitHour` is false.
  std::string time(int hour, int minute, Clock clock, bool twoDigitHour = true) const;
  // A clock reading: the weekday, month, day and year in words with the time, joined as the
  // language joins them; the US form puts the time first ("08:56 AM Wednesday, December 16, 2026").
  // The time in it is written as time() writes it.
  std::string clockReading(int hour, int minute, int year, int month, int day, Clock clock,
                           bool twoDigitHour = true) const;
  // The same with the seconds ("08:56:10 AM Wednesday, December 16, 2026").
  std::string clockReadingWithSeconds(int hour, int minute, int second, int year, int month, int day,
                                      Clock clock) const;

  // A moment in the computer's time zone as a short date and time, the hours as the language
  // counts them ("12/31/12 3:07PM" in US English, "31.12.12, 15:07" in German).
  std::string shortDateTime(time_t moment) const;

  // The locale dates are written in for the table `strings`: the user's own when it speaks the
  // table's language, else the table's language and region.
  static icu::Locale localeFor(const AppConfig& strings);

 private:
  bool usEnglish() const;
  std::string format(const char* usPattern, const char* skeleton, double moment) const;
  std::string reading(const char* usTime, const char* timeSkeleton, double moment) const;

  icu::Locale locale_;
};
