#include "PreferredLanguage.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include "TextCase.h"

namespace vantrel {

namespace {
bool isLetters(const std::string& text) {
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

std::string cased(const std::string& text, bool upper) {
  return upper ? textcase::asciiUpper(text) : textcase::asciiLower(text);
}
}  // namespace

namespace {
// The first of the variables that names a locale other than C and POSIX; of a list (LANGUAGE)
// its first entry.
std::string firstLocaleSetting(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text = value;
    text = text.substr(0, text.find(':'));
    if (text.empty() || text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) continue;
    return text;
  }
  return "";
}
}  // namespace

std::string userLocaleSetting() { return firstLocaleSetting({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}); }

std::string userLocaleName() { return firstLocaleSetting({"LC_ALL", "LC_MESSAGES", "LANG"}); }

std::string localeRegion(const std::string& localeText) {
  const std::string tag = languageTag(localeText);
  const size_t dash = tag.find('-');
  return dash == std::string::npos ? "US" : tag.substr(dash + 1);
}

std::string languageTag(const std::string& localeText) {
  // Code set and modifier play no part: "fr_CA.UTF-8@euro" -> "fr_CA".
  const std::string name = localeText.substr(0, localeText.find_first_of(".@"));
  const size_t separator = name.find_first_of("_-");
  const std::string language = name.substr(0, separator);
  if (language.size() < 2 || language.size() > 3 || !isLetters(language)) return "";
  std::string tag = cased(language, false);
  if (separator == std::string::npos) return tag;
  // The region is the last part of two letters ("zh_Hant_TW" -> "zh-TW").
  std::string rest = name.substr(separator + 1);
  const size_t last = rest.find_last_of("_-");
  const std::string region = last == std::string::npos ? rest : rest.substr(last + 1);
  if (region.size() == 2 && isLetters(region)) tag.append("-").append(cased(region, true));
  return tag;
}

std::string preferredLanguageTag() {
  const std::string tag = languageTag(userLocaleSetting());
  return tag.empty() ? "en" : tag;
}

}  // namespace vantrel
