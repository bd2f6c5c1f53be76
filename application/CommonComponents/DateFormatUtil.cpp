/*
 * Writes dates as text and does calendar arithmetic. The worded formats differ only in the form
 * they hand to inWords(), which turns away a month without a name. Day arithmetic converts to
 * CMRXDate day numbers, so month and year ends need no special case. The string table is held by
 * reference and must outlive the object.
 */
#include "DateFormatUtil.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

std::string twoDigits(int value) { return paddedNumber(value, 2); }

}  // namespace

DateFormatUtil::DateFormatUtil() : strings_(AppConfig::sharedConfigFile()) {}

std::string DateFormatUtil::dateFormatterToString(time_t moment) const {
  struct tm local {};
  localtime_r(&moment, &local);
  // tm_mon counts from 0 and tm_year from 1900: January 2013 arrives as 0 and 113.
  return twoDigits(local.tm_mon + 1) + "/" + twoDigits(local.tm_mday) + "/" +
         paddedNumber(local.tm_year + 1900, 4);
}

std::string DateFormatUtil::dateFormatterToStringShortYear(time_t moment) const {
  return GlobalVariableClass::sharedGlobalVariableClass().dateFormatterToString(moment);
}

std::string DateFormatUtil::getMonthName(int month) const {
  return month >= 1 && month <= 12 ? strings_.getValueOfKey(1398 + month) : "";
}

std::string DateFormatUtil::getMonthShortName(int month) const {
  return month >= 1 && month <= 12 ? strings_.getValueOfKey(1697 + month) : "";
}

std::string DateFormatUtil::getWeekdayName(int weekday) const {
  return weekday >= 1 && weekday <= 7 ? strings_.getValueOfKey(1410 + weekday) : "";
}

void DateFormatUtil::getDateFromToday(const CMRXDate& date, int n, CMRXDate& out) const {
  int year = 0, month = 0, day = 0;
  // Adding 3 to 30 January gives 2 February. The result goes to locals first, so out may be the
  // same object as date.
  CMRXDate::civilFromDays(CMRXDate::civilDays(date.m_iyear, date.m_imonth, date.m_iday) + n, year, month, day);
  // Only month, day and year change; the caller's day number stays as it was.
  out.m_imonth = month;
  out.m_iday = day;
  out.m_iyear = year;
}

void DateFormatUtil::getDateFromToday(int n, CMRXDate& out) const { getDateFromToday(CMRXDate::today(), n, out); }

int DateFormatUtil::daysBetweenFromDate(const CMRXDate& from, const CMRXDate& to) const {
  const int64_t days = CMRXDate::civilDays(to.m_iyear, to.m_imonth, to.m_iday) -
                       CMRXDate::civilDays(from.m_iyear, from.m_imonth, from.m_iday);
  // Both ends count: 10 to 12 March gives 3, the same date gives 1, and a `to` one day before
  // `from` gives 0.
  return static_cast<int>(days) + 1;
}

// Only the month is checked here; day and year are passed on as given.
std::string DateFormatUtil::inWords(LocaleDateText::Form form, const CMRXDate& date) const {
  // A month outside 1-12 has no name: no text rather than a made-up date.
  if (date.m_imonth < 1 || date.m_imonth > 12) return "";
  return LocaleDateText(strings_).date(form, date.m_iyear, date.m_imonth, date.m_iday);
}

std::string DateFormatUtil::longDateFormat(const CMRXDate& date) const {
  return inWords(LocaleDateText::Form::MonthDayYear, date);
}

std::string DateFormatUtil::longDateFormatWithMonthShortNameFirst(const CMRXDate& date) const {
  return inWords(LocaleDateText::Form::ShortMonthDayYear, date);
}

std::string DateFormatUtil::longDateFormatWithShortDayNameFirst(const CMRXDate& date) const {
  return inWords(LocaleDateText::Form::ShortWeekdayMonthDay, date);
}

std::string DateFormatUtil::longDateFormatWithDayNameFirst(const CMRXDate& date) const {
  return inWords(LocaleDateText::Form::WeekdayMonthTwoDigitDayYear, date);
}

std::string DateFormatUtil::longDateFormatWithDayNameFirstNoYear(const CMRXDate& date) const {
  return inWords(LocaleDateText::Form::WeekdayMonthTwoDigitDay, date);
}

std::string DateFormatUtil::meterDateInWords(int year2, int month, int day) const {
  // Year 13 becomes 2013, so a four-digit year must not be passed.
  return inWords(LocaleDateText::Form::WeekdayMonthDayYear, CMRXDate(month, day, 2000 + year2));
}

std::string DateFormatUtil::longDateFormatWithDayNameFirstAsPerLocale() const {
  // Read at each call, so the text follows the date the device object holds at that moment.
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  return meterDateInWords(device.nYear_$date, device.nMonth_$date, device.nDate_$date);
}

int DateFormatUtil::dayOfTheWeek(const CMRXDate& date, int& weekday) const {
  // weekdayOf() counts from 1, this method from 0. The returned 1 is constant and says nothing
  // about the date.
  weekday = weekdayOf(date.m_iyear, date.m_imonth, date.m_iday) - 1;
  return 1;
}

int DateFormatUtil::weekdayOf(int year, int month, int day) {
  // 1 January 1970 was a Thursday (5).
  const int64_t days = CMRXDate::civilDays(year, month, day);
  // The remainder is negative for dates before 1970, so 7 is added before the second modulo. Day 0
  // gives 4, returned as 5 (Thursday); day -1 gives 3, returned as 4 (Wednesday).
  const int64_t index = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
  return static_cast<int>(index) + 1;
}
