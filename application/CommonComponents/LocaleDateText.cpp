/*
 * Turns calendar fields into text by reading them as a moment in UTC and printing that moment with
 * a formatter that is also set to UTC, so the fields come out as they went in. Each form carries
 * two descriptions: a fixed pattern for US English and an ICU skeleton from which other locales
 * get their own pattern. The locale is settled once in the constructor, and usEnglish() then picks
 * between the two. Formatters and the calendar are kept per thread, because ICU's are not made for
 * unguarded sharing.
 */
#include "LocaleDateText.h"

#include <map>
#include <memory>
#include <utility>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "AppConfig.h"

namespace {

constexpr int kTableLanguageText = 1000;  // the table's own code, "FR_CA"

struct FormPatterns {
  const char* us;        // the US English pattern, kept as it has always been
  const char* skeleton;  // the fields every other language writes in its own way
};

// Forms that differ just in the US day digits share a skeleton, so Dec 06 and Dec 6 look alike in
// other languages.
FormPatterns patternsOf(LocaleDateText::Form form) {
  using Form = LocaleDateText::Form;
  switch (form) {
    case Form::MonthDayYear: return {"MMMM d, yyyy", "yMMMMd"};
    case Form::ShortMonthDayYear: return {"MMM dd, yyyy", "yMMMd"};
    case Form::ShortMonthDayYearPlain: return {"MMM d, yyyy", "yMMMd"};
    case Form::ShortWeekdayMonthDay: return {"EEE MMM d", "MMMEd"};
    case Form::WeekdayMonthDayYear: return {"EEEE, MMMM d, yyyy", "yMMMMEEEEd"};
    case Form::WeekdayMonthTwoDigitDayYear: return {"EEEE, MMMM dd, yyyy", "yMMMMEEEEd"};
    case Form::WeekdayMonthTwoDigitDay: return {"EEEE, MMMM dd", "MMMMEEEEd"};
    case Form::WeekdayMonthDay: return {"EEEE, MMMM d", "MMMMEEEEd"};
  }
  return {"", ""};
}

// Changes ASCII letters alone, so the result does not depend on the C library's locale.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Making a formatter (and the pattern generator behind it) costs far more than using one, and a
// report writes hundreds of dates: each thread keeps those it made, by locale and pattern.
const icu::SimpleDateFormat* keptFormat(const icu::Locale& locale, const char* usPattern, const char* skeleton,
                                        bool us) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> kept;
  // The key holds whichever description is used, so one thread never mixes a US pattern with a
  // skeleton of another form.
  const std::string key = std::string(locale.getName()) + "|" + (us ? usPattern : skeleton);
  auto found = kept.find(key);
  if (found != kept.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(usPattern);
  if (!us) {
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
  }
  std::unique_ptr<icu::SimpleDateFormat> format;
  if (U_SUCCESS(status)) format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) format.reset();
  // The formatter takes ownership of the zone. It must be the zone utcMoment() uses, or hours, and
  // near midnight dates, would shift.
  if (format) format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  // A failure is stored too, as null, so it is not tried again and format() gives empty text. Map
  // entries do not move, so the returned pointer stays good while the thread lives.
  return kept.emplace(key, std::move(format)).first->second.get();
}

// The moment of the calendar fields read as UTC, in ICU's milliseconds.
double utcMoment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  thread_local std::unique_ptr<icu::GregorianCalendar> calendar = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone("UTC"), status);
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (!calendar) return 0;
  // Drops what the last call left behind, including the milliseconds, which set() does not touch.
  calendar->clear();
  // ICU counts months from 0, so December goes in as 11.
  calendar->set(year, month - 1, day, hour, minute, second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate moment = calendar->getTime(status);
  return U_SUCCESS(status) ? moment : 0;
}

}  // namespace

LocaleDateText::LocaleDateText(const AppConfig& strings) : locale_(localeFor(strings)) {}

icu::Locale LocaleDateText::localeFor(const AppConfig& strings) {
  const icu::Locale& user = icu::Locale::getDefault();
  const std::string code = strings.getValueOfKey(kTableLanguageText);
  // A code not shaped like "FR_CA" leaves the user's locale in force. With "FR_CA", a user in
  // fr_FR keeps fr_FR, while one in de_DE gets fr_CA.
  if (code.size() != 5 || code[2] != '_') return user;
  const std::string language = lower(code.substr(0, 2));
  // The C locale ("en_US_POSIX" to ICU) names no language the user chose.
  const bool chosen = std::string(user.getVariant()) != "POSIX";
  if (chosen && language == user.getLanguage()) return user;
  return icu::Locale(language.c_str(), code.substr(3).c_str());
}

// English without a country counts as US English, so a bare "en" also gets the fixed patterns.
bool LocaleDateText::usEnglish() const {
  const std::string country = locale_.getCountry();
  return std::string(locale_.getLanguage()) == "en" && (country == "US" || country.empty());
}

std::string LocaleDateText::format(const char* usPattern, const char* skeleton, double moment) const {
  const icu::SimpleDateFormat* formatter = keptFormat(locale_, usPattern, skeleton, usEnglish());
  if (formatter == nullptr) return "";
  icu::UnicodeString text;
  formatter->format(moment, text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::string LocaleDateText::date(Form form, int year, int month, int day) const {
  const FormPatterns patterns = patternsOf(form);
  return format(patterns.us, patterns.skeleton, utcMoment(year, month, day));
}

namespace {

// The US pattern and the skeleton of a time.
std::pair<const char*, const char*> timePatterns(LocaleDateText::Clock clock, bool seconds, bool twoDigitHour) {
  // The hour-digit flag plays no part in this branch or in the one with seconds; both US patterns
  // there write two digits.
  if (clock == LocaleDateText::Clock::TwentyFourHour) {
    return seconds ? std::pair{"HH:mm:ss", "Hmmss"} : std::pair{"HH:mm", "Hmm"};
  }
  if (seconds) return {"hh:mm:ss a", "hmmssa"};
  return {twoDigitHour ? "hh:mm a" : "h:mm a", "hmma"};
}

}  // namespace

std::string LocaleDateText::time(int hour, int minute, Clock clock, bool twoDigitHour) const {
  const auto [us, skeleton] = timePatterns(clock, false, twoDigitHour);
  // The date is just a carrier for the time, since neither the pattern nor the skeleton has a date
  // field.
  return format(us, skeleton, utcMoment(2000, 1, 1, hour, minute));
}

std::string LocaleDateText::clockReading(int hour, int minute, int year, int month, int day, Clock clock,
                                         bool twoDigitHour) const {
  const auto [us, skeleton] = timePatterns(clock, false, twoDigitHour);
  return reading(us, skeleton, utcMoment(year, month, day, hour, minute));
}

std::string LocaleDateText::clockReadingWithSeconds(int hour, int minute, int second, int year, int month, int day,
                                                    Clock clock) const {
  const auto [us, skeleton] = timePatterns(clock, true, true);
  return reading(us, skeleton, utcMoment(year, month, day, hour, minute, second));
}

std::string LocaleDateText::reading(const char* usTime, const char* timeSkeleton, double moment) const {
  const FormPatterns date = patternsOf(Form::WeekdayMonthDayYear);
  // The US form is two texts joined by a space, time first. The skeletons can be left empty
  // because keptFormat() reads just the pattern for this locale.
  if (usEnglish()) return format(usTime, "", moment) + " " + format(date.us, "", moment);
  // The language joins the date and the time in its own order and words ("... 2026 à 08:56").
  return format("", (std::string(date.skeleton) + timeSkeleton).c_str(), moment);
}

std::string LocaleDateText::shortDateTime(time_t moment) const {
  struct tm local {};
  // The moment is split into local clock fields first and these are then read as UTC, so the UTC
  // formatter prints the computer's local time. Passing the moment straight on would print UTC
  // time.
  localtime_r(&moment, &local);
  // The "j" in the skeleton asks ICU for the hour cycle the locale prefers.
  return format("MM/d/yy h:mma", "yyMdjmm",
                utcMoment(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min));
}
