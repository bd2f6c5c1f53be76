#pragma once
// The application's settings: web hosts, the update service's address and request key, and the
// like. Each has a built-in default; an installation changes them in one plain-text file,
// "/Library/Preferences/com.merinth.VantrelObrixa.settings" under the root, with lines of a key,
// one blank and a value (the form of the MAL prefs files). The file is read once, at first use.
//
// Secrets among them (the update request key) are never logged or shown.
//
// To add a setting, add its key and default to the table in AppSettings.cpp and an accessor here.
#include <map>
#include <string>
#include <string_view>

class AppSettings {
 public:
  // The one instance, read from the settings file on the first call.
  static AppSettings& shared();

  // Settings from the text of a settings file (missing keys keep their defaults).
  explicit AppSettings(std::string_view fileText = {});

  // The value of `key`: the file's when it gave one, else the default ("" for an unknown key).
  std::string value(std::string_view key) const;

  // Host name (optionally ":port") of the update service, reached over https.
  std::string updateServiceHost() const { return value(kUpdateServiceHost); }
  // The value of the update requests' `seckey` field, kept in its wire form and sent as stored.
  std::string updateRequestKey() const { return value(kUpdateRequestKey); }
  // Host of the product web site (the learn page).
  std::string productWebHost() const { return value(kProductWebHost); }
  // Scheme and host of the web pages of the Help menu: the owner's booklet, the maker's page and
  // the online support.
  std::string ownersBookletAddress() const { return value(kOwnersBookletAddress); }
  std::string makerWebAddress() const { return value(kMakerWebAddress); }
  std::string onlineSupportAddress() const { return value(kOnlineSupportAddress); }
  // A file of PEM certificates that the update service's certificate must chain to; empty for
  // the system's certificate store.
  std::string updateCertificateAuthorities() const { return value(kUpdateCertificateAuthorities); }

  // The code that unlocks the dose increment while the meter's insulin calculator is in use. It
  // only guards against a change by mistake, not the meter; never logged.
  std::string doseIncrementAccessCode() const { return value(kDoseIncrementAccessCode); }

  // The settings file's path.
  static std::string settingsFilePath();
  // Reads the settings file again (after it changed; tests write one in their root).
  void reload();

  static constexpr std::string_view kUpdateServiceHost = "updateServiceHost";
  static constexpr std::string_view kUpdateRequestKey = "updateRequestKey";
  static constexpr std::string_view kProductWebHost = "productWebHost";
  static constexpr std::string_view kUpdateCertificateAuthorities = "updateCertificateAuthorities";
  static constexpr std::string_view kOwnersBookletAddress = "ownersBookletAddress";
  static constexpr std::string_view kMakerWebAddress = "makerWebAddress";
  static constexpr std::string_view kOnlineSupportAddress = "onlineSupportAddress";
  static constexpr std::string_view kDoseIncrementAccessCode = "doseIncrementAccessCode";

 private:
  std::map<std::string, std::string, std::less<>> values_;
};
