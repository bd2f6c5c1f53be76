#include <gtest/gtest.h>
#include <string>

#include "../support/ChildProcess.h"
#include "GuideLocale.h"
#include "VantrelBuildPaths.h"

namespace {

struct LocaleCase {
  const char* preferredLanguage;
  const char* localeName;
  const char* expected;
};

TEST(GuideLocaleTest, CodesAreTwoUpperCaseLettersWithTheResourceSubstitutions) {
  const LocaleCase cases[] = {
      {"", "nb_NO.UTF-8", "NO_NO"},   // Bokmål
      {"nn", "nn_NO.UTF-8", "NO_NO"},  // Nynorsk
      {"", "da_DK.UTF-8", "DA_DA"},   // Denmark named after its language
      {"", "el_GR.UTF-8", "EL_EL"},   // Greece too
      {"", "de_AT.ISO-8859-1@euro", "DE_AT"},
      {"fr_CA", "en_GB.UTF-8", "FR_GB"},  // the language is the preferred one, the region the locale's
      {"nb", "de_DE.UTF-8", "NO_DE"},
      {"", "fil_PH.UTF-8", "FI_PH"},  // first two letters only
      {"", "C", "EN_US"},
      {"", "", "EN_US"},
  };
  for (const auto& c : cases) {
    GuideLocale locale(c.preferredLanguage, c.localeName);
    EXPECT_EQ(locale.code(), c.expected) << c.preferredLanguage << " / " << c.localeName;
  }
}

// The tool run with the user's settings in its environment prints one code line and ends with
// status 1, as the application's caller expects.
TEST(GuideLocaleTest, ToolPrintsTheCodeOfTheUsersSettings) {
  struct EnvironmentCase {
    vantrel_test::ChildProcess::Environment environment;
    const char* expected;
  };
  const auto none = std::nullopt;
  const EnvironmentCase cases[] = {
      {{{"LANGUAGE", none}, {"LC_ALL", "nb_NO.UTF-8"}, {"LC_MESSAGES", none}, {"LANG", none}}, "NO_NO\n"},
      {{{"LANGUAGE", "nn:nb"}, {"LC_ALL", none}, {"LC_MESSAGES", none}, {"LANG", "nn_NO.UTF-8"}}, "NO_NO\n"},
      {{{"LANGUAGE", none}, {"LC_ALL", none}, {"LC_MESSAGES", "da_DK.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "DA_DA\n"},
      {{{"LANGUAGE", none}, {"LC_ALL", none}, {"LC_MESSAGES", none}, {"LANG", "el_GR.UTF-8"}}, "EL_EL\n"},
      {{{"LANGUAGE", "sv"}, {"LC_ALL", "fi_FI.UTF-8"}, {"LC_MESSAGES", none}, {"LANG", none}}, "SV_FI\n"},
      {{{"LANGUAGE", "fr_CA:de"}, {"LC_ALL", none}, {"LC_MESSAGES", none}, {"LANG", "de_AT.UTF-8"}}, "FR_AT\n"},
  };
  for (const auto& c : cases) {
    std::string output;
    int status = vantrel_test::ChildProcess::run(VANTREL_BINARY_DIR "/bin/guidefetch", {"only-one-argument"},
                                                 c.environment, output);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, c.expected);
  }
}

}  // namespace
