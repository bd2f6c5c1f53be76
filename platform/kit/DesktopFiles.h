#pragma once
// The desktop's own files the windows' libraries read as they start (GTK's settings, style sheet
// and compose table, the graphics driver's settings, Xlib's resources) and open as they are: one
// that is a FIFO would hold the program before its first window, for good. Before GTK starts, a
// file there that is no regular file is named in the log and, where a library can be told to, left
// out for this process only: GTK is pointed at a configuration folder of the program's own, or
// started without OpenGL. Programs started later (a browser for a link) get the user's own.
#include <optional>
#include <string>
#include <vector>

namespace kit {

class DesktopFiles {
 public:
  // Each file below `configHome` or `home` that GTK would read and is there but no regular
  // file, as "<path> <what it is>".
  static std::vector<std::string> unusable(const std::string& configHome, const std::string& home);

  // Set up before GTK starts and ended once it has: while it lives, XDG_CONFIG_HOME names the
  // program's own folder when the user's holds an unusable file, and GDK_GL turns OpenGL off when
  // the driver's settings are unusable (GTK keeps what it saw).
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
    std::optional<std::string> configHome_;  // the values to set back
    bool openGlOff_ = false;
    std::optional<std::string> gdkGl_;
  };
};

}  // namespace kit
