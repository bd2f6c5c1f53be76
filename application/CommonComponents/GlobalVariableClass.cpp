/*
 * Builds the one shared state object and computes the unit, number, text, date, language and
 * meter-family values that screens ask it for. Date calls go through knownDateFormat, which
 * settles the user's short format once; dateFormatterToString writes a date in that order and
 * getDtFormatForAllLanguage takes it apart by the same positions. Meter text goes from UTF-8 to
 * Windows-1252 and back through one byte table, and storeMeterText uses both directions to see
 * whether anything was lost. Glucose units follow the shared device object, while labels,
 * placeholders and French spacing follow the string table in AppConfig.
 */
#include "GlobalVariableClass.h"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "AppBundle.h"
#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "DefaultLocaleCache.h"
#include "DeviceDataMutex.h"
#include "LocaleDateText.h"
#include "LocalizedFormat.h"
#include "stDeviceObject.h"

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

// The number format of the default locale with up to three decimals; null when ICU has none.
const icu::NumberFormat* numberFormatOfDefaultLocale() {
  // This lambda has a type of its own, so its kept formatter is separate from the date
  // formatter's. A failed creation leaves null, which is not treated as kept: the next call tries
  // again.
  return keptForDefaultLocale<icu::NumberFormat>([](const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status)) format.reset();
    if (format) format->setMaximumFractionDigits(3);
    return format;
  });
}

// Empty parts are kept, so n separators give n + 1 parts: "a//b" gives "a", "" and "b", and an
// empty text gives one empty part. A size of 3 therefore means exactly two separators.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Splits a short date (or its format) at "/", else ".", else "-".
std::vector<std::string> dateParts(const std::string& text) {
  std::vector<std::string> parts = splitAt(text, '/');
  if (parts.size() != 3) parts = splitAt(text, '.');
  if (parts.size() != 3) parts = splitAt(text, '-');
  // This may still hold more or fewer than three parts when no separator fits, so callers must
  // check the size before indexing.
  return parts;
}

bool containsEither(const std::string& text, char lower, char upper) {
  return text.find(lower) != std::string::npos || text.find(upper) != std::string::npos;
}

// Code points of Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF equal their byte. The rest are searched in the
// table, whose index is the byte minus 0x80: U+2019 stands at index 18 and becomes byte 0x92.
char toCp1252(UChar32 c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

// `application` tells all languages apart, while `layout` may be shared: the rows numbered 10 to
// 18 use layout 1, the number of DE_DE. setRealApplicationLanguage stores the first,
// stringFileforLanguage both.
struct LanguageRow {
  const char* code;
  int application;
  int layout;
};
constexpr LanguageRow kLanguages[] = {
    {"DE_DE", 1, 1},  {"FR_FR", 2, 2},  {"ES_US", 3, 3},  {"IT_IT", 4, 4},  {"NL_NL", 5, 5},  {"EN_GB", 6, 6},
    {"ES_ES", 7, 7},  {"FR_CA", 8, 8},  {"EN_US", 9, 9},  {"DA_DA", 10, 1}, {"EL_EL", 11, 1}, {"FI_FI", 12, 1},
    {"NO_NO", 13, 1}, {"PL_PL", 14, 1}, {"PT_BR", 15, 1}, {"PT_PT", 16, 1}, {"SV_SE", 17, 1}, {"TR_TR", 18, 1}};

// Codes must match exactly, in upper case: "de_DE" finds no row. Callers have to handle the null.
const LanguageRow* languageRow(const std::string& code) {
  for (const LanguageRow& row : kLanguages)
    if (code == row.code) return &row;
  return nullptr;
}

}  // namespace

// The object is allocated and not owned by a static, so no destructor runs for it at exit and late
// callers can still use it.
GlobalVariableClass& GlobalVariableClass::sharedGlobalVariableClass() {
  static GlobalVariableClass* state = new GlobalVariableClass;
  return *state;
}

GlobalVariableClass::GlobalVariableClass() {
  const auto plain = [](double size) { return AppFont{"Helvetica", size}; };
  const auto bold = [](double size) { return AppFont{"Helvetica Bold", size}; };
  // Fonts is filled by position and its fields share one type, so the compiler would not notice a
  // swapped entry. Keep this list in the order of the struct's fields; the last one is the header
  // font.
  fonts_ = Fonts{plain(8),  plain(9),  plain(10), bold(10), plain(11), bold(11), plain(12), bold(12),
                 plain(13), bold(13),  plain(14), bold(14), plain(15), bold(15), plain(16), bold(16),
                 bold(18),  plain(19), plain(20), plain(21), bold(23), plain(25), plain(28)};
  const std::string resources = AppBundle::resourcePath();
  imageFolderPath_ = resources + "/image/";
  languageFolderPath_ = resources + "/lang/";
}

// Destroys and rebuilds the object at the same address, so references from
// sharedGlobalVariableClass stay usable. Plain assignment could not do this, because the once
// flags cannot be copied and must start unused again.
void GlobalVariableClass::resetForTesting() {
  stDeviceObject* privateDeviceObject = privateDeviceObject_;
  OQMALClient* malClient = malClient_;
  // The meter link and its private object outlive the reset: the destructor must not free them.
  privateDeviceObject_ = nullptr;
  malClient_ = nullptr;
  this->~GlobalVariableClass();
  new (this) GlobalVariableClass();
  // Restored before the steps below, which work on the kept link and its data.
  privateDeviceObject_ = privateDeviceObject;
  malClient_ = malClient;
  // Nobody listens to the kept meter link any more.
  setMeterLinkListener(nullptr);
  // Its data goes back to fresh though: a finished operation left there (a refused write, a
  // read) would otherwise be copied over the next case's UI device data by the first meter box.
  if (privateDeviceObject_ != nullptr) {
    // The network thread may be using this data, so it is overwritten only under the device-data
    // lock.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    privateDeviceObject_->copyFrom(*std::make_unique<stDeviceObject>());
  }
}

void GlobalVariableClass::setDSNumberDaysAndDates(int days, int sMonth, int sDay, int sYear, int eMonth, int eDay,
                                                  int eYear) {
  dailyStats_ = DailyStats{days, sMonth, sDay, sYear, eMonth, eDay, eYear};
}

void GlobalVariableClass::getDSStartDate(int& month, int& day, int& year) const {
  month = dailyStats_.startMonth;
  day = dailyStats_.startDay;
  year = dailyStats_.startYear;
}

void GlobalVariableClass::getDSEndDate(int& month, int& day, int& year) const {
  month = dailyStats_.endMonth;
  day = dailyStats_.endDay;
  year = dailyStats_.endYear;
}

// ---- Glucose units and numbers ----

bool GlobalVariableClass::displaysMmol() const { return stDeviceObject::sharedDevObj().nGluUnits_$gunits == 0; }

float GlobalVariableClass::convertMgdl_Mmol(int mgdl) const {
  // Adding 9, half the divisor, before truncating rounds to the nearest tenth: 100 mg/dL gives
  // 1009 / 18 = 56.05, so 56 tenths or 5.6 mmol/L.
  const double tenths = std::trunc((10.0 * mgdl + 9.0) / 18.0);
  return static_cast<float>(tenths / 10.0);
}

float GlobalVariableClass::convertMgdlToMmol(int mgdl) const {
  return displaysMmol() ? convertMgdl_Mmol(mgdl) : static_cast<float>(mgdl);
}

// The way back is not exact, because mmol/L keeps one decimal only: 100 mg/dL shows as 5.6, and
// 5.6 gives 100.8, rounded to 101. When the meter shows mg/dL, the fraction is cut off and not
// rounded.
int GlobalVariableClass::convertMmmolToMgdl(float value) const {
  const double result = displaysMmol() ? std::floor(18.0 * value + 0.5) : std::trunc(value);
  // Written as a negation so that NaN, which fails every comparison, also gives 0. Casting a value
  // outside the range of int would be undefined.
  if (!(result > INT32_MIN && result < INT32_MAX)) return 0;
  return static_cast<int>(result);
}

float GlobalVariableClass::RoundDecimalNumber(float value, int decimals) {
  const auto halfAway = [](double x) { return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); };
  if (decimals == 0) return static_cast<float>(halfAway(value));
  // Scaled in double before rounding: 2.25 becomes 22.5, then 23, and gives 2.3; -0.25 gives -0.3.
  if (decimals == 1) return static_cast<float>(halfAway(10.0 * value) / 10.0);
  return 0;
}

double GlobalVariableClass::RoundDouble(double value, int digits) {
  const double p = std::pow(10.0, digits);
  // Truncation cuts toward zero, so a negative value is rounded by its magnitude: -1.25 with one
  // digit gives -(trunc(13.0)) / 10 = -1.3.
  if (value < 0) return -std::trunc(0.5 - value * p) / p;
  return std::trunc(value * p + 0.5) / p;
}

// Rounds first and formats afterwards, so the locale's formatter only writes digits that are
// already decided. An unknown kind, or a locale without a formatter, gives an empty text.
std::string GlobalVariableClass::convert(double value, int kind) {
  double rounded = 0;
  switch (kind) {
    case 0: rounded = RoundDecimalNumber(static_cast<float>(value), 0); break;
    case 1: rounded = RoundDecimalNumber(static_cast<float>(value), 1); break;
    case 2: rounded = std::round(value * 100.0) / 100.0; break;
    default: return "";
  }
  if (kind == 1) rounded = std::round(rounded * 10.0) / 10.0;  // drop the float's binary noise
  if (rounded == 0) rounded = 0;  // a value that rounds to nothing shows "0", never "-0"
  const icu::NumberFormat* format = numberFormatOfDefaultLocale();
  if (!format) return "";
  icu::UnicodeString text;
  format->format(rounded, text);
  std::string result = utf8(text);
  // The formatter sets a maximum of decimals but no minimum, so 5.0 comes out as "5" and gets its
  // zero here: "5.0", or "5,0" where the locale's separator is a comma. 5.25 of kind 2 is left
  // alone.
  if ((kind == 1 || kind == 2) && rounded == std::trunc(rounded)) {
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(format);
    const bool comma = decimal && decimal->getDecimalFormatSymbols() &&
                       decimal->getDecimalFormatSymbols()->getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol) ==
                           icu::UnicodeString(u",");
    result += comma ? ",0" : ".0";
  }
  return result;
}

// ---- Texts ----

std::string GlobalVariableClass::convertStringToChar(std::string_view text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string bytes;
  // Steps by whole code points, so a character stored as a surrogate pair, such as an emoji,
  // becomes one '?' and not two.
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) bytes += toCp1252(unicode.char32At(i));
  return bytes;
}

std::string GlobalVariableClass::convertCharToString(const char* bytes, size_t width) {
  if (!bytes) return "";
  icu::UnicodeString unicode;
  for (size_t i = 0; i < width && bytes[i]; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80 && byte <= 0x9F) {
      const char16_t mapped = kCp1252High[byte - 0x80];
      // One undefined byte rejects the whole text, including what was already converted.
      if (mapped == 0) return "";
      unicode.append(static_cast<UChar>(mapped));
    } else {
      unicode.append(static_cast<UChar>(byte));
    }
  }
  return utf8(unicode);
}

std::string GlobalVariableClass::convertCharToString(const char* bytes) {
  // The largest size_t as width leaves the NUL as the only end, so `bytes` must have one.
  return convertCharToString(bytes, static_cast<size_t>(-1));
}

bool GlobalVariableClass::storeMeterText(char* field, size_t width, std::string_view text) {
  if (field == nullptr || width == 0) return false;
  std::string bytes = convertStringToChar(text);
  // The cast matters where char is signed: accented letters have bytes from 0x80 up, which would
  // compare as negative and be removed as control characters. Removing comes before the cut, so
  // dropped characters use up no width.
  std::erase_if(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  bytes.resize(std::min(bytes.size(), width - 1));
  std::memset(field, 0, width);
  std::memcpy(field, bytes.data(), bytes.size());
  // Reading the field back catches every loss at once: a replaced character, a removed control
  // character or a cut. "Anna" in a field of 4 bytes is stored as "Ann" and answers false.
  return convertCharToString(field, width) == text;
}

// A text of blanks and tabs alone counts as empty; a line break does not.
bool GlobalVariableClass::IsStringDataEmpty(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string GlobalVariableClass::getPatientID() const {
  const CNameVO& name = *CReportSettingVO::Instance().getName();
  const std::string& id = name.getPatientID();
  // The hide box promises the name and the ID stay off the reports: only the initials show.
  if (name.isHideName() != 0) return "";
  // An ID equal to the table's text 1530 is treated as not entered.
  if (IsStringDataEmpty(id) || id == AppConfig::sharedConfigFile().getValueOfKey(1530)) return "";
  return "ID#" + id;
}

std::string GlobalVariableClass::getPatientName() const {
  const CNameVO& name = *CReportSettingVO::Instance().getName();
  const std::vector<std::string> parts = {name.getFirstName(), name.getMiddleName(), name.getLastName()};
  if (name.isHideName() != 0) return initialsLine(parts);
  // As with the ID, a first name equal to the table's text 1529 means no name was entered, and the
  // other parts are then ignored.
  if (name.getFirstName() == AppConfig::sharedConfigFile().getValueOfKey(1529)) return "";
  return nameLine(parts, [](const std::string& part) { return part; });
}

std::string GlobalVariableClass::initialsLine(const std::vector<std::string>& parts) {
  // The first character, whole (a UTF-8 character may take several bytes).
  return nameLine(parts, [](const std::string& part) { return utf8(icu::UnicodeString(icu::UnicodeString::fromUTF8(part).char32At(0))); });
}

std::string GlobalVariableClass::nameLine(const std::vector<std::string>& parts, const std::function<std::string(const std::string&)>& shown) {
  std::string line;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Skipped parts leave no double blank: "Anna", "" and "Lee" give "Anna Lee". It also means
    // `shown` gets only parts with at least one character, which initialsLine relies on when it
    // reads the first.
    if (IsStringDataEmpty(parts[i])) continue;
    if (i > 0) line += ' ';
    line += shown(parts[i]);
  }
  return line;
}

std::string GlobalVariableClass::stringReformat(const std::string& text, const std::string& search) {
  // Only the first match is replaced. An empty search would match at position 0 and put "%@" in
  // front of the text, so it counts as not found.
  const size_t at = search.empty() ? std::string::npos : text.find(search);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + "%@" + text.substr(at + search.size());
}

namespace {
// Counts code points, not bytes, so accented letters do not make a label look longer than it is.
size_t characterCount(const std::string& text) {
  return static_cast<size_t>(icu::UnicodeString::fromUTF8(text).countChar32());
}
}  // namespace

std::string GlobalVariableClass::wrapLables(const std::string& text) const {
  if (characterCount(text) <= 18) return text;
  // Layout 1 is shared by several languages, so the text itself is compared too. This label breaks
  // at its hyphen, which splitAt removed and which is put back; with more or fewer hyphens it
  // wraps like the others.
  if (iApplicationLanguage() == 1 && text == AppConfig::sharedConfigFile().getValueOfKey(1236)) {
    const std::vector<std::string> pieces = splitAt(text, '-');
    if (pieces.size() == 2) return pieces[0] + "-\n" + pieces[1];
  }
  // The running count adds each inner word twice, so lines break before 18 characters.
  const std::vector<std::string> words = splitAt(text, ' ');
  std::string wrapped;
  size_t count = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    wrapped += words[i];
    if (i + 1 == words.size()) break;
    // "Before meal target range" counts 6 + 4 = 10 and keeps a blank, then 11 + 4 + 6 = 21 and
    // breaks, giving "Before meal" above "target range".
    count += characterCount(words[i]) + characterCount(words[i + 1]);
    if (count < 18) {
      wrapped += ' ';
      count += 1;
    } else {
      wrapped += '\n';
      count = 0;
    }
  }
  return wrapped;
}

std::string GlobalVariableClass::annotatedLabelText(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  if (unicode.countChar32() <= 29) return text;
  // moveIndex32 turns 28 characters into an offset in UTF-16 units, so the cut cannot fall inside
  // a surrogate pair.
  return utf8(unicode.tempSubString(0, unicode.moveIndex32(0, 28))) + "...";
}

bool GlobalVariableClass::frenchTypography() {
  // rfind limited to position 0 tests for a prefix, which accepts both FR_FR and FR_CA.
  return AppConfig::sharedConfigFile().getValueOfKey(1000).rfind("FR_", 0) == 0;
}

std::string GlobalVariableClass::labelWithColon(const std::string& label) {
  return label + (frenchTypography() ? "\u00A0:" : ":");
}

std::string GlobalVariableClass::labelled(const std::string& label, const std::string& separator,
                                          const std::string& value) {
  // In French the caller's separator is ignored.
  return frenchTypography() ? label + "\u00A0: " + value : label + separator + value;
}

std::string GlobalVariableClass::percentSign() { return frenchTypography() ? "\u00A0%" : "%"; }

std::string GlobalVariableClass::withPercentSign(const std::string& figure) { return figure + percentSign(); }

// ---- Dates ----

void GlobalVariableClass::setDateFormatIndex() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  icu::UnicodeString pattern;
  // Without a pattern the text stays empty, which leaves the separator empty and all three
  // positions at -1.
  if (simple) simple->toPattern(pattern);
  (void)status;
  setDateFormatIndex(utf8(pattern));
}

std::map<std::string, std::string>& GlobalVariableClass::systemDetails() {
  // The source must be set before the first call: once that call has finished, a source set later
  // is not run.
  std::call_once(systemDetailsFilled_, [this] {
    if (systemDetailsSource_) systemDetailsSource_(systemDetails_);
  });
  return systemDetails_;
}

const GlobalVariableClass& GlobalVariableClass::knownDateFormat() const {
  // A pattern set explicitly beforehand is kept. The setters called from here must not use the
  // date getters, because those come back to this same once flag and would block.
  std::call_once(dateFormatRead_, [this] {
    if (!dateFormatKnown_) const_cast<GlobalVariableClass*>(this)->setDateFormatIndex();
  });
  return *this;
}

void GlobalVariableClass::setDateFormatIndex(const std::string& pattern) {
  dateFormatKnown_ = true;
  dateFormatPattern_ = pattern;
  dateSeparator_.clear();
  for (char separator : {'/', '.', '-'}) {
    if (splitAt(pattern, separator).size() == 3) {
      dateSeparator_ = std::string(1, separator);
      break;
    }
  }
  // Cleared first, so that no position of an earlier pattern survives. "dd.MM.yy" then gives day
  // 0, month 1 and year 2, and "M/d/yy" gives month 0, day 1 and year 2.
  monthIndex_ = yearIndex_ = daysIndex_ = -1;
  const std::vector<std::string> parts = dateParts(pattern);
  for (size_t i = 0; i < parts.size(); ++i) {
    const int position = static_cast<int>(i);
    if (monthIndex_ < 0 && containsEither(parts[i], 'm', 'M')) monthIndex_ = position;
    if (yearIndex_ < 0 && containsEither(parts[i], 'y', 'Y')) yearIndex_ = position;
    if (daysIndex_ < 0 && containsEither(parts[i], 'd', 'D')) daysIndex_ = position;
  }
}

std::string GlobalVariableClass::dateFormatterToString(time_t moment) const {
  // Needed here because the code below reads the pattern field directly and not through its
  // getter.
  knownDateFormat();
  // A format takes the default time zone when it is made: it is made again when the zone changes.
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString zoneId;
  zone->getID(zoneId);
  // Pattern and zone together form the variant, so a change of either makes a new format, as a new
  // locale does.
  const icu::SimpleDateFormat* format = keptForDefaultLocale<icu::SimpleDateFormat>(
      [this](const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(dateFormatPattern_), locale, status);
        if (U_FAILURE(status)) made.reset();
        return made;
      },
      dateFormatPattern_ + '\n' + utf8(zoneId));
  if (!format) return "";
  icu::UnicodeString text;
  // ICU counts in milliseconds, time_t in seconds.
  format->format(static_cast<UDate>(moment) * 1000.0, text);
  std::vector<std::string> parts = dateParts(utf8(text));
  const std::vector<std::string> formatParts = dateParts(dateFormatPattern_);
  struct tm local {};
  localtime_r(&moment, &local);
  // Text and pattern split alike, so the year stands at the same index in both. It is replaced by
  // the full calendar year: "31.12.24" with the pattern "dd.MM.yy" ends as "31/12/2024".
  for (size_t i = 0; i < formatParts.size() && i < parts.size(); ++i) {
    if (containsEither(formatParts[i], 'y', 'Y')) {
      parts[i] = paddedNumber(local.tm_year + 1900, 4);
      break;
    }
  }
  while (parts.size() < 3) parts.emplace_back();
  return parts[0] + "/" + parts[1] + "/" + parts[2];
}

std::vector<std::string> GlobalVariableClass::getDtFormatForAllLanguage(const std::string& text) const {
  knownDateFormat();
  const std::vector<std::string> parts = splitAt(text, '/');
  const auto part = [&](int index) {
    // The sign is tested before the cast, since -1 would turn into a huge index. A position that
    // is unknown or past the end gives an empty text.
    return index >= 0 && static_cast<size_t>(index) < parts.size() ? parts[static_cast<size_t>(index)] : std::string();
  };
  return {part(yearIndex_), part(monthIndex_), part(daysIndex_)};
}

std::string GlobalVariableClass::currentDateTime(int hour, int minute, int second, int day, int month, int year,
                                                 bool twelveHour) {
  // Written from the given clock fields, so the time zone cannot move them; the year is the
  // calendar year, not the week-based one.
  return LocaleDateText(AppConfig::sharedConfigFile())
      .clockReadingWithSeconds(hour, minute, second, 2000 + year, month, day,
                               twelveHour ? LocaleDateText::Clock::TwelveHour : LocaleDateText::Clock::TwentyFourHour);
}

// ---- Languages ----

void GlobalVariableClass::setRealApplicationLanguage(const std::string& code) {
  // An unknown code falls back to 9, the number of EN_US.
  const LanguageRow* row = languageRow(code);
  setIRealApplicationLanguage(row ? row->application : 9);
}

// Sets both language numbers: DA_DA stores 10 as the real language and 1 as the layout, which
// wrapLables reads.
void GlobalVariableClass::stringFileforLanguage(const std::string& code) {
  setRealApplicationLanguage(code);
  const LanguageRow* row = languageRow(code);
  setIApplicationLanguage(row ? row->layout : 9);
}

std::string GlobalVariableClass::getFullAppLanguageName(const std::string& code) {
  if (code == "DE_DE") return "German";
  if (code == "ES_US" || code == "ES_ES") return "Spanish";
  if (code == "IT_IT") return "Italian";
  if (code == "NL_NL") return "Dutch";
  if (code == "FR_FR" || code == "FR_CA") return "French";
  // Languages without a name above, such as PT_BR or PL_PL, also answer "English".
  return "English";
}

std::string GlobalVariableClass::meterLanguage(int meterLanguageId) {
  static const char* const kCodes[] = {"en_GB", "fr_FR", "fr_CA", "de_DE", "nl_NL", "it_IT", "es_ES", "es_MX"};
  // Ids start at 1, hence the shift by one; 0 and anything above 8 give "en_US". These codes have
  // a lower-case language part, so languageRow does not find them.
  if (meterLanguageId >= 1 && meterLanguageId <= 8) return kCodes[meterLanguageId - 1];
  return "en_US";
}

// ---- Meter family ----

const std::vector<std::string>& GlobalVariableClass::legacyModelsWithoutKetones() {
  // The Vantrel models whose serial number does not begin with X (the device server's
  // vantrelMeterTypes), then the Zentry models.
  static const std::vector<std::string> prefixes = {"VT1", "VT2", "VTM", "VB1", "VB2", "VBM", "VS1", "VS2",
                                                    "VSM", "VSA", "ZT1", "ZT2", "ZT3", "ZTA", "ZTB", "ZTC"};
  return prefixes;
}

std::string GlobalVariableClass::getMeterFamilyName() const {
  const int family = getLegacyMeterFamily();
  // Both conditions count: a family number from 1 to 5 is ignored unless the meter is a legacy
  // one.
  const bool legacyFamily = isLegacy() && family >= 1 && family <= 5;
  return AppConfig::sharedConfigFile().getValueOfKey(legacyFamily ? 2060 : 1106);
}

// Works by exclusion: a legacy meter tests ketones unless its serial number starts with a listed
// prefix, so a new legacy model without ketones must be added to that list. Other meters answer
// false.
bool GlobalVariableClass::supportsKetones() const {
  if (!isLegacy()) return false;
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  // strnlen reads three bytes at most and stops at a NUL. A shorter serial number matches no
  // entry, since each entry has three characters.
  const std::string prefix(device.sz_SerialNumber, strnlen(device.sz_SerialNumber, 3));
  for (const std::string& model : legacyModelsWithoutKetones())
    if (prefix == model) return false;
  return true;
}
