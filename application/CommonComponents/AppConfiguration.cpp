#include "AppConfiguration.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "AppBundle.h"

AppConfiguration::AppConfiguration(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return;
  if (auto table = XMLparser().getTagFromXMLFile(path, "Id", "Value")) configValuesDictionary_ = std::move(*table);
}

AppConfiguration& AppConfiguration::sharedConfigFile() {
  static AppConfiguration* settings = new AppConfiguration(AppBundle::pathForResource("App_Config", "xml"));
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
