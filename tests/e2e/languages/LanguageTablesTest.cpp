// The program speaks the user's language: started with the locale of a shipped string table, its
// screens (in process, through the harness) and report PDFs (a simulated meter read through the
// real device server) show that table's texts and none of another's, and write dates in words,
// times and the print date as that language does. The same cases run once per
// language, each in a process of its own (the table is chosen once per process); pictures of
// the create-reports screen and the snapshot page are kept per language. The US tables' texts
// are written out by hand; the European tables' are read by id from their fragments.
#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "AutoSaveView.h"
#include "BackUpScreenView.h"
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "CReportSettingVO.h"
#include "CalenderComponent.h"
#include "CalenderPopUp.h"
#include "Controller.h"
#include "CreateReportsView.h"
#include "CustomComboBox.h"
#include "DataExportCommand.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "FilePanel.h"
#include "Font.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "Label.h"
#include "CMealEventTrnsFrmrRpt.h"
#include "CModalDayTrnsFrmrRpt.h"
#include "LogBook_ReportModel.h"
#include "MealEventAverages_ReportModel.h"
#include "MeterSettingsReportModel.h"
#include "MyStatusBar.h"
#include "PdfInspector.h"
#include "ReportHomeView.h"
#include "ReportPageTestSupport.h"
#include "ReportedFortnight.h"
#include "ReportViewerComponent.h"
#include "RequiredTools.h"
#include "ScenarioMeterReading.h"
#include "ScreenDriver.h"
#include "Settings.h"
#include "TableFragments.h"
#include "Snapshot_ReportModel.h"
#include "TimeFrameComponentCreateReports.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

namespace {

using vantrel::testing::AppHarness;
using vantrel_test::PdfInspector;

// What a person reads, written out by hand for the tables of the build for the United States.
struct LanguageTexts {
  std::string name;  // the artefacts' suffix
  std::vector<std::string> noMeterScreen;
  std::string createReportsHeader, printButton, viewOnScreenButton;
  std::vector<std::string> createReportsScreen;
  std::vector<std::string> snapshotPage;
  std::vector<std::string> tabs;
  std::vector<std::string> meterNavigation;
};

const LanguageTexts kEnglish{
    "en",
    {"Connect your meter", "Connect your meter to see its settings and to create reports."},
    "Create Reports", "Print", "View on Screen",
    {"Time Frame"},
    {"Snapshot", "Standard deviation", "Number of readings",
     "Days without readings", "Readings below hypo threshold", "Historical Trends", "Above target", "Within target"},
    {"Meter", "Reports"},
    {"Personalization", "Backup and Restore"},
};

const LanguageTexts kSpanish{
    "es",
    {"Conecte su medidor", "Conecte su medidor para ver su configuración y crear informes."},
    "Crear informes", "Imprimir", "Ver en pantalla",
    {"Período de tiempo"},
    {"Resumen", "Desviación estándar", "Número de lecturas",
     "Días sin lecturas", "Lecturas en hipoglucemia", "Tendencias históricas",
     "Sobre el objetivo", "En el objetivo"},
    {"Medidor", "Informes"},
    {"Personalización", "Copia de seguridad y restauración"},
};

// The table the test's locale must choose: VANTREL_TEST_TABLE, else the US table of its language.
std::string tableUnderTest() {
  if (const char* table = std::getenv("VANTREL_TEST_TABLE")) return table;
  const char* language = std::getenv("LANGUAGE");
  return language != nullptr && std::strncmp(language, "es", 2) == 0 ? "ES_US" : "EN_US";
}

// The texts of a table by id, read from its fragments in the source tree (one <String> a line).
using vantrel_test::fragmentTexts;

// The same places as the hand-written texts, from a table's fragments.
LanguageTexts fromFragments(const std::string& code) {
  const std::map<int, std::string> t = fragmentTexts(code);
  const auto text = [&](int id) {
    const auto found = t.find(id);
    return found == t.end() ? "<no text " + std::to_string(id) + " in " + code + ">" : found->second;
  };
  std::string name = code;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return LanguageTexts{name,
                       {text(1601), text(1146)},
                       text(1062), text(1216), text(1323),
                       {text(1307)},
                       {text(1276), text(1834), text(1310), text(1074), text(1123), text(1121), text(1009), text(1335)},
                       {text(1170), text(1239)},
                       {text(1102), text(1030)}};
}

const LanguageTexts& expected() {
  static const LanguageTexts texts = tableUnderTest() == "EN_US"   ? kEnglish
                                     : tableUnderTest() == "ES_US" ? kSpanish
                                                                   : fromFragments(tableUnderTest());
  return texts;
}

// Texts of another table that must not show: the other US table's; for the European tables the
// US English texts where the table's own differ.
const LanguageTexts& other() {
  static const LanguageTexts texts = [] {
    if (tableUnderTest() == "EN_US") return kSpanish;
    if (tableUnderTest() == "ES_US") return kEnglish;
    LanguageTexts english = fromFragments("EN_US");
    const LanguageTexts& own = expected();
    const auto differing = [](std::vector<std::string>& theirs, const std::vector<std::string>& ours) {
      std::erase_if(theirs, [&](const std::string& t) { return std::find(ours.begin(), ours.end(), t) != ours.end(); });
    };
    differing(english.noMeterScreen, own.noMeterScreen);
    differing(english.createReportsScreen, own.createReportsScreen);
    differing(english.snapshotPage, own.snapshotPage);
    differing(english.tabs, own.tabs);
    differing(english.meterNavigation, own.meterNavigation);
    return english;
  }();
  return texts;
}

// Dates as each table's language writes them, checked by hand: the meter's clock of 16 December
// 2026, 08:56, on the 24-hour clock, as the meter settings screen shows it, and the meter box's
// date row (its label's colon set as the language sets it); the snapshot's period of 30 November
// to 13 December 2026; the logbook's caption of its first day. The US English forms are those the
// program has always written. Beside them the names of three meter languages (English, German,
// Spanish) in the table's language. Last, what a screen reader hears a calendar call 16 December
// 2026 and the weekday its first column shows (0 Sunday), as the language's region has them.
struct TableDates {
  const char* table;
  const char* meterClock;
  const char* meterBoxDate;
  const char* period;
  const char* firstDay;
  std::vector<std::string> meterLanguages;
  const char* calendarDay;
  int firstWeekday;
};
const TableDates kTableDates[] = {
    {"EN_US", "08:56 Wednesday, December 16, 2026", "Meter date: Dec 16, 2026", "Nov 30, 2026 - Dec 13, 2026",
     "Monday, November 30, 2026", {"English", "German", "Spanish"}, "December 16, 2026", 0},
    {"ES_US", "miércoles, 16 de diciembre de 2026, 08:56", "Fecha del medidor: 16 dic 2026", "30 nov 2026 - 13 dic 2026",
     "lunes, 30 de noviembre de 2026", {"Inglés", "Alemán", "Español"}, "16 de Diciembre de 2026", 0},
    {"EN_GB", "Wednesday, 16 December 2026 at 08:56", "Meter date: 16 Dec 2026", "30 Nov 2026 - 13 Dec 2026",
     "Monday, 30 November 2026", {"English", "German", "Spanish"}, "16 December 2026", 1},
    {"DE_DE", "Mittwoch, 16. Dezember 2026 um 08:56", "Messgerät-Datum: 16. Dez. 2026", "30. Nov. 2026 - 13. Dez. 2026",
     "Montag, 30. November 2026", {"Englisch", "Deutsch", "Spanisch"}, "16. Dezember 2026", 1},
    {"FR_FR", "mercredi 16 décembre 2026 à 08:56", "Date du lecteur\u00A0: 16 déc. 2026", "30 nov. 2026 - 13 déc. 2026",
     "lundi 30 novembre 2026", {"Anglais", "Allemand", "Espagnol"}, "16 décembre 2026", 1},
    {"FR_CA", "mercredi 16 décembre 2026 à 08 h 56", "Date du lecteur\u00A0: 16 déc. 2026", "30 nov. 2026 - 13 déc. 2026",
     "lundi 30 novembre 2026", {"Anglais", "Allemand", "Espagnol"}, "16 décembre 2026", 0},
    {"NL_NL", "woensdag 16 december 2026 om 08:56", "Meterdatum: 16 dec 2026", "30 nov 2026 - 13 dec 2026",
     "maandag 30 november 2026", {"Engels", "Duits", "Spaans"}, "16 December 2026", 1},
    {"IT_IT", "mercoledì 16 dicembre 2026 alle ore 08:56", "Data misuratore: 16 dic 2026", "30 nov 2026 - 13 dic 2026",
     "lunedì 30 novembre 2026", {"Inglese", "Tedesco", "Spagnolo"}, "16 dicembre 2026", 1},
    {"ES_ES", "miércoles, 16 de diciembre de 2026, 8:56", "Fecha del medidor: 16 dic 2026", "30 nov 2026 - 13 dic 2026",
     "lunes, 30 de noviembre de 2026", {"Inglés", "Alemán", "Español"}, "16 de Diciembre de 2026", 1},    {"DA_DA", "onsdag den 16. december 2026 kl. 08.56", "Målerens dato: 16. dec. 2026", "30. nov. 2026 - 13. dec. 2026",
     "mandag den 30. november 2026", {"Engelsk", "Tysk", "Spansk"}, "16. december 2026", 1},
    {"EL_EL", "Τετάρτη 16 Δεκεμβρίου 2026 στις 08:56", "Ημερομηνία μετρητή: 16 Δεκ 2026", "30 Νοε 2026 - 13 Δεκ 2026",
     "Δευτέρα 30 Νοεμβρίου 2026", {"Αγγλικά", "Γερμανικά", "Ισπανικά"}, "16 Δεκεμβρίου 2026", 1},
    {"FI_FI", "keskiviikkona 16. joulukuuta 2026 klo 8.56", "Mittarin päivämäärä: 16. jouluk. 2026",
     "30. marrask. 2026 - 13. jouluk. 2026", "maanantaina 30. marraskuuta 2026", {"Englanti", "Saksa", "Espanja"},
     "16. joulukuuta 2026", 1},
    {"NO_NO", "onsdag 16. desember 2026 kl. 08:56", "Målerens dato: 16. des. 2026", "30. nov. 2026 - 13. des. 2026",
     "mandag 30. november 2026", {"Engelsk", "Tysk", "Spansk"}, "16. desember 2026", 1},
    {"PL_PL", "środa, 16 grudnia 2026 08:56", "Data w glukometrze: 16 gru 2026", "30 lis 2026 - 13 gru 2026",
     "poniedziałek, 30 listopada 2026", {"Angielski", "Niemiecki", "Hiszpański"}, "16 grudnia 2026", 1},
    {"PT_BR", "quarta-feira, 16 de dezembro de 2026 às 08:56", "Data do medidor: 16 de dez. de 2026",
     "30 de nov. de 2026 - 13 de dez. de 2026", "segunda-feira, 30 de novembro de 2026", {"Inglês", "Alemão", "Espanhol"},
     "16 de dezembro de 2026", 0},
    {"PT_PT", "quarta-feira, 16 de dezembro de 2026 às 08:56", "Data do medidor: 16/12/2026", "30/11/2026 - 13/12/2026",
     "segunda-feira, 30 de novembro de 2026", {"Inglês", "Alemão", "Espanhol"}, "16 de dezembro de 2026", 0},
    {"SV_SE", "onsdag 16 december 2026 kl. 08:56", "Mätarens datum: 16 dec. 2026", "30 nov. 2026 - 13 dec. 2026",
     "måndag 30 november 2026", {"Engelska", "Tyska", "Spanska"}, "16 december 2026", 1},
    {"TR_TR", "16 Aralık 2026 Çarşamba 08:56", "Ölçüm cihazı tarihi: 16 Ara 2026", "30 Kas 2026 - 13 Ara 2026",
     "30 Kasım 2026 Pazartesi", {"İngilizce", "Almanca", "İspanyolca"}, "16 Aralık 2026", 1},
};

const TableDates& expectedDates() {
  for (const TableDates& dates : kTableDates) {
    if (tableUnderTest() == dates.table) return dates;
  }
  ADD_FAILURE() << "no dates written out for " << tableUnderTest();
  return kTableDates[0];
}

// A text as pdftotext reads it back from a page: a no-break space comes back as a blank.
std::string asExtracted(std::string text) {
  for (size_t at = text.find("\u00A0"); at != std::string::npos; at = text.find("\u00A0", at)) text.replace(at, 2, " ");
  return text;
}

// A text in capitals by the rules of the table's language, as a side-margin label is printed.
std::string inCapitals(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toUpper(icu::Locale(tableUnderTest().substr(0, 2).c_str()));
  std::string capitals;
  unicode.toUTF8String(capitals);
  return capitals;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& t : texts) {
    if (t == text) return true;
  }
  return false;
}

::testing::AssertionResult showsAll(const std::vector<std::string>& shown, const std::vector<std::string>& wanted) {
  for (const std::string& text : wanted) {
    if (!contains(shown, text)) return ::testing::AssertionFailure() << "\"" << text << "\" is not shown";
  }
  for (const std::string& text : shown) {
    if (text.rfind("ID:", 0) == 0) return ::testing::AssertionFailure() << "a text is missing: " << text;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult showsNone(const std::vector<std::string>& shown, const std::vector<std::string>& unwanted) {
  for (const std::string& text : unwanted) {
    if (contains(shown, text)) return ::testing::AssertionFailure() << "\"" << text << "\" of the other table is shown";
  }
  return ::testing::AssertionSuccess();
}

TEST(LanguageTables, ScreensShowTheTableOfTheUsersLanguage) {
  AppHarness app;
  app.launch();
  app.skipSplash();

  // No meter: the connect screen.
  const std::vector<std::string> noMeter = AppHarness::labelTexts(app.mainWindow().contentView());
  EXPECT_TRUE(showsAll(noMeter, expected().noMeterScreen));
  EXPECT_TRUE(showsNone(noMeter, other().noMeterScreen));

  // A meter that was read: its profile screen's navigation panel.
  AppHarness::giveTheScreensAMeter();
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  Controller::sharedController().execute(1, 5);
  std::vector<std::string> navigation = AppHarness::labelTexts(app.mainWindow().contentView());
  for (std::string& text : navigation) std::replace(text.begin(), text.end(), '\n', ' ');  // wrapped labels
  EXPECT_TRUE(showsAll(navigation, expected().meterNavigation));
  EXPECT_TRUE(showsNone(navigation, other().meterNavigation));

  // The meter, as the meter link read it (the editors open with the link's copy): set up, its
  // clock at 16 December 2026, 08:56, on the 24-hour clock, offering three languages.
  u.nFrstStrtUpSeq_$frststrt = 1;
  u.nClockType_$clktyp = 0;
  u.nYear_$date = 26;
  u.nMonth_$date = 12;
  u.nDate_$date = 16;
  u.nHour_$time = 8;
  u.nMinutes_$time = 56;
  u.nNumOfLangEnabled_$alllang = 3;
  u.nLangSupported_$alllang[0] = 0;
  u.nLangSupported_$alllang[1] = 4;
  u.nLangSupported_$alllang[2] = 7;
  u.nLanguageID_$lang = 4;
  GlobalVariableClass::sharedGlobalVariableClass().readMeterData()->copyFrom(u);

  // The reports home screen's meter box: the meter's date.
  GlobalVariableClass::sharedGlobalVariableClass().dirty = false;
  Controller::sharedController().execute(2, 13);
  ASSERT_NE(AppHarness::currentPiece<ReportHomeView>(), nullptr);
  const std::vector<std::string> home = AppHarness::labelTexts(app.mainWindow().contentView());
  EXPECT_TRUE(showsAll(home, {expectedDates().meterBoxDate})) << ::testing::PrintToString(home);
  // Its ID row: English writes "Patient ID#:", the other languages their caption alone.
  const std::string idCaption = GlobalVariableClass::labelWithColon(
      AppConfig::sharedConfigFile().getValueOfKey(1209) + (tableUnderTest().rfind("EN_", 0) == 0 ? "#" : ""));
  EXPECT_TRUE(std::any_of(home.begin(), home.end(), [&](const std::string& t) { return t.rfind(idCaption, 0) == 0; }))
      << idCaption << "\n" << ::testing::PrintToString(home);
  AppHarness::writePNG(app.mainWindow(), std::string("reports-home-") + expected().name);

  // The meter settings screen: the meter's clock with its date in words, and its languages.
  GlobalVariableClass::sharedGlobalVariableClass().dirty = false;
  Controller::sharedController().execute(1, 6);
  Settings* settings = AppHarness::currentPiece<Settings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->meterTimeText().stringValue(), expectedDates().meterClock);
  EXPECT_EQ(settings->myLanguageComboBox()->items(), expectedDates().meterLanguages);
  AppHarness::writePNG(app.mainWindow(), std::string("meter-settings-") + expected().name);

  // The create-reports screen.
  CReportSettingVO::Instance().Reset();
  UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  Controller::sharedController().execute(2, 8);
  CreateReportsView* view = AppHarness::currentPiece<CreateReportsView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->headerLabel().stringValue(), expected().createReportsHeader);
  MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->saveToMeter_button().title(), expected().printButton);
  EXPECT_EQ(bar->cancelChanges_button().title(), expected().viewOnScreenButton);
  const std::vector<std::string> reports = AppHarness::labelTexts(app.mainWindow().contentView());
  EXPECT_TRUE(showsAll(reports, expected().createReportsScreen));
  EXPECT_TRUE(showsNone(reports, other().createReportsScreen));
  AppHarness::writePNG(app.mainWindow(), std::string("create-reports-") + expected().name);
}

// What a person and a screen reader meet in a calendar showing 16 December 2026.
struct CalendarReading {
  std::string name, title, day;
  std::vector<std::string> columns;
};

CalendarReading readCalendar(kit::MonthCalendar* calendar) {
  if (calendar == nullptr) return {"<no calendar>", "", "", {}};
  calendar->setDate({2026, 12, 16});
  CalendarReading reading{calendar->accessibilityLabel(), calendar->titleText(), "", {}};
  for (const kit::AccessibilityElement& part : calendar->accessibilityElements()) {
    if (part.role == kit::AccessibilityRole::ColumnHeader) reading.columns.push_back(part.name);
    if (part.role == kit::AccessibilityRole::TableCell && part.selected) reading.day = part.name;
  }
  return reading;
}

// Every calendar of the program (Create Reports' time frame popup, the daily statistics popup's,
// the guided set-up's time frame step's) speaks the table's language in its region's order: the
// month's name in the title, the weekdays over the columns from the region's first one, the days'
// names; each calendar called by the date it sets. The expected texts come from the table's
// fragments and the hand-written dates.
// Every character the table writes, once (blanks and controls left out).
std::vector<std::string> lettersOfTheTable() {
  std::set<std::string> letters;
  for (const auto& [id, text] : fragmentTexts(tableUnderTest())) {
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
      ADD_FAILURE() << "string " << id << " is not UTF-8";
      continue;
    }
    for (const char* at = text.c_str(); *at != 0; at = g_utf8_next_char(at)) {
      if (g_unichar_isgraph(g_utf8_get_char(at))) letters.insert(std::string(at, static_cast<size_t>(g_utf8_next_char(at) - at)));
    }
  }
  return {letters.begin(), letters.end()};
}

// The table's letters as the report pages draw them (the cairo face they select, in plain and in
// bold) and as the screens lay them out: no letter is left to the font's empty glyph, on a page
// (saved or printed, both drawn with that face) or on screen.
TEST(LanguageTables, EveryLetterOfTheTableHasItsGlyphOnThePageAndOnScreen) {
  const std::vector<std::string> letters = lettersOfTheTable();
  ASSERT_GT(letters.size(), 40u);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  for (const cairo_font_weight_t weight : {CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_WEIGHT_BOLD}) {
    cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, weight);
    cairo_set_font_size(cr, 12);
    std::string missing;
    for (const std::string& letter : letters) {
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
          cairo_get_scaled_font(cr), 0, 0, letter.c_str(), static_cast<int>(letter.size()), &glyphs, &count, nullptr,
          nullptr, nullptr);
      if (status != CAIRO_STATUS_SUCCESS || count != 1 || glyphs[0].index == 0) missing += letter + " ";
      cairo_glyph_free(glyphs);
    }
    EXPECT_EQ(missing, "") << (weight == CAIRO_FONT_WEIGHT_BOLD ? "bold" : "plain") << " report face";
  }
  std::string all;
  for (const std::string& letter : letters) all += letter;
  for (const kit::Font& font : {kit::Font::helvetica(12), kit::Font::helveticaBold(12)}) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = font.pangoDescription();
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, all.c_str(), -1);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << "screen font " << (font.bold() ? "bold" : "plain");
    pango_font_description_free(description);
    g_object_unref(layout);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// The four notes a meter gets when it has none are written on the meter, in the meter's language,
// whatever the program's: every table holds the same words for each meter language.
TEST(LanguageTables, AMetersDefaultNotesAreInTheMetersLanguage) {
  const std::map<int, std::string> table = fragmentTexts(tableUnderTest()), english = fragmentTexts("EN_US");
  for (int id = 1795; id <= 1830; ++id) EXPECT_EQ(table.at(id), english.at(id)) << id;
  struct Meter {
    int firstId;
    const char* exercise;  // the first note, in the meter's language
  };
  for (const Meter& meter : {Meter{1795, "Exercise"}, Meter{1807, "Exercice"}, Meter{1815, "Ejercicio"},
                             Meter{1819, "Sport"}, Meter{1823, "Esercizio"}, Meter{1827, "Beweging"}}) {
    EXPECT_EQ(table.at(meter.firstId), meter.exercise) << meter.firstId;
  }
}

// The decimal sign of the person's locale (figures are written as the person's region writes
// them, also where the texts come from another region's table), as ICU has it.
std::string decimalSign() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icu::Locale::getDefault(), status);
  std::string sign;
  symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(sign);
  return sign;
}

// The standard day's note on low readings fills the table's own text in its language's order:
// the count as a whole number, the limit as the person's locale writes it, the period by name.
TEST(LanguageTables, TheLowReadingsNoteFillsEachFigureInItsPlace) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  constexpr int kNight = 1193;
  const std::string night = AppConfig::sharedConfigFile().getValueOfKey(kNight);
  struct Case {
    bool mgdl;
    double limit;
    std::string written;
  };
  for (const Case& c : {Case{true, 60, "60"}, Case{false, 3.3, "3" + decimalSign() + "3"}}) {
    const std::string note = CModalDayTrnsFrmrRpt::lowReadingsNote(kNight, 2, c.limit, c.mgdl);
    SCOPED_TRACE(note);
    // Split at no-break blanks too: a figure and its unit stand apart.
    const std::vector<std::string> words = vantrel_test::wordsOf(asExtracted(note));
    EXPECT_TRUE(contains(words, "2")) << "the count";
    EXPECT_TRUE(contains(words, c.written)) << "the limit";
    EXPECT_NE(note.find(night), std::string::npos) << "the period";
    EXPECT_NE(note.find(c.mgdl ? "mg/dL" : "mmol/L"), std::string::npos);
    EXPECT_EQ(note.find('%'), std::string::npos);
  }
}

TEST(LanguageTables, EveryCalendarSpeaksTheTablesLanguageInItsRegionsOrder) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  AppHarness::giveTheScreensAMeter();
  const std::map<int, std::string> texts = fragmentTexts(tableUnderTest());
  const auto text = [&](int id) { return texts.count(id) ? texts.at(id) : "<no text " + std::to_string(id) + ">"; };
  std::vector<std::string> columns;
  for (int column = 0; column < 7; ++column) columns.push_back(text(1411 + (expectedDates().firstWeekday + column) % 7));
  constexpr int kStartDate = 1108, kEndDate = 1308, kDecember = 1410;

  CReportSettingVO::Instance().Reset();
  UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  Controller::sharedController().execute(2, 8);
  auto* timeFrame = AppHarness::findView<TimeFrameComponentCreateReports>(app.mainWindow().contentView());
  ASSERT_NE(timeFrame, nullptr);
  CalenderPopUpModel dailyDates(CReportSettingVO::Instance(), ShortDateFormat(GlobalVariableClass::sharedGlobalVariableClass()),
                                CMRXDate(12, 16, 2026));
  auto daily = std::make_shared<CalenderPopUp>(kit::Rect{0, 0, 260, 280}, dailyDates);
  auto guided = std::make_shared<CalenderComponent>(kit::Rect{0, 0, 778, 400}, true);
  struct Opened {
    const char* where;
    bool start;
    std::function<kit::MonthCalendar*()> open;
  };
  const Opened calendars[] = {
      {"create reports, start", true, [&] { timeFrame->SelectCalenderOne(); return timeFrame->calendar(); }},
      {"create reports, end", false, [&] { timeFrame->SelectCalenderTwo(); return timeFrame->calendar(); }},
      {"daily statistics, start", true, [&] { daily->SelectCalenderOne(); return daily->datePickerControlforStartDate(); }},
      {"daily statistics, end", false, [&] { daily->SelectCalenderTwo(); return daily->datePickerControlforEndDate(); }},
      {"guided set-up, start", true, [&] { guided->SelectCalenderOne(); return guided->datePickerControlforStartDate(); }},
      {"guided set-up, end", false, [&] { guided->SelectCalenderTwo(); return guided->datePickerControlforEndDate(); }},
  };
  for (const Opened& opened : calendars) {
    SCOPED_TRACE(opened.where);
    const CalendarReading reading = readCalendar(opened.open());
    EXPECT_EQ(reading.name, text(opened.start ? kStartDate : kEndDate));
    EXPECT_EQ(reading.title, text(kDecember) + " 2026");
    EXPECT_EQ(reading.day, expectedDates().calendarDay);
    EXPECT_EQ(reading.columns, columns);
  }
  AppHarness::writePNG(*timeFrame->calendarWindow(), "create-reports-calendar-" + expected().name);
  timeFrame->removeCalenderWindow();
}

// The open and save panels the program shows: their titles and both buttons are the table's
// texts (what GTK draws inside a panel is GTK's own, translated by the system).
TEST(LanguageTables, PanelsCarryTheTablesTexts) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  AppHarness::giveTheScreensAMeter();
  std::vector<kit::FilePanelRequest> asked;
  auto& backend = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  backend.setPanelHandler([&asked](const kit::FilePanelRequest& request) {
    asked.push_back(request);
    return kit::FilePanelResult{};  // cancelled
  });
  const auto text = [](int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); };
  struct Panel {
    const char* name;
    std::function<void()> open;
    int title, accept;
  };
  const Panel panels[] = {
      {"save a backup",
       [] {
         Controller::sharedController().execute(1, 13);
         AppHarness::click(AppHarness::currentPiece<BackUpScreenView>()->saveBackUpFileButton());
       },
       1248, 1245},
      {"restore a backup", [] { AppHarness::click(AppHarness::currentPiece<BackUpScreenView>()->restoreSettingsButton()); },
       1030, 1253},
      {"export the meter's results", [] { DataExportCommand::exportMeterData(); }, 1245, 1245},
      {"the folder for saved reports",
       [&app] {
         CReportSettingVO::Instance().Reset();
         UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
         Controller::sharedController().execute(2, 8);
         AutoSaveView* autoSave = AppHarness::findView<AutoSaveView>(app.mainWindow().contentView());
         AppHarness::click(autoSave->autoSaveCheckBox());  // the folder is chosen once saving is on
         AppHarness::click(autoSave->chooseButton());
         AppHarness::click(autoSave->autoSaveCheckBox());
       },
       1786, 1253},
      {"save the reports",
       [&app] {
         AppHarness::click(AppHarness::currentPiece<MyStatusBar>()->cancelChanges_button());  // View on Screen
         AppHarness::runPending();
         AppHarness::click(AppHarness::findView<ReportViewerComponent>(app.mainWindow().contentView())->saveButton());
       },
       1245, 1245},
  };
  for (const Panel& panel : panels) {
    SCOPED_TRACE(panel.name);
    const size_t before = asked.size();
    panel.open();
    AppHarness::runPending();
    ASSERT_EQ(asked.size(), before + 1) << "no panel";
    const kit::FilePanelRequest& request = asked.back();
    EXPECT_EQ(request.title, text(panel.title));
    EXPECT_EQ(request.prompt, text(panel.accept));
    EXPECT_EQ(request.cancelTitle, text(1042));
  }
  backend.setPanelHandler(nullptr);
}

class LanguageReport : public ReportedFortnight {};

TEST_F(LanguageReport, SnapshotPdfShowsTheTableOfTheUsersLanguage) {
  ASSERT_TRUE(readTheMeter());
  Snapshot_ReportModel page;
  page.setTargets({70, 180, 70});
  page.setPeriod(CMRXDate(11, 30, 2026), CMRXDate(12, 13, 2026));

  const std::string folder = PdfInspector::artefactFolder("LanguageTables");
  const std::string name = std::string("snapshot-") + expected().name;
  const PdfInspector pdf(vantrel_test::writeReportPdf(page, folder, name + ".pdf", PageOutput::SavedPdf, false));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::string text = pdf.text(1);
  for (const std::string& wanted : expected().snapshotPage) EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  for (const std::string& unwanted : other().snapshotPage) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
  EXPECT_EQ(text.find("ID:"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(expectedDates().period) + " ("), std::string::npos) << expectedDates().period << "\n" << text;
  // Percentages (the chart's shares, the notes) as the language writes them: French sets a
  // no-break space between the figure and "%", so the sign is a word of its own; the others
  // write it on the figure.
  int glued = 0, apart = 0;
  for (const vantrel_test::PdfWord& w : pdf.words()) {
    if (w.page != 1) continue;
    if (w.text == "%") ++apart;
    if (std::regex_search(w.text, std::regex("[0-9]%$"))) ++glued;
  }
  const bool french = GlobalVariableClass::frenchTypography();
  EXPECT_GT(french ? apart : glued, 0) << text;
  EXPECT_EQ(french ? glued : apart, 0) << text;
  // The side margin's print date: the label, however many words it has, then the date.
  const std::string printed = asExtracted(inCapitals(AppConfig::sharedConfigFile().getValueOfKey(1843))) + " ";
  const size_t label = text.find(printed);
  ASSERT_NE(label, std::string::npos) << printed << "\n" << text;
  const std::string after = text.substr(label + printed.size(), text.find('\n', label) - label - printed.size());
  EXPECT_TRUE(std::regex_search(after, std::regex("^[0-9]+[/.-][0-9]+[/.-][0-9]+"))) << "no date after \"" << printed << "\"";
  EXPECT_NE(after.find("2026"), std::string::npos) << after;
  EXPECT_TRUE(pdf.renderPage(1, folder + "/" + name + ".png"));
}

// The logbook writes each day's caption as a date in words in the table's language.
TEST_F(LanguageReport, LogbookPdfWritesItsDaysInTheTablesLanguage) {
  ASSERT_TRUE(readTheMeter());
  LogBook_ReportModel page;
  page.setTargets({70, 180, 70});
  page.setPeriod(CMRXDate(11, 30, 2026), CMRXDate(12, 13, 2026));
  const std::string folder = PdfInspector::artefactFolder("LanguageTables");
  const std::string name = std::string("logbook-") + expected().name;
  const PdfInspector pdf(vantrel_test::writeReportPdf(page, folder, name + ".pdf", PageOutput::SavedPdf, false));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::string text = pdf.text(1);
  EXPECT_NE(text.find(expectedDates().firstDay), std::string::npos) << expectedDates().firstDay << "\n" << text;
  EXPECT_TRUE(pdf.renderPage(1, folder + "/" + name + ".png"));
}

// Insulin doses carry one name for their unit throughout a table (German writes "IE", never
// "Einheiten" beside it): the meter settings report writes its doses, ratios and factors with it.
TEST_F(LanguageReport, MeterSettingsPdfNamesInsulinUnitsOneWay) {
  const std::map<int, std::string> table = fragmentTexts(tableUnderTest());
  const auto text = [&table](int id) {
    const auto found = table.find(id);
    return found != table.end() ? found->second : "ID:" + std::to_string(id);
  };
  const std::string unit = text(1315);
  for (int id : {1576, 1614}) EXPECT_EQ(text(id), unit) << "the insulin unit of text " << id;
  // Names a language has for the unit besides the one its table uses (the singular is the
  // plural in these).
  const std::map<std::string, std::string> otherNames = {{"DE_DE", "Einheit"}};

  ASSERT_TRUE(readTheMeter());
  MeterSettingsReportModel page;
  page.setTargets({70, 180, 70});
  page.setPeriod(CMRXDate(11, 30, 2026), CMRXDate(12, 13, 2026));
  const std::string folder = PdfInspector::artefactFolder("LanguageTables");
  const std::string name = std::string("meter-settings-") + expected().name;
  const PdfInspector pdf(vantrel_test::writeReportPdf(page, folder, name + ".pdf", PageOutput::SavedPdf, false));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  std::string all;
  for (int n = 1; n <= pdf.pageCount(); ++n) all += pdf.text(n) + "\n";
  const auto other = otherNames.find(tableUnderTest());
  if (other != otherNames.end()) {
    EXPECT_NE(all.find("1 " + unit + " "), std::string::npos) << "no dose in " << unit << "\n" << all;
    EXPECT_EQ(all.find(other->second), std::string::npos) << other->second << "\n" << all;
  }
  EXPECT_TRUE(pdf.renderPage(1, folder + "/" + name + ".png"));
  // The page's texts in the report face alone: no letter went to a fallback font.
  const std::vector<std::string> fonts = pdf.fontNames();
  EXPECT_FALSE(fonts.empty());
  for (const std::string& font : fonts) EXPECT_EQ(font.rfind("NimbusSans", 0), 0u) << font;
}

// An mmol/L meter over 11 to 13 December 2026 whose lunch average after the meal, 7.23, lies just
// above the after-meal range's upper edge of 7.2 (hours after lunch reading 130, 130 and 131 mg/dL,
// that is 7.2, 7.2 and 7.3 mmol/L), and whose dinner average, 7.27, prints as 7.3.
void writeMealsAtTheEdge() {
  stDeviceObject& d = stDeviceObject::sharedDevObj();
  d.Reset();
  d.nGluUnits_$gunits = 0;
  d.nStatusInsulinCalculator_$insenbl = 2;
  d.nInsCalIconStatus_$inslock = 1;
  const int lunch[] = {130, 130, 131}, dinner[] = {131, 131, 130};
  int i = 0;
  const auto reading = [&](int day, int hour, int mgdl, int marking) {
    d.nRecordType_$result[i] = 0;
    d.nYear_$result[i] = 26, d.nMonth_$result[i] = 12, d.nDate_$result[i] = day;
    d.nHour_$result[i] = hour, d.nMinute_$result[i] = 0;
    d.nGlucoseResultVal_$result[i] = mgdl;
    d.nMealTakenTime[i] = marking;
    d.nRecordCnt = ++i;
  };
  for (int k = 0; k < 3; ++k) {
    reading(11 + k, 7, 110, 1);
    reading(11 + k, 12, 110, 1);
    reading(11 + k, 13, lunch[k], 0);
    reading(11 + k, 18, 110, 1);
    reading(11 + k, 19, dinner[k], 0);
  }
}

// The meal-event page shades a figure by the figure it prints, in every language: the lunch
// average printed as the edge (7.2) has no shade, the dinner average printed above it (7.3) has
// the pale green of "above target"; the after-meal line stays above the legend.
TEST(LanguageTables, MealEventPdfShadesTheFiguresItPrints) {
  vantrel_test::setReportToday(2026, 12, 13);
  writeMealsAtTheEdge();
  MealEventAverages_ReportModel page;
  PageTargets targets;
  targets.low = 3.9, targets.high = 10, targets.hypo = 3.9, targets.hypoMgdl = 70;
  targets.beforeMealLow = 3.9f, targets.beforeMealHigh = 7.2f;
  targets.afterMealLow = 3.9f, targets.afterMealHigh = 7.2f;
  page.setTargets(targets);
  page.setPeriod(CMRXDate(12, 11, 2026), CMRXDate(12, 13, 2026));
  ASSERT_EQ(page.transformer(1)->GetNumberOfDaysCount(), 3);

  const std::string folder = PdfInspector::artefactFolder("LanguageTables");
  const std::string name = std::string("meal-event-edge-") + expected().name;
  const PdfInspector pdf(vantrel_test::writeReportPdf(page, folder, name + ".pdf", PageOutput::SavedPdf, false));
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const std::string png = folder + "/" + name + ".png";
  ASSERT_TRUE(pdf.renderPage(1, png, 144));
  const std::string text = pdf.text(1);
  // The three windows' hours as the table writes a span of the day; French counts the hours
  // to 24 with "h", never "am" or "pm".
  for (int k = 0; k < 3; ++k) {
    const std::string hours = asExtracted(AppConfig::sharedConfigFile().getValueOfKey(9560 + k));
    EXPECT_NE(text.find(hours), std::string::npos) << hours << "\n" << text;
  }
  if (GlobalVariableClass::frenchTypography()) {
    EXPECT_NE(text.find("11 h - 17 h"), std::string::npos) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9] ?[ap]m"))) << text;
  }
  const std::string edge = GlobalVariableClass::convert(7.2, 1), above = GlobalVariableClass::convert(7.3, 1);
  // The legend's range, its label's colon set as the language sets it.
  EXPECT_NE(text.find(asExtracted(GlobalVariableClass::labelled(AppConfig::sharedConfigFile().getValueOfKey(1366), ":",
                                                                 GlobalVariableClass::convert(3.9, 1)))),
            std::string::npos)
      << text;
  const auto legend = pdf.findPhrase(AppConfig::sharedConfigFile().getValueOfKey(1152), 1);
  ASSERT_TRUE(legend) << text;
  const auto green = [](long c) { return vantrel_test::nearColour(c, 0xdae8b2); };
  double lowestEdge = 0, lowestAbove = 0;
  for (const vantrel_test::PdfWord& w : pdf.words()) {
    if (w.page != 1 || w.yMax > legend->yMin) continue;  // the tables, not the legend
    if (w.text == edge) {
      EXPECT_EQ(vantrel_test::countPixelsAround(png, w, 144, 4, green), 0) << w.text << " at " << w.xMin << "," << w.yMin;
      lowestEdge = std::max(lowestEdge, w.yMin);
    } else if (w.text == above) {
      EXPECT_GT(vantrel_test::countPixelsAround(png, w, 144, 4, green), 20) << w.text << " at " << w.xMin << "," << w.yMin;
      lowestAbove = std::max(lowestAbove, w.yMin);
    }
  }
  // Both averages are on the averages row, the lowest of the tables.
  EXPECT_GT(lowestEdge, 0) << text;
  EXPECT_NEAR(lowestEdge, lowestAbove, 1) << text;
  // No orange of the after-meal lines at the legend's height or below it.
  const long orange = vantrel_test::countPixels(png, 0, static_cast<int>(2 * (legend->yMin - 2)), 2 * 843, 2 * 100,
                                                [](long c) { return vantrel_test::nearColour(c, 0xf97136, 24); });
  EXPECT_EQ(orange, 0);
}

// The built program itself on an X server of the test's own, without a meter (the meter link
// points at a port where nothing listens): its control map shows the connect screen and the
// header tabs in the user's language.
TEST(LanguageTables, RealProgramShowsTheTableOfTheUsersLanguage) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(vantrel_test::toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool"}));
  vantrel::testing::TempRoot root;
  vantrel_test::ScreenDriver screen;
  std::string error;
  ASSERT_TRUE(screen.startDisplay(error)) << error;
  screen.setMapFile(root / "/control-map.txt");
  fs::create_directories(root / "/Library/Preferences");
  fs::create_directories(root / "/home");
  fs::create_directories(root / "/run-user");
  fs::permissions(root / "/run-user", fs::perms::owner_all);
  std::ofstream(root / "/Library/Preferences/com.merinth.mal.mal")
      << "tcpPort " << vantrel_test::DevhubdServer::freePort() << "\r\n";
  std::ofstream(root / "/Library/Preferences/com.merinth.VantrelObrixa.settings")
      << "updateServiceHost 127.0.0.1:" << vantrel_test::DevhubdServer::freePort() << "\r\n";

  vantrel_test::ChildProcess program;
  ASSERT_TRUE(program.start(vantrel_test::buildDir() + "/bin/vantrel-obrixa", {},
                            {{"VANTREL_CONTROL_MAP", screen.mapFile()},
                             {"HOME", root / "/home"},
                             {"XDG_RUNTIME_DIR", root / "/run-user"},
                             {"NO_AT_BRIDGE", "1"}}));
  for (const std::string& text : expected().noMeterScreen) {
    EXPECT_TRUE(screen.waitForText(text, "", 90000)) << "\"" << text << "\" is not shown\n" << program.output();
  }
  for (const std::string& tab : expected().tabs) EXPECT_TRUE(screen.find(tab)) << tab;
  for (const std::string& text : other().noMeterScreen) EXPECT_FALSE(screen.find(text)) << text;
  for (const std::string& tab : other().tabs) EXPECT_FALSE(screen.find(tab)) << tab;
  for (const auto& control : screen.controls()) EXPECT_NE(control.text.rfind("ID:", 0), 0u) << control.text;
  // The picture once the splash has gone and the main window is the only one.
  EXPECT_TRUE(screen.waitUntil([&] {
    const auto windows = screen.all([](const vantrel_test::ScreenControl& c) { return c.kind == "window"; });
    return windows.size() == 1 && windows[0].window == "Vantrel Obrixa";
  }));
  const std::string folder = PdfInspector::artefactFolder("LanguageTables");
  EXPECT_TRUE(screen.screenshot(folder + "/program-" + expected().name + ".png"));
  program.signal(SIGTERM);
  program.wait(60000);
}

}  // namespace
