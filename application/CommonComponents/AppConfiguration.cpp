#include "AppConfiguration.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "AppBundle.h"
#include "AppConfig.h"

namespace {

std::optional<XMLparser::Dictionary> readTable(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return XMLparser().getTagFromXMLFile(path, "Id", "Value");
}

// The translation of the settings' names for the string table in use, by the table's own code
// ("FR_CA"); none for a code that is not two letters, "_" and two letters.
std::string translationFile() {
  const std::string code = AppConfig::sharedConfigFile().getValueOfKey(1000);
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (code.size() != 5 || code[2] != '_' || !letter(code[0]) || !letter(code[1]) || !letter(code[3]) ||
      !letter(code[4])) {
    return "";
  }
  return AppBundle::resourcePath() + "/lang/" + code + "_App_Config.xml";
}

}  // namespace

AppConfiguration::AppConfiguration(const std::string& path, const std::string& translationPath) {
  if (auto table = readTable(path)) configValuesDictionary_ = std::move(*table);
  if (auto translated = readTable(translationPath)) {
    for (auto& [key, value] : *translated) configValuesDictionary_[key] = std::move(value);
  }
}

AppConfiguration& AppConfiguration::sharedConfigFile() {
  static AppConfiguration* settings =
      new AppConfiguration(AppBundle::pathForResource("App_Config", "xml"), translationFile());
  return *settings;
}

std::string AppConfiguration::getValueOfKey(std::string_view key) const {
  const auto found = configValuesDictionary_.find(std::string(key));
  if (found != configValuesDictionary_.end()) return found->second;
  return "ID:" + std::string(key);
}

int AppConfiguration::getIntValueOfKey(std::string_view key) const {
  const auto found = configValuesDictionary_.find(std::string(key));
  if (found == configValuesDictionary_.end()) return 0;
  // Like reading the text as a number: leading blanks, a sign and digits; anything else stops.
  const long value = std::strtol(found->second.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}
