#include "DesktopFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "PrivateFolder.h"
#include "fileio.h"

namespace kit {

namespace {

// What GTK reads below the configuration folder, and the compose table it takes from the home
// folder when the configuration folder has none.
constexpr const char* kConfigFiles[] = {"gtk-3.0/settings.ini", "gtk-3.0/gtk.css", "gtk-3.0/Compose"};
constexpr const char* kHomeFiles[] = {".XCompose"};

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

}  // namespace

std::vector<std::string> DesktopFiles::unusable(const std::string& configHome, const std::string& home) {
  std::vector<std::string> found;
  auto look = [&found](const std::string& folder, const char* name) {
    if (folder.empty()) return;
    const std::string path = folder + "/" + name;
    const std::string what = whatItIs(path);
    if (!what.empty()) found.push_back(path + " " + what);
  };
  for (const char* name : kConfigFiles) look(configHome, name);
  for (const char* name : kHomeFiles) look(home, name);
  return found;
}

DesktopFiles::Guard::Guard() {
  std::string home;
  const std::vector<std::string> found = unusable(userConfigHome(home), home);
  if (found.empty()) return;
  std::string error;
  const std::string folder = PrivateFolder::ensureWorkSubfolder("Desktop settings", error);
  for (const std::string& file : found) {
    eprintf(1, "The desktop's file %s: the windows use the standard desktop settings%s\n", file.c_str(),
            folder.empty() ? " (none can be set: it may hold them)" : "");
  }
  if (folder.empty()) {
    eprintf(1, "The desktop's files are read as they are: %s\n", error.c_str());
    return;
  }
  // The compose table of the language, so that GTK looks no further for the user's own.
  const std::string gtk = PrivateFolder::ensure(folder, {"gtk-3.0"}, error);
  if (!gtk.empty()) std::ofstream(gtk + "Compose") << "include \"%L\"\n";
  folder_ = folder.substr(0, folder.size() - 1);
  const char* value = std::getenv("XDG_CONFIG_HOME");
  hadValue_ = value != nullptr;
  if (hadValue_) value_ = value;
  setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
}

DesktopFiles::Guard::~Guard() {
  if (folder_.empty()) return;
  if (hadValue_) {
    setenv("XDG_CONFIG_HOME", value_.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace kit
