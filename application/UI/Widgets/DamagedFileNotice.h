#pragma once
// Shows the person what DamagedFile found: one alert per file that could not be read, saying
// what it was, that the standard settings are used, and where the damaged file was kept.
#include <memory>
#include <string>
#include <vector>

#include "DamagedFile.h"

class AlertBox;

class DamagedFileNotice {
 public:
  static constexpr int kTitleText = 9520;       // "Some settings could not be read"
  static constexpr int kKeptText = 9521;        // "... could not read %@ ... kept as "%@"."
  static constexpr int kNotKeptText = 9522;     // "... could not read %@ ..."
  static constexpr int kSomeFileText = 9527;    // a file the program has no words of its own for
  static constexpr int kOkText = 1202;

  // From now on each notice (and each that waited) shows as an alert on the main thread.
  static void install();
  // Stops showing them: later notices wait again. The alerts on show stay.
  static void uninstall();
  // The alert's text for `notice` in the user's language.
  static std::string message(const DamagedFile::Notice& notice);
  // The alerts on show (the newest last).
  static const std::vector<std::shared_ptr<AlertBox>>& shown();

 private:
  static void show(const DamagedFile::Notice& notice);
};
