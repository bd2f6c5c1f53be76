#pragma once
// The application settings of the bundle resource "App_Config.xml": default glucose targets,
// the hypoglycaemia threshold and the names of the meter languages "0" to "8". The names come in
// the string table's language where the bundle translates them (lang/<table>_App_Config.xml).
#include <string>
#include <string_view>

#include "XMLparser.h"

class AppConfiguration {
 public:
  // The one settings object, loaded on the first call.
  static AppConfiguration& sharedConfigFile();

  // Loads the Id/Value file at `path` (a missing file gives an empty table), then the values of
  // `translationPath` over it when that file is there.
  explicit AppConfiguration(const std::string& path, const std::string& translationPath = "");

  // The value text, or "ID:" and the key when the key is missing.
  std::string getValueOfKey(std::string_view key) const;
  // The value read as a whole number (0 when missing or not a number).
  int getIntValueOfKey(std::string_view key) const;

  const XMLparser::Dictionary& configValuesDictionary() const { return configValuesDictionary_; }

 private:
  XMLparser::Dictionary configValuesDictionary_;
};
