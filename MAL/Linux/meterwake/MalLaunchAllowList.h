#pragma once
// The application paths the launch client may start: those that a meter driver's prefs file
// ("dosalto", "vantrel", "zentry") names as its launchPathname. The device server sends these
// same paths; a program that merely answers on the server's port cannot name any other.
#include <string>
#include <vector>

class MalLaunchAllowList {
 public:
  // The driver prefs files read.
  static const std::vector<std::string>& driverNames();

  // Reads the driver prefs files now (they may change while the client runs).
  static MalLaunchAllowList load();

  // A driver's launchPathname value may list several paths separated by ';'.
  void addLaunchPathname(const std::string& value);
  // True when `path` is one of the listed paths, exactly.
  bool allows(const std::string& path) const;
  const std::vector<std::string>& paths() const { return paths_; }

  // The quoted launchPathname value of a driver prefs text ("launchPathname \"/x/y\""), read by
  // the drivers' own rule: at most 1023 characters; false when the key or the opening quote is
  // missing.
  static bool launchPathnameOf(const char* prefs, long size, std::string& value);

 private:
  std::vector<std::string> paths_;
};
