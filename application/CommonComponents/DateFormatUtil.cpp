#include "DateFormatUtil.h"

#include <memory>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "AppConfig.h"
#include "DefaultLocaleCache.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::string twoDigits(int value) { return paddedNumber(value, 2); }

// "Weekday, Month d, yyyy" of the default locale in UTC; null when ICU cannot make it.
const icu::SimpleDateFormat* dateInWordsFormat() {
  return keptForDefaultLocale<icu::SimpleDateFormat>([](const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8("EEEE, MMMM d, yyyy"), locale,
                                                          status);
    if (U_FAILURE(status)) return std::unique_ptr<icu::SimpleDateFormat>();
    format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    return format;
  });
}

}  // namespace

DateFormatUtil::DateFormatUtil() : strings_(AppConfig::sharedConfigFile()) {}

std::string DateFormatUtil::dateFormatterToString(time_t moment) const {
  struct tm local {};
  localtime_r(&moment, &local);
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

void DateFormatUtil::getDateFromToday(const CMRXDate& date, int n, CMRXDate& out) const {
  int year = 0, month = 0, day = 0;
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
  return static_cast<int>(days) + 1;
}

std::string DateFormatUtil::longDateFormat(const CMRXDate& date) const {
  return getMonthName(date.m_imonth) + " " + std::to_string(date.m_iday) + ", " + std::to_string(date.m_iyear);
}

std::string DateFormatUtil::longDateFormatWithMonthShortNameFirst(const CMRXDate& date) const {
  return getMonthShortName(date.m_imonth) + " " + twoDigits(date.m_iday) + ", " + std::to_string(date.m_iyear);
}

std::string DateFormatUtil::longDateFormatWithShortDayNameFirst(const CMRXDate& date) const {
  return weekdayName(weekdayOf(date.m_iyear, date.m_imonth, date.m_iday), true) + " " +
         getMonthShortName(date.m_imonth) + " " + std::to_string(date.m_iday);
}

std::string DateFormatUtil::longDateFormatWithDayNameFirst(const CMRXDate& date) const {
  return longDateFormatWithDayNameFirstNoYear(date) + ", " + std::to_string(date.m_iyear);
}

std::string DateFormatUtil::longDateFormatWithDayNameFirstNoYear(const CMRXDate& date) const {
  return weekdayName(weekdayOf(date.m_iyear, date.m_imonth, date.m_iday), false) + ", " +
         getMonthName(date.m_imonth) + " " + twoDigits(date.m_iday);
}

std::string DateFormatUtil::meterDateInWords(int year2, int month, int day) const {
  // The calendar date is formatted in UTC from a UTC moment, so no time zone can move it.
  const icu::SimpleDateFormat* format = dateInWordsFormat();
  if (!format) return "";
  const int64_t days = CMRXDate::civilDays(2000 + year2, month, day);
  const UDate moment = static_cast<UDate>(days) * 86400000.0;
  icu::UnicodeString text;
  format->format(moment, text);
  return utf8(text);
}

std::string DateFormatUtil::longDateFormatWithDayNameFirstAsPerLocale() const {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  return meterDateInWords(device.nYear_$date, device.nMonth_$date, device.nDate_$date);
}

int DateFormatUtil::dayOfTheWeek(const CMRXDate& date, int& weekday) const {
  weekday = weekdayOf(date.m_iyear, date.m_imonth, date.m_iday) - 1;
  return 1;
}

int DateFormatUtil::weekdayOf(int year, int month, int day) {
  // 1 January 1970 was a Thursday (5).
  const int64_t days = CMRXDate::civilDays(year, month, day);
  const int64_t index = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
  return static_cast<int>(index) + 1;
}

std::string DateFormatUtil::weekdayName(int weekday, bool abbreviated) {
  if (weekday < 1 || weekday > 7) return "";
  const icu::DateFormatSymbols* symbols = keptForDefaultLocale<icu::DateFormatSymbols>([](const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::DateFormatSymbols>(locale, status);
    if (U_FAILURE(status)) made.reset();
    return made;
  });
  if (!symbols) return "";
  int32_t count = 0;
  const icu::UnicodeString* names = abbreviated ? symbols->getShortWeekdays(count) : symbols->getWeekdays(count);
  // ICU's lists start at index 1 = Sunday.
  return weekday < count ? utf8(names[weekday]) : "";
}
