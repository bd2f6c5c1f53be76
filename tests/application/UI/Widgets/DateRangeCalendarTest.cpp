// What the date ranges' calendars call their months, weekdays and days in each of the nine
// string tables (read from the build's two bundles), for a person whose locale speaks the table's
// language and for one whose locale does not: the table's names, the language's order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppConfig.h"
#include "BuildPaths.h"
#include "DateRangeCalendar.h"

namespace {

namespace fs = std::filesystem;

// The lang/ folder of the bundle that carries `table`: this build's or the one made for the tests
// with the other region's tables.
std::string langFolderWith(const std::string& table) {
  for (const char* bundle : {"/Vantrel Obrixa.app", "/tests/Vantrel Obrixa.app"}) {
    const std::string lang = vantrel_test::buildDir() + bundle + "/Contents/Resources/lang/";
    if (fs::exists(lang + table + "_App_Strings.xml")) return lang;
  }
  return "";
}

class DateRangeCalendarTest : public ::testing::Test {
 protected:
  void TearDown() override { setLocale("en_US"); }
  static void setLocale(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
  }
};

// The names of 1 December 2026 and its month, the first column's weekday and the letters over the
// columns, written out by hand per table.
TEST_F(DateRangeCalendarTest, EveryTableNamesItsMonthsWeekdaysAndDaysInItsLanguagesOrder) {
  struct Case {
    const char* table;
    const char* userLocale;
    const char* december;
    const char* firstDay;
    int firstWeekday;
    const char* initials;
  } cases[] = {
      {"EN_US", "en_US", "December", "December 1, 2026", 0, "SMTWTFS"},
      {"ES_US", "es_US", "Diciembre", "1 de Diciembre de 2026", 0, "DLMMJVS"},
      {"EN_GB", "en_GB", "December", "1 December 2026", 1, "MTWTFSS"},
      {"DE_DE", "de_DE", "Dezember", "1. Dezember 2026", 1, "MDMDFSS"},
      {"FR_FR", "fr_FR", "décembre", "1 décembre 2026", 1, "LMMJVSD"},
      {"FR_CA", "fr_CA", "décembre", "1 décembre 2026", 0, "DLMMJVS"},
      {"NL_NL", "nl_NL", "December", "1 December 2026", 1, "MDWDVZZ"},
      {"IT_IT", "it_IT", "dicembre", "1 dicembre 2026", 1, "LMMGVSD"},
      {"ES_ES", "es_ES", "Diciembre", "1 de Diciembre de 2026", 1, "LMMJVSD"},
      // A locale of another language: the table's language and region order the calendar.
      {"DE_DE", "en_US", "Dezember", "1. Dezember 2026", 1, "MDMDFSS"},
      {"FR_CA", "de_DE", "décembre", "1 décembre 2026", 0, "DLMMJVS"},
      // A locale of the table's language: its own region's order.
      {"EN_GB", "en_US", "December", "December 1, 2026", 0, "SMTWTFS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " for a person in " + c.userLocale);
    const std::string lang = langFolderWith(c.table);
    ASSERT_FALSE(lang.empty()) << "no bundle of the build carries " << c.table;
    setLocale(c.userLocale);
    const AppConfig strings(lang, std::string(c.table).substr(0, 2), std::string(c.table).substr(3));
    ASSERT_EQ(strings.getValueOfKey(1000), c.table);
    const kit::CalendarNames names = DateRangeCalendar::names(strings);
    EXPECT_EQ(names.months[11], c.december);
    EXPECT_EQ(names.firstWeekday, c.firstWeekday);
    ASSERT_TRUE(names.dayName);
    EXPECT_EQ(names.dayName({2026, 12, 1}), c.firstDay);
    kit::MonthCalendar calendar({0, 0, 150, 150});
    calendar.setNames(names);
    calendar.setDate({2026, 12, 1});
    EXPECT_EQ(calendar.titleText(), std::string(c.december) + " 2026");
    std::string initials;
    for (const std::string& letter : calendar.weekdayInitials()) initials += letter;
    EXPECT_EQ(initials, c.initials);
    for (const std::string& weekday : names.weekdays) EXPECT_EQ(weekday.find("ID:"), std::string::npos) << weekday;
  }
}

// A table of its language code and month names alone, as a language's table names them standing
// alone (the calendar's title), in a folder of its own.
class MonthsTable {
 public:
  MonthsTable(const std::string& code, const std::array<const char*, 12>& months) {
    std::string pattern = (fs::temp_directory_path() / "vantrel-months-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    std::ofstream table(folder_ + "/" + code + "_App_Strings.xml");
    table << "<Strings>\n  <String><Id>1000</Id><Value>" << code << "</Value></String>\n";
    for (int m = 0; m < 12; ++m)
      table << "  <String><Id>" << 1399 + m << "</Id><Value>" << months[static_cast<size_t>(m)] << "</Value></String>\n";
    table << "</Strings>\n";
    table.close();
    strings_ = AppConfig(folder_, code.substr(0, 2), code.substr(3));
  }
  ~MonthsTable() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  const AppConfig& strings() const { return strings_; }

 private:
  std::string folder_;
  AppConfig strings_;
};

// ICU's own day of the locale, day, month and year in words.
std::string icuDay(const char* locale, int year, int month, int day) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where(locale);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
  icu::SimpleDateFormat format(generator->getBestPattern(icu::UnicodeString::fromUTF8("yMMMMd"), status), where, status);
  format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), where, status));
  calendar->clear();
  calendar->set(year, month - 1, day);
  icu::UnicodeString text;
  format.format(calendar->getTime(status), text);
  std::string out;
  return U_SUCCESS(status) ? text.toUTF8String(out) : "(ICU failed)";
}

// Languages that inflect a month inside a date: the calendar's title names the month as the table
// does, standing alone; a day names it as the language writes it in a date, as ICU does for the
// locale, whether or not the person's locale speaks the language.
TEST_F(DateRangeCalendarTest, ADayNamesItsMonthAsTheLanguageWritesItInADate) {
  struct Case {
    const char* table;
    const char* icuLocale;
    const char* userLocale;
    std::array<const char*, 12> months;
    const char* title;  // December 2026
    const char* day;    // 24 December 2026
    const char* march;  // 3 March 2026
  } cases[] = {
      {"PL_PL", "pl_PL", "pl_PL",
       {"styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec", "lipiec", "sierpień", "wrzesień", "październik",
        "listopad", "grudzień"},
       "grudzień 2026", "24 grudnia 2026", "3 marca 2026"},
      {"PL_PL", "pl_PL", "en_US",
       {"styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec", "lipiec", "sierpień", "wrzesień", "październik",
        "listopad", "grudzień"},
       "grudzień 2026", "24 grudnia 2026", "3 marca 2026"},
      {"EL_EL", "el_GR", "el_GR",
       {"Ιανουάριος", "Φεβρουάριος", "Μάρτιος", "Απρίλιος", "Μάιος", "Ιούνιος", "Ιούλιος", "Αύγουστος", "Σεπτέμβριος",
        "Οκτώβριος", "Νοέμβριος", "Δεκέμβριος"},
       "Δεκέμβριος 2026", "24 Δεκεμβρίου 2026", "3 Μαρτίου 2026"},
      {"FI_FI", "fi_FI", "fi_FI",
       {"tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kesäkuu", "heinäkuu", "elokuu", "syyskuu",
        "lokakuu", "marraskuu", "joulukuu"},
       "joulukuu 2026", "24. joulukuuta 2026", "3. maaliskuuta 2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " for a person in " + c.userLocale);
    setLocale(c.userLocale);
    const MonthsTable table(c.table, c.months);
    ASSERT_EQ(table.strings().getValueOfKey(1000), c.table);
    const kit::CalendarNames names = DateRangeCalendar::names(table.strings());
    ASSERT_TRUE(names.dayName);
    kit::MonthCalendar calendar({0, 0, 150, 150});
    calendar.setNames(names);
    calendar.setDate({2026, 12, 24});
    EXPECT_EQ(calendar.titleText(), c.title);
    EXPECT_EQ(names.dayName({2026, 12, 24}), c.day);
    EXPECT_EQ(names.dayName({2026, 12, 24}), icuDay(c.icuLocale, 2026, 12, 24));
    EXPECT_EQ(names.dayName({2026, 3, 3}), c.march);
    EXPECT_EQ(names.dayName({2026, 3, 3}), icuDay(c.icuLocale, 2026, 3, 3));
  }
}

// Each calendar is called by the date it sets, as its field is.
TEST_F(DateRangeCalendarTest, ACalendarIsCalledByTheDateItSets) {
  const AppConfig& strings = AppConfig::sharedConfigFile();
  EXPECT_EQ(DateRangeCalendar::make({0, 0, 150, 150}, true)->accessibilityLabel(), strings.getValueOfKey(1108));
  EXPECT_EQ(DateRangeCalendar::make({0, 0, 150, 150}, false)->accessibilityLabel(), strings.getValueOfKey(1308));
  EXPECT_NE(strings.getValueOfKey(1108), strings.getValueOfKey(1308));
}

}  // namespace
