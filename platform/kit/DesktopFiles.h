#pragma once
// The desktop's own files that GTK reads from the user's configuration folder as the windows start
// (its settings, its style sheet, the compose table) and opens as they are: one that is a FIFO
// would hold the program before its first window, for good. Before GTK starts, a file there that
// is no regular file is named in the log, and GTK is pointed, for this process only, at a
// configuration folder of the program's own: the windows come up with GTK's standard settings.
// Programs started later (a browser for a link) get the user's folder as before.
#include <string>
#include <vector>

namespace kit {

class DesktopFiles {
 public:
  // Each file below `configHome` or `home` that GTK would read and is there but no regular
  // file, as "<path> <what it is>".
  static std::vector<std::string> unusable(const std::string& configHome, const std::string& home);

  // Set up before GTK starts and ended once it has: while it lives, XDG_CONFIG_HOME names the
  // program's own folder when the user's holds an unusable file (GTK keeps the folder it saw).
  class Guard {
   public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // The folder GTK was pointed at; "" when it reads the user's own.
    const std::string& folder() const { return folder_; }

   private:
    std::string folder_;
    bool hadValue_ = false;
    std::string value_;
  };
};

}  // namespace kit
