#pragma once
// The device server's alert texts: the application's string table for the user's first
// preferred language, read from the installed application's bundle, and the alert raised with
// them when a meter is pulled out during an update.
#include <optional>
#include <string>

#include "XMLparser.h"

// String id of the text shown when a meter is pulled out while it is being updated.
constexpr const char* kRemovalDuringUpdateTextId = "1853";

class MALTAppConfig {
 public:
  using Dictionary = XMLparser::Dictionary;

  // The texts for the user's first preferred language from the installed application.
  MALTAppConfig();
  // The texts for `preferredLanguage` ("fr-CA") from the bundle at `bundlePath`.
  MALTAppConfig(const std::string& bundlePath, const std::string& preferredLanguage);

  // The text of a string id, or nothing when there are no texts or the id has none.
  std::optional<std::string> getValueOfKey(const std::string& key) const;

  const std::optional<Dictionary>& configValuesDictionary() const { return configValuesDictionary_; }
  void setConfigValuesDictionary(std::optional<Dictionary> dictionary) {
    configValuesDictionary_ = std::move(dictionary);
  }

  // The string table (resource name, type "xml") for a preferred language.
  static std::string stringTableFor(const std::string& preferredLanguage);
  // $VANTREL_BUNDLE when set (as for the application itself), else the installed application.
  static std::string applicationBundlePath();

 private:
  std::optional<Dictionary> configValuesDictionary_;
};

// Raises an alert for the user: written to the system log and to the server's log. It never
// waits for anyone; an empty or missing message raises nothing.
void displayError(const char* title, const char* message);

// The alert of a meter pulled out during an update: a fresh MALTAppConfig is read and its text
// 1853 raised with the title " " (nothing when the table has no such text). The work is done on
// a background thread of its own, in the order asked; this call returns at once.
void showRemovalAlert();
// Waits until every alert asked for so far has been raised.
void waitForRemovalAlerts();
