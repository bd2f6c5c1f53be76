#include "GuideLocale.h"

#include <cctype>
#include <cstdlib>
#include <unicode/locid.h>

#include "PreferredLanguage.h"

namespace {

// A POSIX locale name without its code set and modifier ("nb_NO.UTF-8@x" -> "nb_NO"); the C
// and POSIX locales stand for American English, as elsewhere on the desktop.
std::string localeId(std::string name) {
  size_t cut = name.find_first_of(".@");
  if (cut != std::string::npos) name.resize(cut);
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  return name;
}

std::string firstTwoUpper(const char* text) {
  std::string code;
  for (size_t i = 0; text != nullptr && text[i] != '\0' && i < 2; ++i)
    code += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  return code;
}

const char* firstSetVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

GuideLocale::GuideLocale(const std::string& preferredLanguage, const std::string& localeName) {
  icu::Locale locale(localeId(localeName).c_str());
  icu::Locale preferred =
      preferredLanguage.empty() ? locale : icu::Locale(localeId(preferredLanguage).c_str());
  language_ = firstTwoUpper(preferred.getLanguage());
  // Both Norwegian written standards share the resources of "NO".
  if (language_ == "NN" || language_ == "NB") language_ = "NO";
  // The same region the application's string table is chosen by.
  region_ = firstTwoUpper(vantrel::localeRegion(localeName).c_str());
  // The resources name Denmark and Greece after their languages.
  if (region_ == "DK") region_ = "DA";
  if (region_ == "GR") region_ = "EL";
}

GuideLocale GuideLocale::fromEnvironment() {
  std::string localeName = vantrel::userLocaleName();
  std::string languages = firstSetVariable({"LANGUAGE"});
  std::string first = languages.substr(0, languages.find(':'));
  return GuideLocale(first, localeName);
}
