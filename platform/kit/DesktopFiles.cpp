#include "DesktopFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include "PrivateFolder.h"
#include "fileio.h"

namespace kit {

namespace {

// What the windows' libraries read as they start, and what the program does when one is no
// regular file: GTK's own files below the configuration folder (and the compose table it takes
// from the home folder when that folder has none) are left out by lending GTK a folder of the
// program's own; the graphics driver's settings by starting GTK without OpenGL (the windows are
// drawn without it); Xlib's resources cannot be left out and are only named.
enum class Remedy { OwnFolder, NoOpenGl, None };
struct DesktopFile {
  bool inConfig;  // below the configuration folder, else the home folder
  const char* name;
  Remedy remedy;
};
constexpr DesktopFile kFiles[] = {
    {true, "gtk-3.0/settings.ini", Remedy::OwnFolder}, {true, "gtk-3.0/gtk.css", Remedy::OwnFolder},
    {true, "gtk-3.0/Compose", Remedy::OwnFolder},      {false, ".XCompose", Remedy::OwnFolder},
    {false, ".drirc", Remedy::NoOpenGl},               {false, ".Xdefaults", Remedy::None},
};

// What stands at `path` when it is there and, links followed, no regular file; "" otherwise.
std::string whatItIs(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  return "is no regular file";
}

std::string userConfigHome(std::string& home) {
  const char* homeValue = std::getenv("HOME");
  home = homeValue != nullptr ? homeValue : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  return home.empty() ? "" : home + "/.config";
}

// The unusable files, each with its remedy.
std::vector<std::pair<std::string, Remedy>> unusableFiles(const std::string& configHome, const std::string& home) {
  std::vector<std::pair<std::string, Remedy>> found;
  for (const DesktopFile& file : kFiles) {
    const std::string& folder = file.inConfig ? configHome : home;
    if (folder.empty()) continue;
    const std::string path = folder + "/" + file.name;
    const std::string what = whatItIs(path);
    if (!what.empty()) found.emplace_back(path + " " + what, file.remedy);
  }
  return found;
}

// Sets `name` for as long as GTK starts; `kept` remembers the value to set back.
void lend(const char* name, const std::string& value, std::optional<std::string>& kept) {
  const char* before = std::getenv(name);
  if (before != nullptr) kept = before;
  setenv(name, value.c_str(), 1);
}

void giveBack(const char* name, const std::optional<std::string>& kept) {
  if (kept) {
    setenv(name, kept->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

std::vector<std::string> DesktopFiles::unusable(const std::string& configHome, const std::string& home) {
  std::vector<std::string> named;
  for (const auto& [file, remedy] : unusableFiles(configHome, home)) named.push_back(file);
  return named;
}

DesktopFiles::Guard::Guard() {
  std::string home;
  for (const auto& [file, remedy] : unusableFiles(userConfigHome(home), home)) {
    std::string error;
    if (remedy == Remedy::OwnFolder && folder_.empty()) {
      const std::string folder = PrivateFolder::ensureWorkSubfolder("Desktop settings", error);
      // The compose table of the language, so that GTK looks no further for the user's own.
      const std::string gtk = folder.empty() ? "" : PrivateFolder::ensure(folder, {"gtk-3.0"}, error);
      if (!gtk.empty()) {
        std::ofstream(gtk + "Compose") << "include \"%L\"\n";
        folder_ = folder.substr(0, folder.size() - 1);
        lend("XDG_CONFIG_HOME", folder_, configHome_);
      }
    } else if (remedy == Remedy::NoOpenGl && !openGlOff_) {
      openGlOff_ = true;
      lend("GDK_GL", "disable", gdkGl_);
    }
    const bool leftOut = remedy == Remedy::OwnFolder ? !folder_.empty() : remedy == Remedy::NoOpenGl;
    if (leftOut) {
      eprintf(1, "The desktop's file %s: the windows use the standard desktop settings\n", file.c_str());
    } else {
      eprintf(1, "The desktop's file %s: the windows may wait for it%s%s\n", file.c_str(), error.empty() ? "" : "; ",
              error.c_str());
    }
  }
}

DesktopFiles::Guard::~Guard() {
  if (!folder_.empty()) giveBack("XDG_CONFIG_HOME", configHome_);
  if (openGlOff_) giveBack("GDK_GL", gdkGl_);
}

}  // namespace kit
