/*
 * Checks calendar arithmetic on day numbers, where 1 January 1875 is day 1, and the wording of
 * dates and clock times in several languages. The arithmetic tests turn month, day and year into a
 * day number and back, then cover differences, week counts and ranges. The wording tests share a
 * fixture that resets the default ICU locale, and the language cases write small string tables to
 * disk and load them through AppConfig. Locale, test clock and shared device object outlive a
 * single test, so a test sets what it relies on before the call, and those that fix the clock
 * clear it at the end.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "AppConfig.h"
#include "DateFormatUtil.h"
#include "LocalMoment.h"
#include "LocaleDateText.h"
#include "MRXDate.h"
#include "WallClock.h"
#include "TempRoot.h"
#include "ZoneScope.h"
#include "stDeviceObject.h"

namespace {

using vantrel::testing::ZoneScope;

// The expected numbers can be worked out by hand. 1875 has 365 days, so 1 January 1876 is 366. 1
// January 1900 is 25 * 365 + 6 leap days + 1 = 9132, and 1 March is 59 days later, 9191, because
// 1900 has no 29 February. The weekday follows from the number as (number + 4) % 7 + 1: day 1
// gives 6, a Friday.
TEST(CMRXDate, DayNumbersAndWeekdays) {
  struct Case {
    int month, day, year;
    unsigned dayNumber;
    int weekday;  // 1 Sunday - 7 Saturday
  } cases[] = {
      {1, 1, 1875, 1, 6},       {1, 2, 1875, 2, 7},     {1, 1, 1876, 366, 7},   {1, 1, 2013, 50405, 3},
      {2, 29, 2000, 45715, 3},  {3, 1, 1900, 9191, 5},  {12, 31, 2053, 65379, 4}, {2, 14, 2013, 50449, 5},
  };
  for (const Case& c : cases) {
    const CMRXDate date(c.month, c.day, c.year);
    EXPECT_EQ(date.d, c.dayNumber) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(date.DayOfWeek(), c.weekday) << c.month << "/" << c.day << "/" << c.year;
    // The static helper takes the year first, unlike the CMRXDate constructor, and must agree with
    // DayOfWeek on the 1 to 7 numbering.
    EXPECT_EQ(DateFormatUtil::weekdayOf(c.year, c.month, c.day), c.weekday);
    int month = 0, day = 0, year = 0;
    CMRXDate::d_to_mdy(date.d, month, day, year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(year, c.year);
  }
}

// Converting a number to a date and back must give the same number, which catches a skipped or
// doubled day at a month, year or century boundary.
TEST(CMRXDate, EveryDayConvertsBothWays) {
  // 1800 to 2200 whole, and the first and last days the day number holds.
  const int32_t from = CMRXDate::mdy_to_d(1, 1, 1800), to = CMRXDate::mdy_to_d(12, 31, 2200);
  // Three stretches are walked: the 400 years from 1800, then 401 days from the lowest day number
  // and 401 days up to the highest. The last one starts at lastDayNumber() - 400, so the loop ends
  // exactly on the limit and never asks for a day beyond it.
  for (int32_t lo : {from, CMRXDate::firstDayNumber(), CMRXDate::lastDayNumber() - 400}) {
    const int32_t hi = lo == from ? to : lo + 400;
    for (int32_t number = lo; number <= hi; ++number) {
      int month = 0, day = 0, year = 0;
      CMRXDate::d_to_mdy(number, month, day, year);
      // ASSERT stops at the first mismatch; one wrong leap day would otherwise report a failure
      // for a long run of later days.
      ASSERT_EQ(CMRXDate::mdy_to_d(month, day, year), number) << month << "/" << day << "/" << year;
    }
  }
}

// A century year is a leap year only when 400 divides it: the day after 28 February is 1 March in
// 1900 but 29 February in 2000.
TEST(CMRXDate, LeapYearsFollowTheGregorianRule) {
  struct Case {
    CMRXDate from;
    int month, day, year;
  } cases[] = {
      {CMRXDate(2, 28, 1900), 3, 1, 1900},
      {CMRXDate(2, 28, 2000), 2, 29, 2000},
      {CMRXDate(2, 28, 2012), 2, 29, 2012},
      {CMRXDate(2, 28, 2013), 3, 1, 2013},
      {CMRXDate(12, 31, 2013), 1, 1, 2014},
  };
  for (Case& c : cases) {
    // Source and result are the same object, so AddDays must not overwrite a field it still has to
    // read.
    CMRXDate::AddDays(c.from, c.from, 1);  // in place
    EXPECT_EQ(c.from.m_imonth, c.month);
    EXPECT_EQ(c.from.m_iday, c.day);
    EXPECT_EQ(c.from.m_iyear, c.year);
    // The day number has to move together with month, day and year, since other calls read it
    // directly.
    EXPECT_EQ(c.from.d, CMRXDate::mdy_to_d(c.month, c.day, c.year));
  }
}

// Dates after 2053 and before 1875 keep their own day numbers: nothing wraps round or sticks.
TEST(CMRXDate, LateAndEarlyDatesKeepTheirOwnDayNumbers) {
  // 5 and 6 June 2054 sit on either side of 65535, the largest 16-bit value, so a day number cut
  // to 16 bits would fall back to 0 on the second. Going down, 31 December 1874 is 0 and 29
  // December is -2, which needs a signed type and a weekday formula that still works below zero.
  struct Case {
    int month, day, year;
    int32_t dayNumber;
    int weekday;
  } cases[] = {
      {1, 1, 2054, 65380, 5}, {6, 5, 2054, 65535, 6}, {6, 6, 2054, 65536, 7},
      {1, 1, 2100, 82181, 6}, {12, 29, 1874, -2, 3},  {12, 31, 9999, 2967595, 6},
  };
  for (const Case& c : cases) {
    const CMRXDate date(c.month, c.day, c.year);
    EXPECT_EQ(date.d, c.dayNumber) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(date.DayOfWeek(), c.weekday) << c.month << "/" << c.day << "/" << c.year;
  }
  CMRXDate a(1, 1, 2054), b(1, 10, 2054);
  // Both end days count: the dates are 9 days apart and the result is 10.
  EXPECT_EQ(CMRXDate::GetDifference(a, b), 10);
  DateFormatUtil util;
  EXPECT_EQ(util.daysBetweenFromDate(CMRXDate(1, 1, 2054), CMRXDate(1, 10, 2054)), 10);
  CMRXDate last(12, 31, 2053), next;
  CMRXDate::AddDays(last, next, 1);
  EXPECT_EQ(next.Compare(CMRXDate(1, 1, 2054)), 0);
  CMRXDate first(1, 1, 1875), before;
  // Day 1 minus 3 is -2, so subtraction passes through zero without stopping there.
  CMRXDate::SubDays(first, before, 3);
  EXPECT_EQ(before.Compare(CMRXDate(12, 29, 1874)), 0);
  EXPECT_EQ(before.d, -2);
  // Day arithmetic stops at the last day the calendar holds.
  CMRXDate end(12, 31, CMRXDate::MAX_YEAR), after;
  CMRXDate::AddDays(end, after, 1);
  EXPECT_EQ(after.d, CMRXDate::lastDayNumber());
  EXPECT_EQ(after.m_iyear, CMRXDate::MAX_YEAR);
  // A year past the maximum gets the last valid day number from the constructor too, not only from
  // AddDays.
  EXPECT_EQ(CMRXDate(1, 1, CMRXDate::MAX_YEAR + 1).d, CMRXDate::lastDayNumber());
}

// Three ways of counting differ here. GetDifference includes both ends and ignores the order of
// its arguments, operator- gives the plain distance, and NumberWeeks counts whole weeks of that
// distance: 13 days make 1 week, where the inclusive 14 would make 2. With the later date first,
// NumberWeeks gives 0.
TEST(CMRXDate, CountsAndComparisons) {
  CMRXDate a(2, 1, 2013), b(2, 14, 2013), same(2, 1, 2013);
  EXPECT_EQ(CMRXDate::GetDifference(a, same), 1);
  EXPECT_EQ(CMRXDate::GetDifference(a, b), 14);
  EXPECT_EQ(CMRXDate::GetDifference(b, a), 14);
  EXPECT_EQ(CMRXDate::NumberWeeks(a, b), 1);
  EXPECT_EQ(CMRXDate::NumberWeeks(b, a), 0);
  EXPECT_EQ(CMRXDate::NumberWeeks(a, same), 0);
  EXPECT_EQ(b - a, 13);
  CMRXDate stale;  // day number 0, fields set directly
  stale.m_imonth = 3;
  stale.m_iday = 1;
  stale.m_iyear = 2013;
  // Compare goes by year, month and day. By day number the answer would be reversed, as stale
  // still holds 0 while 1 February 2013 is 50436.
  EXPECT_EQ(a.Compare(stale), -1);
  EXPECT_EQ(stale.Compare(a), 1);
  EXPECT_EQ(a.Compare(same), 0);
  CMRXDate week;
  CMRXDate::AddOneWeek(a, week);
  EXPECT_EQ(week.m_iday, 8);
}

// The first argument is one less than the number of weeks, and today is part of the range: 1 means
// 14 days, so a range ending on 14 February starts on the 1st, and 0 means 7 days, here reaching
// back over 29 February 2012.
TEST(CMRXDate, LastWeeksEndingToday) {
  CMRXDate from, to;
  CMRXDate::getDayRange(1, CMRXDate(2, 14, 2013), from, to);
  EXPECT_EQ(from.Compare(CMRXDate(2, 1, 2013)), 0);
  EXPECT_EQ(to.Compare(CMRXDate(2, 14, 2013)), 0);
  CMRXDate::getDayRange(0, CMRXDate(3, 3, 2012), from, to);
  EXPECT_EQ(from.Compare(CMRXDate(2, 26, 2012)), 0);

  ZoneScope zone("Pacific/Kiritimati");  // UTC+14
  setWallClockForTesting(1360843200);    // 14 February 2013 12:00 UTC = 15 February there
  CMRXDate::getDayRangeFromCurrentDate(1, from, to);
  EXPECT_EQ(to.Compare(CMRXDate(2, 15, 2013)), 0);
  EXPECT_EQ(from.Compare(CMRXDate(2, 2, 2013)), 0);
  setWallClockForTesting(std::nullopt);
}

// The report time frames end on the computer's day: just after its midnight and just before
// the next, on the days Europe and North America change their clocks in 2026 and right after,
// where a day is 23 or 25 hours long. The cases hold in every zone.
TEST(CMRXDate, TimeFramesEndOnTheComputersDayAcrossAChangeOfTheClocks) {
  // The start has to be found by calendar days, not by taking off blocks of 24 hours. Where the
  // clocks went forward on 29 March, 13 * 24 hours before 00:30 on 30 March is 23:30 on 16 March,
  // one day short of the expected 17 March.
  struct Case {
    int month, day, hour, minute;
    int weeks;  // the time frame: the last weeks + 1 ending today
    int fromMonth, fromDay;
  } cases[] = {
      {3, 29, 0, 30, 0, 3, 23},  {3, 29, 23, 30, 0, 3, 23}, {3, 30, 0, 30, 1, 3, 17},
      {3, 8, 0, 30, 0, 3, 2},    {3, 9, 0, 1, 1, 2, 24},    {3, 9, 23, 59, 3, 2, 10},
      {10, 25, 23, 59, 0, 10, 19}, {10, 26, 0, 0, 1, 10, 13}, {11, 1, 1, 30, 0, 10, 26},
      {11, 2, 0, 30, 1, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << " " << c.hour << ":" << c.minute);
    setWallClockForTesting(vantrel_test::localMoment(2026, c.month, c.day, c.hour, c.minute, 0, true));
    CMRXDate from, to;
    CMRXDate::getDayRangeFromCurrentDate(c.weeks, from, to);
    EXPECT_EQ(to.Compare(CMRXDate(c.month, c.day, 2026)), 0) << to.m_imonth << "/" << to.m_iday;
    EXPECT_EQ(from.Compare(CMRXDate(c.fromMonth, c.fromDay, 2026)), 0) << from.m_imonth << "/" << from.m_iday;
  }
  setWallClockForTesting(std::nullopt);
}

class DateTexts : public ::testing::Test {
 protected:
  // The default ICU locale belongs to the whole process and some tests below change it, so it is
  // put back to US English before each test of this fixture.
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  DateFormatUtil util;
};

TEST_F(DateTexts, NamesAndLongFormats) {
  const CMRXDate date(2, 5, 2013);
  EXPECT_EQ(util.getMonthName(2), "February");
  EXPECT_EQ(util.getMonthShortName(12), "Dec");
  // Months outside 1 to 12 give an empty name; 0 and 13 are the nearest values on either side.
  EXPECT_EQ(util.getMonthName(0), "");
  EXPECT_EQ(util.getMonthShortName(13), "");
  EXPECT_EQ(util.longDateFormat(date), "February 5, 2013");
  EXPECT_EQ(util.longDateFormatWithMonthShortNameFirst(date), "Feb 05, 2013");
  EXPECT_EQ(util.longDateFormatWithMonthShortNameFirst(CMRXDate(2, 15, 2013)), "Feb 15, 2013");
  EXPECT_EQ(util.longDateFormatWithShortDayNameFirst(date), "Tue Feb 5");
  EXPECT_EQ(util.longDateFormatWithDayNameFirst(date), "Tuesday, February 05, 2013");
  EXPECT_EQ(util.longDateFormatWithDayNameFirstNoYear(date), "Tuesday, February 05");
  EXPECT_EQ(date.GetDayMonthName(), "Tuesday, February 5");
  // With month 13 only the absence of "ID:" is checked, not the text itself.
  EXPECT_EQ(CMRXDate(13, 5, 2013).GetDayMonthName().find("ID:"), std::string::npos);
}

TEST_F(DateTexts, WeekdaysDoNotShiftInFarTimeZones) {
  // The zones run from UTC+14 to UTC-12; the sign in Etc/GMT+12 is inverted, so it lies west of
  // Greenwich. A date turned into a moment in one zone and read in another would slip to a
  // neighbouring day at these ends.
  for (const char* zone : {"Pacific/Kiritimati", "Pacific/Tongatapu", "Pacific/Pago_Pago", "Etc/GMT+12", "UTC"}) {
    ZoneScope scope(zone);
    int weekday = -1;
    // The weekday comes back through the second argument, and the return value is a separate 1.
    // Tuesday is 2 here but 3 from CMRXDate::DayOfWeek, so the two numberings cannot be mixed.
    EXPECT_EQ(util.dayOfTheWeek(CMRXDate(1, 1, 2013), weekday), 1);
    EXPECT_EQ(weekday, 2) << zone;  // Tuesday
    EXPECT_EQ(util.longDateFormatWithDayNameFirst(CMRXDate(1, 1, 2013)), "Tuesday, January 01, 2013") << zone;
    // The year comes first and has two digits: 13 is read as 2013.
    EXPECT_EQ(util.meterDateInWords(13, 1, 1), "Tuesday, January 1, 2013") << zone;
    EXPECT_EQ(util.daysBetweenFromDate(CMRXDate(3, 30, 2013), CMRXDate(3, 31, 2013)), 2) << zone;
  }
}

// A string table that holds only its own language code, in a folder of its own.
class TableOf {
 public:
  // The code must have the form "FR_CA": two letters, one separator, then the region, split here
  // into "FR" and "CA".
  explicit TableOf(const std::string& code) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before AppConfig is pointed at the folder.
    std::ofstream(root_.path() + "/" + code + "_App_Strings.xml")
        << "<Strings>\n  <String><Id>1000</Id><Value>" << code << "</Value></String>\n</Strings>\n";
    strings_ = AppConfig(root_.path(), code.substr(0, 2), code.substr(3));
  }
  const AppConfig& strings() const { return strings_; }

 private:
  // Declared before strings_, so the folder exists when the table is loaded and is destroyed after
  // it.
  vantrel::testing::TempRoot root_;
  AppConfig strings_;
};

// Dates follow the table's language, whatever the user's locale: its order, names, capitals and
// punctuation; a user whose locale speaks the table's language gets the region's own forms.
TEST_F(DateTexts, DatesInWordsFollowTheTablesLanguage) {
  using Form = LocaleDateText::Form;
  struct Case {
    const char* table;
    const char* userLocale;
    Form form;
    const char* expected;
  } cases[] = {
      {"EN_US", "de_DE", Form::WeekdayMonthTwoDigitDayYear, "Wednesday, December 02, 2026"},
      {"EN_US", "en_US", Form::ShortMonthDayYear, "Dec 02, 2026"},
      {"EN_US", "fr_FR", Form::ShortWeekdayMonthDay, "Wed Dec 2"},
      {"DE_DE", "en_US", Form::WeekdayMonthTwoDigitDayYear, "Mittwoch, 2. Dezember 2026"},
      {"DE_DE", "en_US", Form::ShortMonthDayYear, "2. Dez. 2026"},
      {"FR_FR", "en_US", Form::WeekdayMonthDayYear, "mercredi 2 décembre 2026"},
      {"FR_CA", "en_US", Form::WeekdayMonthTwoDigitDay, "mercredi 2 décembre"},
      {"ES_ES", "en_US", Form::MonthDayYear, "2 de diciembre de 2026"},
      {"IT_IT", "it_IT", Form::ShortWeekdayMonthDay, "mer 2 dic"},
      {"NL_NL", "en_GB", Form::WeekdayMonthDay, "woensdag 2 december"},
      {"EN_GB", "de_DE", Form::MonthDayYear, "2 December 2026"},
      {"EN_GB", "en_US", Form::MonthDayYear, "December 2, 2026"},  // the user's own English
      {"EN_GB", "en_US_POSIX", Form::MonthDayYear, "2 December 2026"},  // the C locale chose none
      {"DE_DE", "de_AT", Form::MonthDayYear, "2. Dezember 2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " for a user in " + c.userLocale);
    UErrorCode status = U_ZERO_ERROR;
    // Set before the text is made, because the expected form depends on table and user together:
    // the EN_GB table gives "2 December 2026" to a German user and "December 2, 2026" to an
    // American one.
    icu::Locale::setDefault(icu::Locale(c.userLocale), status);
    const TableOf table(c.table);
    EXPECT_EQ(LocaleDateText(table.strings()).date(c.form, 2026, 12, 2), c.expected);
  }
  // The region's own names where the user's locale speaks the table's language.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("de_AT"), status);
  // January tells the regions apart: Austria writes Jänner where Germany writes Januar, while
  // Dezember in the case above is the same in both.
  EXPECT_EQ(LocaleDateText(TableOf("DE_DE").strings()).date(Form::MonthDayYear, 2027, 1, 5), "5. Jänner 2027");
  // A table without its code: the user's locale.
  icu::Locale::setDefault(icu::Locale("fr_FR"), status);
  EXPECT_EQ(LocaleDateText(AppConfig()).date(Form::MonthDayYear, 2026, 12, 2), "2 décembre 2026");
}

// Clock readings: the US form keeps its time first; other languages join date and time in their
// own order and words, with their own hours, on either clock.
TEST_F(DateTexts, ClockReadingsFollowTheTablesLanguage) {
  using Clock = LocaleDateText::Clock;
  // The user's locale stays en_US from SetUp, so the other languages take their forms from the
  // table alone. Hours differ too: 8:56 is "08:56" in German, "08 h 56" in Canadian French and
  // "8:56" in Spanish.
  struct Case {
    const char* table;
    Clock clock;
    const char* expected;
  } cases[] = {
      {"EN_US", Clock::TwelveHour, "08:56 AM Wednesday, December 16, 2026"},
      {"EN_US", Clock::TwentyFourHour, "08:56 Wednesday, December 16, 2026"},
      {"DE_DE", Clock::TwentyFourHour, "Mittwoch, 16. Dezember 2026 um 08:56"},
      {"FR_CA", Clock::TwentyFourHour, "mercredi 16 décembre 2026 à 08 h 56"},
      {"ES_ES", Clock::TwentyFourHour, "miércoles, 16 de diciembre de 2026, 8:56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const TableOf table(c.table);
    EXPECT_EQ(LocaleDateText(table.strings()).clockReading(8, 56, 2026, 12, 16, c.clock), c.expected);
  }
  // On the 12-hour clock the language's own marker, wherever it puts it.
  const LocaleDateText spanish(TableOf("ES_ES").strings());
  const std::string reading = spanish.clockReading(20, 5, 2026, 12, 16, Clock::TwelveHour);
  const std::string time = spanish.time(20, 5, Clock::TwelveHour);
  EXPECT_NE(time.find("8:05"), std::string::npos) << time;
  EXPECT_NE(time.find("p."), std::string::npos) << time;
  // The full reading must contain exactly the text time() gives for the same moment and clock, so
  // the two cannot drift apart.
  EXPECT_NE(reading.find(time), std::string::npos) << reading;
  // With false as the last argument the hour has no leading zero, unlike the "08:56 AM" of the US
  // reading above.
  EXPECT_EQ(LocaleDateText(TableOf("EN_US").strings()).time(20, 5, Clock::TwelveHour, false), "8:05 PM");
}

TEST_F(DateTexts, DayCountsAndOffsets) {
  EXPECT_EQ(util.daysBetweenFromDate(CMRXDate(2, 1, 2013), CMRXDate(2, 1, 2013)), 1);
  EXPECT_EQ(util.daysBetweenFromDate(CMRXDate(2, 1, 2013), CMRXDate(2, 14, 2013)), 14);
  // December, January and February 2013 have 31 + 31 + 28 = 90 days, and counting both ends makes
  // 91.
  EXPECT_EQ(util.daysBetweenFromDate(CMRXDate(12, 1, 2012), CMRXDate(3, 1, 2013)), 91);
  CMRXDate out;
  util.getDateFromToday(CMRXDate(1, 1, 2013), -1, out);
  EXPECT_EQ(out.Compare(CMRXDate(12, 31, 2012)), 0);
  // Two days on from 28 February 2012 is 1 March, since 29 February takes up the first.
  util.getDateFromToday(CMRXDate(2, 28, 2012), 2, out);
  EXPECT_EQ(out.Compare(CMRXDate(3, 1, 2012)), 0);
  // This moment is 12:00 UTC on 14 February 2013, which is 21:00 the same day in Tokyo.
  setWallClockForTesting(1360843200);
  ZoneScope zone("Asia/Tokyo");
  util.getDateFromToday(0, out);
  EXPECT_EQ(out.Compare(CMRXDate(2, 14, 2013)), 0);
  EXPECT_EQ(util.dateFormatterToString(1360843200), "02/14/2013");
  setWallClockForTesting(std::nullopt);
}

// The formatter takes no date and reads the shared device object instead, so the fields must be
// filled before the call. The year is stored with two digits, and 13 comes out as 2013.
TEST_F(DateTexts, MeterDateFromTheDeviceData) {
  stDeviceObject& device = stDeviceObject::sharedDevObj();
  device.nYear_$date = 13;
  device.nMonth_$date = 12;
  device.nDate_$date = 31;
  EXPECT_EQ(util.longDateFormatWithDayNameFirstAsPerLocale(), "Tuesday, December 31, 2013");
}

}  // namespace
