#pragma once
// The programs the launch client may start at all: a list the package installs and only the
// administrator can change, "/etc/vantrel-obrixa/launch-programs" (below $VANTREL_ROOT when
// that is set). The meter drivers' prefs files name the application to start, but the device
// server can write those; a path they name is started only when this list names it too, so a
// device server that is not what it should be can start nothing of its own in a person's session.
//
// One full path a line; blank lines and lines starting with '#' are skipped.
#include <string>
#include <vector>

class MalLaunchProgramList {
 public:
  static std::string path();
  // Reads the list now. A list that is missing, a link or not a regular file, larger than
  // kMaxBytes, or that a user other than root or this process's own owns or that others may
  // write (the file or its folder) names nothing; `reason` then says why.
  static MalLaunchProgramList load(std::string* reason);
  static MalLaunchProgramList parse(const std::string& text);

  // True when `program` is one of the listed paths, exactly.
  bool names(const std::string& program) const;
  const std::vector<std::string>& paths() const { return paths_; }

  static constexpr size_t kMaxBytes = 65536;

 private:
  std::vector<std::string> paths_;
};
