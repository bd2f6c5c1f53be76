#pragma once
// The string table: every text the application shows, looked up by its numeric id. The table is
// chosen once for the user's language and region; ids that the chosen table lacks fall back to
// the English table, and an id no table holds reads as "ID:" and the id.
#include <functional>
#include <string>
#include <string_view>

#include "XMLparser.h"

class AppConfig {
 public:
  // The one string table, loaded on the first call from the bundle's lang/ folder.
  static AppConfig& sharedConfigFile();

  // Loads the table for `language` and `country` (two letters each, any case) from `langFolder`.
  AppConfig(const std::string& langFolder, const std::string& language, const std::string& country);
  // An empty table (every lookup gives "ID:<id>").
  AppConfig() = default;

  std::string getValueOfKey(int id) const;
  std::string getValueOfKey(std::string_view id) const;

  // The file name (without ".xml") of the table for a user: `exists` tells whether a table file
  // of that name is in the lang/ folder.
  static std::string chooseStringTable(std::string language, std::string country,
                                       const std::function<bool(const std::string&)>& exists);

  // The user's first preferred language and the region of the user's locale (two letters, upper
  // case; "EN" and "US" when nothing is set).
  static std::string preferredLanguage();
  static std::string currentCountry();

  const XMLparser::Dictionary& configValuesDictionary() const { return configValuesDictionary_; }

 private:
  XMLparser::Dictionary configValuesDictionary_;
};
