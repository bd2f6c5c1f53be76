#pragma once
// The user's preferred language as the environment gives it, the one place every program of
// the suite reads it from.
#include <string>

namespace vantrel {

// The locale text the user asked for: the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES or
// LANG (the first that is set), skipping the C and POSIX locales; "" when none is set.
std::string userLocaleSetting();

// A locale text ("fr_CA.UTF-8@euro", "de", "pt-BR") as a language tag: the language in lower
// case, then '-' and the region in upper case when there is one ("fr-CA", "de", "pt-BR"); ""
// when the text does not start with a language code.
std::string languageTag(const std::string& localeText);

// The user's first preferred language as a language tag; "en" when the environment names none
// (the C locale stands for English, as elsewhere on the desktop).
std::string preferredLanguageTag();

// The locale the user runs in, which gives the user's region: LC_ALL, LC_MESSAGES or LANG (the
// first that is set); LANGUAGE plays no part, it lists languages only. "" when none is set.
std::string userLocaleName();

// The region of a locale text in upper case ("da_DK.UTF-8" -> "DK"); "US" when it names none
// (the C locale stands for American English).
std::string localeRegion(const std::string& localeText);

}  // namespace vantrel
