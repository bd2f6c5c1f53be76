#pragma once
// The user's language and region code in the form the application's per-language resources
// use: two upper-case letters each, "%s_%s" (a Danish user: "DA_DA").
#include <string>

class GuideLocale {
 public:
  // `preferredLanguage`: the user's first preferred language ("nb", "de_AT"); `localeName`: the
  // current locale ("da_DK.UTF-8", "C"). Either may be empty.
  GuideLocale(const std::string& preferredLanguage, const std::string& localeName);

  // From the environment: the first entry of LANGUAGE for the language, else the locale of
  // LC_ALL, LC_MESSAGES or LANG (the first that is set), which also gives the region.
  static GuideLocale fromEnvironment();

  const std::string& languageCode() const { return language_; }
  const std::string& regionCode() const { return region_; }
  // "<language>_<region>".
  std::string code() const { return language_ + "_" + region_; }

 private:
  std::string language_;
  std::string region_;
};
