// The user's preferred language from the environment: which variable wins, and how a locale
// text becomes a language tag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "PreferredLanguage.h"

namespace {

// Checks how the locale functions turn environment variables into a setting, a language tag and a
// region, row by row from tables. The first test hands texts straight to languageTag; the other
// two build a LocaleEnvironment inside the loop, so the functions read that row's variables and
// the old ones return before the next row starts. The variables belong to the whole process, so
// two of these objects must not overlap unless the later one ends first.
constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the four locale variables for one case and puts the old values back afterwards.
class LocaleEnvironment {
 public:
  // A variable the map leaves out is unset, so the session's own locale can't leak into a case;
  // one given as "" is set but empty.
  explicit LocaleEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kVariables) {
      const char* old = std::getenv(name);
      // Copied before the change, since setenv and unsetenv may invalidate getenv's pointer;
      // nullopt keeps "was unset" apart from "was empty".
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      auto given = values.find(name);
      if (given == values.end()) {
        unsetenv(name);
      } else {
        setenv(name, given->second.c_str(), 1);
      }
    }
  }
  ~LocaleEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(PreferredLanguage, LocaleTextsBecomeLanguageTags) {
  const struct {
    const char* locale;
    // Empty when no language can be read, as for "x" or "1x_US"; an unusable region is only
    // dropped, so "en_1" gives "en".
    const char* tag;
  } cases[] = {
      {"fr_CA.UTF-8", "fr-CA"}, {"de", "de"},          {"en_GB", "en-GB"},       {"pt-BR", "pt-BR"},
      {"es_ES@euro", "es-ES"},  {"DE_de", "de-DE"},    {"zh_Hant_TW", "zh-TW"},  {"sr_RS@latin", "sr-RS"},
      {"nl_NL.ISO-8859-1", "nl-NL"}, {"fr_", "fr"},   {"", ""},                 {"1x_US", ""},
      {"x", ""},                {"en_1", "en"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tag, vantrel::languageTag(c.locale)) << c.locale;
}

TEST(PreferredLanguage, FirstSetVariableWinsAndTheCLocaleCountsAsUnset) {
  const struct {
    std::map<std::string, std::string> environment;
    // Of a LANGUAGE list just the first entry counts: "fr_CA:en" gives "fr_CA". With nothing
    // usable set this is empty, yet the tag falls back to "en".
    const char* setting;
    const char* tag;
  } cases[] = {
      {{{"LANGUAGE", "fr_CA:en"}, {"LANG", "de_DE.UTF-8"}}, "fr_CA", "fr-CA"},
      {{{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, "es_ES.UTF-8", "es-ES"},
      {{{"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, "it_IT", "it-IT"},
      {{{"LANG", "nl_NL.UTF-8"}}, "nl_NL.UTF-8", "nl-NL"},
      {{{"LC_ALL", "C"}, {"LANG", "en_GB.UTF-8"}}, "en_GB.UTF-8", "en-GB"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "C.UTF-8"}, {"LANG", "POSIX"}}, "", "en"},
      {{}, "", "en"},
  };
  for (const auto& c : cases) {
    LocaleEnvironment environment(c.environment);
    EXPECT_EQ(c.setting, vantrel::userLocaleSetting()) << c.tag;
    EXPECT_EQ(c.tag, vantrel::preferredLanguageTag()) << c.setting;
  }
}

// The region is the locale's: LANGUAGE lists languages and never gives the region, so the
// string table and the guide tool agree on it.
TEST(PreferredLanguage, RegionComesFromTheLocaleNotFromTheLanguageList) {
  const struct {
    std::map<std::string, std::string> environment;
    const char* locale;
    // "US" stands in when the locale is empty or, like "de", names no region.
    const char* region;
  } cases[] = {
      {{{"LANGUAGE", "fr_CA:en"}, {"LANG", "de_AT.UTF-8"}}, "de_AT.UTF-8", "AT"},
      {{{"LANGUAGE", "fr_CA"}}, "", "US"},
      {{{"LC_ALL", "da_DK.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, "da_DK.UTF-8", "DK"},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "zh_Hant_TW"}}, "zh_Hant_TW", "TW"},
      {{{"LANG", "de"}}, "de", "US"},
      {{}, "", "US"},
  };
  for (const auto& c : cases) {
    LocaleEnvironment environment(c.environment);
    EXPECT_EQ(c.locale, vantrel::userLocaleName()) << c.region;
    EXPECT_EQ(c.region, vantrel::localeRegion(vantrel::userLocaleName())) << c.locale;
  }
}

}  // namespace
