#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "AppConfig.h"
#include "AppBundle.h"
#include "AppConfiguration.h"
#include "CapturedLog.h"
#include "DamagedFileCases.h"
#include "LocalizedFormat.h"
#include "XMLparser.h"

namespace {

namespace fs = std::filesystem;

// A temporary lang/ folder with the table files a test asks for.
class LangFolder {
 public:
  // The process id keeps test programs running side by side apart, and the counter does the same
  // for folders within one process: process 4711 gets vantrel-lang-4711-0, then
  // vantrel-lang-4711-1.
  LangFolder() {
    path_ = fs::temp_directory_path() / ("vantrel-lang-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  // Runs on leaving the scope, also when a failed ASSERT returns from the test early, so no folder
  // is left behind.
  ~LangFolder() { fs::remove_all(path_); }
  void write(const std::string& name, const std::string& body) const {
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before a parser opens the file.
    std::ofstream(path_ / name) << body;
  }
  // The closing slash is part of the result because callers append a name directly, as the
  // property list test does with "Contents".
  std::string path() const { return path_.string() + "/"; }

 private:
  fs::path path_;
  // Shared by all folders of the process and counted up without a lock, so folders are to be made
  // from one thread.
  static inline int counter_ = 0;
};

// Builds a table with the id in front of its value in each row. The texts go in unescaped, so a
// row containing "&" or "<" would give a malformed document.
std::string table(std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n";
  for (const auto& [id, text] : rows) xml += std::string("<S><Id>") + id + "</Id><Value>" + text + "</Value></S>\n";
  return xml + "</Strings>\n";
}

// Pairs are made by order in the document, not by nesting: id 2 sits one level deeper than its
// value and still gets it.
TEST(XMLparser, PairsTheNthIdWithTheNthValue) {
  const XMLparser parser;
  const auto dictionary = parser.getTagFromXMLData(
      "<r><a><Id>1</Id><Value> one </Value></a><b><c><Id>2</Id></c><Value><![CDATA[<two> & ]]></Value></b></r>", "Id",
      "Value");
  EXPECT_EQ(dictionary.size(), 2u);
  EXPECT_EQ(dictionary.at("1"), " one ");      // blanks kept
  EXPECT_EQ(dictionary.at("2"), "<two> & ");   // CDATA kept as it stands
}

// The two values go to the first two ids: a was written after id 2 but lands on 1, b was written
// after id 3 but lands on 2, and 3 gets nothing. A table therefore needs a value for every id.
TEST(XMLparser, AnIdWithoutValueShiftsTheLaterPairs) {
  const auto dictionary = XMLparser().getTagFromXMLData(
      "<r><Id>1</Id><Id>2</Id><Value>a</Value><Id>3</Id><Value>b</Value></r>", "Id", "Value");
  EXPECT_EQ(dictionary.size(), 2u);
  EXPECT_EQ(dictionary.at("1"), "a");
  EXPECT_EQ(dictionary.at("2"), "b");
  EXPECT_EQ(dictionary.count("3"), 0u);
}

TEST(XMLparser, BrokenDocumentsAreRepairedOrEmpty) {
  const XMLparser parser;
  // The closing tag of the root is missing; both pairs read before the end are still kept.
  EXPECT_EQ(parser.getTagFromXMLData("<r><Id>1</Id><Value>a</Value><Id>2</Id><Value>b</Value>", "Id", "Value").size(), 2u);
  EXPECT_TRUE(parser.getTagFromXMLData("", "Id", "Value").empty());
  EXPECT_TRUE(parser.getTagFromXMLData("\x01\x02 not xml", "Id", "Value").empty());
  // Entities are never expanded and nothing is fetched.
  const auto entity = parser.getTagFromXMLData(
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><Id>1</Id><Value>&x;</Value></r>", "Id", "Value");
  // Stops here if the id is missing, because at() below would throw. The entry has to exist while
  // its value holds none of the named file, in which "root" would ordinarily appear.
  ASSERT_EQ(entity.count("1"), 1u);
  EXPECT_EQ(entity.at("1").find("root"), std::string::npos);
  // An empty path gives no dictionary at all, while a file that is not there gives an empty one;
  // callers can tell the two apart.
  EXPECT_FALSE(parser.getTagFromXMLFile("", "Id", "Value").has_value());
  EXPECT_TRUE(parser.getTagFromXMLFile("/nonexistent/file.xml", "Id", "Value")->empty());
}

// The choice is tested without files: the function asks a callback whether a table exists, and
// here a set of names answers. Mexico gets the Spanish table of either build, and Japanese, which
// neither has, gets the build's English.
TEST(AppConfig, ChoosesTheTableForLanguageAndRegion) {
  const std::set<std::string> usBuild = {"EN_US_App_Strings", "ES_US_App_Strings"};
  const std::set<std::string> worldBuild = {"EN_GB_App_Strings", "ES_ES_App_Strings", "DE_DE_App_Strings",
                                            "DA_DA_App_Strings", "EL_EL_App_Strings", "NO_NO_App_Strings"};
  struct Case {
    const std::set<std::string>* files;
    const char *language, *country, *table;
  } cases[] = {
      {&usBuild, "fr", "FR", "EN_US_App_Strings"},   {&usBuild, "es", "MX", "ES_US_App_Strings"},
      {&usBuild, "en", "GB", "EN_US_App_Strings"},   {&worldBuild, "de", "DE", "DE_DE_App_Strings"},
      {&worldBuild, "da", "DK", "DA_DA_App_Strings"}, {&worldBuild, "el", "GR", "EL_EL_App_Strings"},
      {&worldBuild, "nb", "NO", "NO_NO_App_Strings"}, {&worldBuild, "nn", "NO", "NO_NO_App_Strings"},
      {&worldBuild, "es", "AR", "ES_ES_App_Strings"}, {&worldBuild, "ja", "JP", "EN_GB_App_Strings"},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::string& name) { return c.files->count(name) > 0; };
    EXPECT_EQ(AppConfig::chooseStringTable(c.language, c.country, exists), c.table) << c.language << "_" << c.country;
  }
}

// The tables the two builds ship, each chosen through the shipped files for every language and
// region it serves and for the neighbours that it does not (the same language in another region,
// another language in the region): the language and the region in their order, so that Canadian
// French is not French of France, and each build's fallback. The text with id 1000 names the
// table it comes from.
TEST(AppConfig, EveryLanguageAndRegionOfBothBuildsReadsItsTable) {
  // Here table is the five-character start of a file name, such as EN_US, which is also the text
  // that the table holds under id 1000.
  struct Case {
    const char *language, *region, *table;
  };
  const std::map<std::string, std::vector<Case>> builds = {
      {"US",
       {{"en", "US", "EN_US"}, {"es", "US", "ES_US"}, {"en", "GB", "EN_US"}, {"es", "ES", "ES_US"}, {"es", "MX", "ES_US"},
        {"fr", "CA", "EN_US"}, {"fr", "FR", "EN_US"}, {"de", "DE", "EN_US"}, {"nl", "NL", "EN_US"}, {"it", "IT", "EN_US"},
        {"pl", "PL", "EN_US"}, {"el", "GR", "EN_US"}, {"nb", "NO", "EN_US"}, {"pt", "BR", "EN_US"}, {"tr", "TR", "EN_US"}}},
      {"EUROPE",
       {{"en", "GB", "EN_GB"}, {"de", "DE", "DE_DE"}, {"fr", "FR", "FR_FR"}, {"fr", "CA", "FR_CA"}, {"nl", "NL", "NL_NL"},
        {"it", "IT", "IT_IT"}, {"es", "ES", "ES_ES"}, {"en", "US", "EN_GB"}, {"es", "US", "ES_ES"}, {"es", "MX", "ES_ES"},
        {"fr", "BE", "EN_GB"}, {"de", "AT", "EN_GB"}, {"nl", "BE", "EN_GB"}, {"it", "CH", "EN_GB"}, {"en", "CA", "EN_GB"},
        {"de", "FR", "EN_GB"},
        // Languages laid out like German: the region code of Denmark and of Greece is not the
        // table's, and both written forms of Norwegian read one table.
        {"da", "DK", "DA_DA"}, {"el", "GR", "EL_EL"}, {"fi", "FI", "FI_FI"}, {"nb", "NO", "NO_NO"}, {"nn", "NO", "NO_NO"},
        {"pl", "PL", "PL_PL"}, {"pt", "BR", "PT_BR"}, {"pt", "PT", "PT_PT"}, {"sv", "SE", "SV_SE"}, {"tr", "TR", "TR_TR"},
        {"sv", "FI", "EN_GB"}, {"pt", "AO", "EN_GB"}, {"el", "CY", "EN_GB"}, {"da", "GL", "EN_GB"}, {"no", "NO", "NO_NO"},
        {"fi", "SE", "EN_GB"}, {"tr", "DE", "EN_GB"}, {"pl", "DE", "EN_GB"}}},
  };
  // Collects which builds the two variables led to, so that both naming the same build is caught
  // at the end.
  std::set<std::string> regionsFound;
  for (const char* variable : {"VANTREL_BUNDLE", "VANTREL_OTHER_REGION_BUNDLE"}) {
    const char* bundle = std::getenv(variable);
    // Ends the test when the variable is not set, since building a std::string from a null pointer
    // is undefined.
    ASSERT_NE(bundle, nullptr) << variable;
    const std::string lang = std::string(bundle) + "/Contents/Resources/lang/";
    // The build is recognised by its files: only the one with the American English table counts as
    // US, whichever variable named it.
    const std::string region = fs::exists(lang + "EN_US_App_Strings.xml") ? "US" : "EUROPE";
    regionsFound.insert(region);
    SCOPED_TRACE(region);
    std::set<std::string> shipped, chosen;
    for (const auto& entry : fs::directory_iterator(lang)) {
      const std::string name = entry.path().filename().string();
      // The ending "_App_Strings.xml" has 16 characters, so a longer name is safe to cut at 5.
      // EN_US_App_Strings.xml has 21: from position 5 on it is exactly the ending, and the first
      // five give EN_US.
      if (name.size() > 16 && name.substr(5) == "_App_Strings.xml") shipped.insert(name.substr(0, 5));
    }
    for (const Case& c : builds.at(region)) {
      const AppConfig strings(lang, c.language, c.region);
      EXPECT_EQ(strings.getValueOfKey(1000), c.table) << c.language << "_" << c.region;
      chosen.insert(c.table);
    }
    // Works both ways: a table added to a build without a case here fails, and so does a case that
    // names a table the build does not have.
    EXPECT_EQ(chosen, shipped) << "every table the build ships is chosen by a case, and only those";
  }
  EXPECT_EQ(regionsFound, (std::set<std::string>{"US", "EUROPE"})) << "the tests see both builds' tables";
}

// The language is the first of the user's preferred languages, the region the locale's, as the
// guide tool has them: a Canadian French speaker working in an Austrian locale gets FR and AT.
TEST(AppConfig, LanguageFromTheLanguageListRegionFromTheLocale) {
  // These two take precedence over LANG in the usual locale rules and would hide the value set
  // below.
  for (const char* name : {"LC_ALL", "LC_MESSAGES"}) unsetenv(name);
  // LANGUAGE is a list separated by colons: the first entry, fr_CA, gives FR, and its region CA is
  // not used, as the country comes from LANG.
  setenv("LANGUAGE", "fr_CA:de", 1);
  setenv("LANG", "de_AT.UTF-8", 1);
  EXPECT_EQ(AppConfig::preferredLanguage(), "FR");
  EXPECT_EQ(AppConfig::currentCountry(), "AT");
  unsetenv("LANG");
  EXPECT_EQ(AppConfig::currentCountry(), "US");
  // All four variables are now unset and stay so for whatever runs later in this process.
  unsetenv("LANGUAGE");
}

// The fallback works text by text: the Spanish table has 1399 but not 1400, so only 1400 comes
// from the English one. An id that neither has is shown as "ID:" and the id, for numbers and for
// text keys alike.
TEST(AppConfig, MissingIdsReadAsIdAndOtherLanguagesFallBackToEnglish) {
  LangFolder folder;
  folder.write("EN_US_App_Strings.xml", table({{"1399", "January"}, {"1400", "February"}}));
  folder.write("ES_US_App_Strings.xml", table({{"1399", "Enero"}}));
  const AppConfig spanish(folder.path(), "es", "US");
  EXPECT_EQ(spanish.getValueOfKey(1399), "Enero");
  EXPECT_EQ(spanish.getValueOfKey(1400), "February");
  EXPECT_EQ(spanish.getValueOfKey(9999), "ID:9999");
  EXPECT_EQ(spanish.getValueOfKey("abc"), "ID:abc");
  const AppConfig english(folder.path(), "fr", "FR");
  EXPECT_EQ(english.getValueOfKey(1399), "January");
  const AppConfig nothing("/nonexistent/lang/", "en", "US");
  EXPECT_EQ(nothing.getValueOfKey(1399), "ID:1399");
}

// A table the installation lacks is said in the log, and the screens go on with what there is:
// another language falls back to English, and without English texts show by their numbers.
TEST(AppConfig, AMissingOrDamagedTableIsLoggedAndEnglishOrTheNumbersShow) {
  const std::string english = table({{"1399", "January"}});
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;
    const char* language;
    const char* country;
    const char* shown;                // the text of 1399
    std::vector<std::string> logged;  // parts of the log, "" for none at all
  } const cases[] = {
      {"the language's own table", {{"EN_GB_App_Strings.xml", english}, {"FR_FR_App_Strings.xml", table({{"1399", "janvier"}})}},
       "fr", "FR", "janvier", {""}},
      {"English asked for", {{"EN_GB_App_Strings.xml", english}}, "en", "GB", "January", {""}},
      {"no table for the language", {{"EN_GB_App_Strings.xml", english}}, "fr", "FR", "January",
       {"No string table for the language FR: English is used"}},
      {"the language's table damaged", {{"EN_GB_App_Strings.xml", english}, {"FR_FR_App_Strings.xml", "\x01\x02 <<"}},
       "fr", "FR", "January", {"The string table FR_FR_App_Strings could not be read: English is used"}},
      {"no table at all", {}, "en", "GB", "ID:1399",
       {"No English string table could be read in ", "The string table EN_GB_App_Strings could not be read"}},
      {"only another language's table", {{"DE_DE_App_Strings.xml", table({{"1399", "Januar"}})}}, "de", "DE", "Januar",
       {"No English string table could be read in "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LangFolder folder;
    for (const auto& [name, body] : c.files) folder.write(name, body);
    // Capturing has to start before the object is built, as the messages are expected from its
    // construction; the log is taken before any text is looked up.
    vantrel_test::captureLog();
    const AppConfig strings(folder.path(), c.language, c.country);
    const std::string log = vantrel_test::capturedLog();
    EXPECT_EQ(strings.getValueOfKey(1399), c.shown);
    for (const std::string& part : c.logged) {
      if (part.empty()) {
        // Each of the messages expected above contains the words "string table", so their absence
        // shows that none of them was written.
        EXPECT_EQ(log.find("string table"), std::string::npos) << log;
      } else {
        EXPECT_NE(log.find(part), std::string::npos) << part << " in: " << log;
      }
    }
  }
}

// The bundle's property list missing or damaged in any way: no version, no hang on a FIFO, and
// the log says once which file and why.
TEST(AppBundle, APropertyListThatCannotBeUsedGivesNoVersionAndIsLoggedOnce) {
  // Intact contents handed to each case, which leaves its own damaged form of them, or no file, at
  // the path of the property list.
  const std::string good =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleVersion</key>"
      "<string>4.0.0.61</string></dict></plist>\n";
  const char* before = std::getenv("VANTREL_BUNDLE");
  // Copied at once, because the text getenv points to may change or go away when setenv is called
  // below. The pointer itself serves later only to tell whether the variable was set.
  const std::string kept = before != nullptr ? before : "";
  const std::vector<vantrel_test::DamagedFileCase> cases = vantrel_test::damagedOrMissingFileCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const vantrel_test::DamagedFileCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // A new folder for each case gives the property list a new path, so the line looked for in the
    // log belongs to this case alone.
    LangFolder bundle;
    fs::create_directories(bundle.path() + "Contents");
    const std::string plist = bundle.path() + "Contents/Info.plist";
    if (!c.leave(plist, good)) continue;  // root reads any file: nothing is unreadable to it
    setenv("VANTREL_BUNDLE", bundle.path().c_str(), 1);
    vantrel_test::captureLog();
    const std::string first = AppBundle::infoDictionaryValue("CFBundleVersion");
    // Asked a second time on purpose: the answer must be the same and the log must not get a
    // second line.
    const std::string again = AppBundle::infoDictionaryValue("CFBundleVersion");
    const std::string log = vantrel_test::capturedLog();
    EXPECT_EQ(first, "");
    EXPECT_EQ(again, "");
    const std::string line = "The property list " + plist + " ";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    // Looks for a second line behind the first. If there was none at all, at + 1 wraps round to 0
    // and this search finds nothing either, so only the check above fails.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "told once: " << log;
  }
  // Put back before the last check, which has to read the real bundle, and for the tests that
  // follow. A variable that was not set is removed rather than set to an empty text.
  if (before != nullptr) {
    setenv("VANTREL_BUNDLE", kept.c_str(), 1);
  } else {
    unsetenv("VANTREL_BUNDLE");
  }
  // The shipped bundle's list gives its version.
  EXPECT_FALSE(AppBundle::infoDictionaryValue("CFBundleVersion").empty());
}

// rfind with position 0 looks only at the start of the text, so npos means that it does not begin
// with "ID:" and the id was found. The last check also requires the run to use the American
// English table.
TEST(AppConfig, TheShippedTableHasTheTextsOfTheDataModel) {
  const AppConfig& strings = AppConfig::sharedConfigFile();
  for (int id : {1000, 1106, 1236, 1529, 1530, 2060}) EXPECT_EQ(strings.getValueOfKey(id).rfind("ID:", 0), std::string::npos) << id;
  for (int id = 1399; id <= 1417; ++id) EXPECT_EQ(strings.getValueOfKey(id).rfind("ID:", 0), std::string::npos) << id;
  for (int id = 1698; id <= 1709; ++id) EXPECT_EQ(strings.getValueOfKey(id).rfind("ID:", 0), std::string::npos) << id;
  EXPECT_EQ(strings.getValueOfKey(1000), "EN_US");
}

TEST(AppConfiguration, SettingsAndMissingKeys) {
  const AppConfiguration& settings = AppConfiguration::sharedConfigFile();
  EXPECT_EQ(settings.getIntValueOfKey("customGlucoseTargetMin"), 70);
  EXPECT_EQ(settings.getIntValueOfKey("hypoThreshold"), 60);
  // Only the presence of key 8 is checked, not its value: a result other than 0 means that the
  // text does not start with "ID:".
  EXPECT_NE(settings.getValueOfKey("8").rfind("ID:", 0), 0u);
  EXPECT_EQ(settings.getValueOfKey("noSuchKey"), "ID:noSuchKey");
  // A missing number reads as 0, which looks the same as a configured 0; only the text form shows
  // that the key is absent.
  EXPECT_EQ(settings.getIntValueOfKey("noSuchKey"), 0);
  const AppConfiguration missing("/nonexistent/App_Config.xml");
  EXPECT_EQ(missing.getValueOfKey("hypoThreshold"), "ID:hypoThreshold");
}

// Either all placeholders are filled or none: with two arguments for eight "%s" the text comes
// back unchanged, while an argument too many is ignored. Arguments are texts already, so "%02d"
// takes "09" as it is, and "%2$@" picks the second argument whatever its place in the sentence.
TEST(LocalizedFormat, FillsOnlyTheExpectedPlaceholders) {
  struct Case {
    const char* text;
    std::vector<std::string> arguments;
    const char* result;
  } cases[] = {
      {"%@ of %@", {"3", "7"}, "3 of 7"},
      {"Day %d, %s", {"5", "Monday"}, "Day 5, Monday"},
      {"%2$@ before %1$@", {"a", "b"}, "b before a"},
      {"%02d:%02d", {"09", "05"}, "09:05"},
      {"100%% sure %@", {"x"}, "100% sure x"},
      {"%@ and %@", {"only one"}, "%@ and %@"},   // too few arguments: shown as it stands
      {"%n%x%@", {"a"}, "%n%x%@"},               // unknown placeholders: shown as it stands
      {"trailing %", {}, "trailing %"},
      {"no placeholders", {"extra"}, "no placeholders"},
      {"%s%s%s%s%s%s%s%s", {"1", "2"}, "%s%s%s%s%s%s%s%s"},
  };
  for (const Case& c : cases) EXPECT_EQ(localizedFormat(c.text, c.arguments), c.result) << c.text;
  EXPECT_EQ(paddedNumber(5, 2), "05");
  // The width counts the digits without the sign: -5 at width 3 becomes -005, four characters. A
  // number longer than the width is not cut, as 2013 at width 2 shows.
  EXPECT_EQ(paddedNumber(-5, 3), "-005");
  EXPECT_EQ(paddedNumber(2013, 2), "2013");
}

}  // namespace
