#include "DateRangeCalendar.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "AppConfig.h"
#include "DateFormatUtil.h"
#include "LocaleDateText.h"

namespace {

// What screen readers call the calendars: the names of the dates they set.
constexpr int kStartDateName = 1108, kEndDateName = 1308;
constexpr int kTableLanguageText = 1000;

// The weekday the locale's weeks start on, 0 Sunday.
int firstWeekday(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  if (U_FAILURE(status)) return 0;
  const UCalendarDaysOfWeek first = calendar->getFirstDayOfWeek(status);
  return U_SUCCESS(status) ? first - UCAL_SUNDAY : 0;
}

// Day, month and year in the locale's order and words. The table names the months as they stand
// alone (a calendar's title); inside a date a language may inflect them (Polish "24 grudnia",
// Greek, Finnish), and where the locale's own names say so the date keeps the locale's form.
// Null when ICU cannot make it.
std::shared_ptr<const icu::SimpleDateFormat> dayFormat(const icu::Locale& locale,
                                                      const std::array<std::string, 12>& months) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return nullptr;
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8("yMMMMd"), status);
  auto format = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) return nullptr;
  icu::DateFormatSymbols symbols(*format->getDateFormatSymbols());
  int32_t formatCount = 0, standaloneCount = 0;
  const icu::UnicodeString* inDate = symbols.getMonths(formatCount, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
  const icu::UnicodeString* alone =
      symbols.getMonths(standaloneCount, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
  icu::UnicodeString standaloneNames[12], formatNames[12];
  for (size_t m = 0; m < months.size(); ++m) {
    const auto i = static_cast<int32_t>(m);
    standaloneNames[m] = icu::UnicodeString::fromUTF8(months[m]);
    const bool inflected = i < formatCount && i < standaloneCount && inDate[i].caseCompare(alone[i], U_FOLD_CASE_DEFAULT) != 0;
    formatNames[m] = inflected ? inDate[i] : standaloneNames[m];
  }
  symbols.setMonths(formatNames, 12, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
  symbols.setMonths(standaloneNames, 12, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
  format->setDateFormatSymbols(symbols);
  format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  return format;
}

}  // namespace

kit::CalendarNames DateRangeCalendar::names(const AppConfig& strings) {
  const DateFormatUtil dates(strings);
  kit::CalendarNames names = kit::CalendarNames::english();
  for (int m = 1; m <= 12; ++m) names.months[static_cast<size_t>(m - 1)] = dates.getMonthName(m);
  for (int d = 1; d <= 7; ++d) names.weekdays[static_cast<size_t>(d - 1)] = dates.getWeekdayName(d);
  names.language = strings.getValueOfKey(kTableLanguageText);
  const icu::Locale locale = LocaleDateText::localeFor(strings);
  names.firstWeekday = firstWeekday(locale);
  if (auto format = dayFormat(locale, names.months)) {
    // A day is midnight UTC of its day number in the formatter's zone.
    names.dayName = [format](const kit::CalendarDate& date) {
      icu::UnicodeString text;
      format->format(static_cast<UDate>(date.dayNumber()) * U_MILLIS_PER_DAY, text);
      std::string name;
      return text.toUTF8String(name);
    };
  } else {
    names.dayName = [months = names.months](const kit::CalendarDate& date) {
      return std::to_string(date.day) + " " + months[static_cast<size_t>(date.month - 1)] + " " + std::to_string(date.year);
    };
  }
  return names;
}

std::shared_ptr<kit::MonthCalendar> DateRangeCalendar::make(const kit::Rect& frame, bool start) {
  const AppConfig& strings = AppConfig::sharedConfigFile();
  auto calendar = std::make_shared<kit::MonthCalendar>(frame);
  calendar->setNames(names(strings));
  // It takes the keyboard: called by the date it sets.
  calendar->setAccessibilityLabel(strings.getValueOfKey(start ? kStartDateName : kEndDateName));
  return calendar;
}
