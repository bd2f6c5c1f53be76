/*
 * Picks the string table for the user's language and region and answers lookups from one merged
 * map. The constructor lets chooseStringTable() name a table, probing the language folder through
 * a callback, then merges British English, US English and the chosen table in that order, a later
 * text replacing an earlier one with the same id. The shared table does this once, from the bundle
 * and the user's locale, so a later change of locale has no effect on it.
 */
#include "AppConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "AppBundle.h"
#include "PreferredLanguage.h"
#include "TextCase.h"
#include "fileio.h"

namespace {

// Besides being a fallback, the mere presence of this table switches chooseStringTable() to
// choosing by language alone.
constexpr const char* kEnglishTable = "EN_US_App_Strings";
constexpr const char* kEnglishGbTable = "EN_GB_App_Strings";

// Shorter text is taken as it is and empty text stays empty. It serves locale names and table
// names alike: "fr_CA" gives "FR", "EN_GB_App_Strings" gives "EN".
std::string upperTwo(std::string_view text) {
  return textcase::asciiUpper(text.substr(0, 2));
}

// The folder may come with or without its closing slash; an empty folder gives a bare file name,
// relative to the working folder.
std::string tableFile(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name + ".xml";
}

bool fileIsThere(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Adds the texts of the table at `path`; false when there is none to read there (a damaged one
// is told by the reader).
bool merge(XMLparser::Dictionary& into, const std::string& path) {
  if (!fileIsThere(path)) return false;
  std::optional<XMLparser::Dictionary> table = XMLparser().getTagFromXMLFile(path, "Id", "Value");
  // A table without entries counts as not read, so the constructor logs it like a missing one.
  if (!table || table->empty()) return false;
  // Overwrites by id and leaves the other ids alone, which is what makes the order of the merges
  // matter.
  for (auto& [key, value] : *table) into[key] = std::move(value);
  return true;
}

}  // namespace

std::string AppConfig::preferredLanguage() {
  const std::string setting = vantrel::userLocaleSetting();
  // "de_AT.UTF-8" gives "DE"; an empty setting or the one-letter "C" is too short and gives "EN".
  // The cast is needed because isalpha() is undefined for negative char values.
  if (setting.size() >= 2 && std::isalpha(static_cast<unsigned char>(setting[0]))) return upperTwo(setting);
  return "EN";
}

std::string AppConfig::currentCountry() { return vantrel::localeRegion(vantrel::userLocaleName()); }

// Where the US English table exists, Spanish gets ES_US and every other language EN_US, whatever
// the country. Otherwise the exact pair is tried: "fr" and "CA" give FR_CA_App_Strings if it
// exists, else EN_GB; "es" and "MX" fall back to ES_ES. The fallback names are returned without
// asking `exists`, so the caller must cope with a table that is not there.
std::string AppConfig::chooseStringTable(std::string language, std::string country,
                                         const std::function<bool(const std::string&)>& exists) {
  language = upperTwo(language);
  country = upperTwo(country);
  // Both written forms of Norwegian share the tables named NO.
  if (language == "NN" || language == "NB") language = "NO";
  // A build for the United States carries EN_US and picks by language alone.
  if (exists(kEnglishTable)) return language == "ES" ? "ES_US_App_Strings" : kEnglishTable;
  // Table names use the language code in the country's place for these two: "da" and "DK" look for
  // DA_DA_App_Strings, "el" and "GR" for EL_EL_App_Strings.
  if (country == "DK") country = "DA";
  if (country == "GR") country = "EL";
  const std::string name = language + "_" + country + "_App_Strings";
  if (exists(name)) return name;
  return language == "ES" ? "ES_ES_App_Strings" : kEnglishGbTable;
}

AppConfig::AppConfig(const std::string& langFolder, const std::string& language, const std::string& country) {
  const std::string chosen = chooseStringTable(language, country, [&](const std::string& name) {
    return fileIsThere(tableFile(langFolder, name));
  });
  // English first, so that a text missing from another language shows in English.
  const bool british = merge(configValuesDictionary_, tableFile(langFolder, kEnglishGbTable));
  // merge() stands left of || on purpose: the other way round, a British table that loaded would
  // skip the US one.
  const bool english = merge(configValuesDictionary_, tableFile(langFolder, kEnglishTable)) || british;
  // US English is already merged at this point, so it is not read a second time.
  const bool own = chosen == kEnglishTable ? english : merge(configValuesDictionary_, tableFile(langFolder, chosen));
  // What the installation lacks is said in the log; the screens show what there is.
  if (!english) {
    eprintf(1, "No English string table could be read in %s: texts of no other table show by their numbers\n",
            langFolder.c_str());
  }
  if (!own) eprintf(1, "The string table %s could not be read: English is used\n", chosen.c_str());
  // Compares the language asked for with the first two letters of the chosen name, so it speaks up
  // only when another language ended in an English table.
  if (upperTwo(language) != "EN" && upperTwo(chosen) == "EN")
    eprintf(1, "No string table for the language %s: English is used\n", upperTwo(language).c_str());
}

AppConfig& AppConfig::sharedConfigFile() {
  // Never deleted, so texts can still be looked up while other static objects are being destroyed.
  static AppConfig* table = new AppConfig(AppBundle::resourcePath() + "/lang/", preferredLanguage(), currentCountry());
  return *table;
}

std::string AppConfig::getValueOfKey(std::string_view id) const {
  const auto found = configValuesDictionary_.find(std::string(id));
  if (found != configValuesDictionary_.end()) return found->second;
  return "ID:" + std::string(id);
}

// Ids are compared as text, so 1000 finds the key "1000" but not "01000".
std::string AppConfig::getValueOfKey(int id) const { return getValueOfKey(std::to_string(id)); }
