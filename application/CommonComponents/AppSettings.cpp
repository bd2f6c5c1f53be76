/*
 * Holds the application's settings as a map from key to text. The constructor walks the table of
 * defaults and takes each value from the settings text where it has one, so the map holds exactly
 * the known keys. shared() makes an object of plain defaults on first use and lets reload()
 * replace it with what the file says. reload() needs the string table for the name shown in damage
 * reports, so loading the string table must not itself ask for shared settings.
 */
#include "AppSettings.h"

#include <glib.h>

#include "AppConfig.h"
#include "DamagedFile.h"
#include "VantrelPath.h"
#include "malprefs.h"

namespace {

// Relative to the application's root: vantrel::rootPath() turns it into the real path.
constexpr const char* kSettingsFile = "/Library/Preferences/com.merinth.VantrelObrixa.settings";
constexpr size_t kMaxSettingsFileSize = 64 * 1024;

// `value` must not be null, since it is assigned to a std::string; a setting without a default
// uses "".
struct Default {
  std::string_view key;
  const char* value;
};

// Every known setting and its built-in default.
constexpr Default kDefaults[] = {
    {AppSettings::kUpdateServiceHost, "update.vantrel-obrixa.example"},
    {AppSettings::kUpdateRequestKey,
     "2v3%2549%2535%2532%2549%253D%2528%2538%255B%2540%2550Y_%2531%2551%255F%253E%2553%2559%2538%2536%2535h"},
    {AppSettings::kProductWebHost, "www.vantrel-obrixa.example"},
    {AppSettings::kUpdateCertificateAuthorities, ""},
    {AppSettings::kOwnersBookletAddress, "https://www.vantrel-obrixa.example"},
    {AppSettings::kMakerWebAddress, "https://www.vantrel.example"},
    {AppSettings::kOnlineSupportAddress, "https://support.vantrel-obrixa.example"},
    {AppSettings::kDoseIncrementAccessCode, "QWZX7"},
};

constexpr int kFileNameText = 9525;  // "the program settings"

// UTF-8 without NUL bytes: what a person or the installer writes.
bool isText(const std::string& bytes) {
  // The explicit length makes GLib refuse a NUL byte inside the text; with -1 it would stop at the
  // first one. Empty text passes.
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

}  // namespace

AppSettings& AppSettings::shared() {
  // The initialiser runs once even if several threads call at the same time, and the object is
  // never deleted, so references to it stay valid to the end of the run.
  static AppSettings* settings = [] {
    auto* made = new AppSettings();
    made->reload();
    return made;
  }();
  return *settings;
}

// Keys in the text that are not in kDefaults are ignored, so a new setting has no effect until it
// is added there.
AppSettings::AppSettings(std::string_view fileText) {
  for (const Default& entry : kDefaults) {
    std::string text;
    // The lookup takes a C string, and a string_view does not promise a closing NUL, hence the
    // copy.
    std::string key(entry.key);
    if (!fileText.empty() && getMalPrefsText(fileText.data(), static_cast<long>(fileText.size()), key.c_str(), &text))
      values_[key] = text;
    else
      values_[key] = entry.value;
  }
}

std::string AppSettings::value(std::string_view key) const {
  // The map's std::less<> lets a string_view be looked up without building a std::string.
  auto found = values_.find(key);
  return found != values_.end() ? found->second : std::string();
}

std::string AppSettings::settingsFilePath() { return vantrel::rootPath(kSettingsFile); }

// Replaces the whole map, so a key removed from the file returns to its default. No lock is taken,
// so no other thread may read settings during the call.
void AppSettings::reload() {
  // A file that is there but cannot be read, or holds no text, is set aside and told: the
  // built-in defaults serve.
  const DamagedFile::Kind kind{"program settings", AppConfig::sharedConfigFile().getValueOfKey(kFileNameText),
                               kMaxSettingsFileSize};
  const std::string path = settingsFilePath();
  std::string text;
  if (DamagedFile::read(path, text, kind) && !isText(text)) {
    DamagedFile::report(path, "is not text", kind);
    // Empty text makes the constructor below take every default, so nothing of the refused file is
    // used.
    text.clear();
  }
  *this = AppSettings(text);
}
