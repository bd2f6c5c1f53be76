/*
 * Makes locale folders with localedef and puts this process into one of their locales for the life
 * of a scope. A folder is made at the first request and kept in a static until exit; a failure is
 * kept too, so later calls give the same reason without another try. MadeLocaleScope saves the
 * environment and both libraries' locales before changing them, and its destructor restores them.
 * These belong to the whole process, so overlapping scopes must end in the reverse order of their
 * start.
 */
#include "CommaLocale.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unicode/locid.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace vantrel_test {

namespace {

constexpr const char* kLocaledef = "/usr/bin/localedef";
// What localedef reads: the `locales` package's sources.
constexpr const char* kSources = "/usr/share/i18n/locales/";
constexpr const char* kCharmap = "/usr/share/i18n/charmaps/UTF-8.gz";
// The locales made for the comma scopes, each as a desktop of that country has it.
const std::vector<std::string> kMade = {"de_DE", "fr_FR", "tr_TR"};

// A folder of made `locales`, removed with the process.
struct MadeFolder {
  // `path` is set only once every locale is made; until then it stays empty and `error` says why.
  std::string path, error;
  explicit MadeFolder(const std::vector<std::string>& locales) {
    std::vector<std::string> needed = {kLocaledef, kCharmap};
    for (const std::string& locale : locales) needed.push_back(std::string(kSources) + locale);
    for (const std::string& file : needed) {
      if (access(file.c_str(), R_OK) != 0) {
        error = "needs " + file + " (scripts/packages.sh brings it; test.sh installs the list)";
        return;
      }
    }
    // mkdtemp writes the real name over the six X's, so it needs a string it can change, which
    // then names the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-locale-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary folder for the locale";
      return;
    }
    for (const std::string& locale : locales) {
      if (!make(locale.c_str(), pattern + "/" + locale + ".UTF-8")) {
        // One failed locale discards the whole folder here, since the destructor skips an empty
        // `path`.
        std::filesystem::remove_all(pattern);
        return;
      }
    }
    path = pattern;
  }
  bool make(const char* locale, const std::string& target) {
    const char* argv[] = {kLocaledef, "-i", locale, "-f", "UTF-8", target.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    // The order matters: the status means something only after waitpid has returned this child. It
    // is the raw wait status, so an exit with 1 appears in the message as 256.
    if (posix_spawn(&pid, kLocaledef, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !std::filesystem::exists(target + "/LC_NUMERIC")) {
      error = "localedef could not make " + target + " (status " + std::to_string(status) + ")";
      return false;
    }
    return true;
  }
  ~MadeFolder() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string CommaLocale::folder(std::string& error) {
  static const MadeFolder made(kMade);
  error = made.error;
  return made.path;
}

std::string CommaLocale::folderWith(const std::string& locale, std::string& error) {
  static std::map<std::string, std::unique_ptr<MadeFolder>> made;
  // A new name gets a null entry, filled below; a failed folder is not null, so it is not tried
  // again.
  auto& folder = made[locale];
  if (!folder) folder = std::make_unique<MadeFolder>(std::vector<std::string>{locale});
  error = folder->error;
  return folder->path;
}

// kLang is the made "de_DE" locale's LANG.
CommaLocaleScope::CommaLocaleScope() : locale_("de_DE", {"LC_NUMERIC"}) {
  error_ = locale_.error();
  // The std::string makes this a comparison of text; two plain char pointers would be compared by
  // address.
  if (error_.empty() && std::localeconv()->decimal_point != std::string(",")) {
    error_ = std::string("the C library gives no decimal comma in ") + CommaLocale::kLang;
  }
}

MadeLocaleScope::MadeLocaleScope(const std::string& locale, const std::vector<std::string>& cleared) {
  const std::string folder = CommaLocale::folder(error_);
  // Leaving before anything is saved keeps savedCLocale_ empty, which tells the destructor that
  // there is nothing to restore.
  if (folder.empty()) return;
  std::vector<std::string> saved = {"LANG", "LC_ALL", "LOCPATH"};
  saved.insert(saved.end(), cleared.begin(), cleared.end());
  for (const std::string& name : saved) {
    const char* value = std::getenv(name.c_str());
    // Unset is kept apart from empty, and the value is copied because later changes to the
    // environment may invalidate getenv's pointer.
    savedEnvironment_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  // A null locale only asks for the current one; the name is copied because a later setlocale may
  // overwrite it.
  savedCLocale_ = std::setlocale(LC_ALL, nullptr);
  savedIcuLocale_ = icu::Locale::getDefault().getName();
  const std::string lang = locale + ".UTF-8";
  setenv("LOCPATH", folder.c_str(), 1);
  setenv("LANG", lang.c_str(), 1);
  // LC_ALL outranks LANG and the single categories, so it has to go before setlocale reads the
  // environment.
  unsetenv("LC_ALL");
  for (const std::string& name : cleared) unsetenv(name.c_str());
  if (std::setlocale(LC_ALL, "") == nullptr) error_ = "the C library did not take " + lang + " from " + folder;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(locale.c_str()), status);
  if (U_FAILURE(status)) error_ = "ICU did not take " + locale;
}

MadeLocaleScope::~MadeLocaleScope() {
  if (savedCLocale_.empty()) return;
  // The environment comes back first, so that setlocale below looks for the saved locale under the
  // old LOCPATH.
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::setlocale(LC_ALL, savedCLocale_.c_str());
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(savedIcuLocale_.c_str()), status);
}

}  // namespace vantrel_test
