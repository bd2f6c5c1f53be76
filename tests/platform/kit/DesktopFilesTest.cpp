// The desktop's files GTK reads as the windows start: which are named as unusable, and the guard
// that points GTK at the program's own configuration folder only while it starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "DesktopFiles.h"
#include "TempRoot.h"

namespace {

namespace fs = std::filesystem;

TEST(DesktopFiles, OnlyWhatIsThereAndNoRegularFileIsUnusable) {
  struct Case {
    const char* what;
    const char* file;  // below the test's home
    std::function<void(const std::string& path)> leave;
    const char* named;  // "" when it is usable
  } const cases[] = {
      {"missing", ".config/gtk-3.0/settings.ini", [](const std::string&) {}, ""},
      {"a regular file", ".config/gtk-3.0/settings.ini",
       [](const std::string& path) { std::ofstream(path) << "[Settings]\n"; }, ""},
      {"a link to a regular file", ".config/gtk-3.0/gtk.css",
       [](const std::string& path) {
         std::ofstream(path + ".real") << "* {}\n";
         fs::create_symlink(path + ".real", path);
       },
       ""},
      {"a FIFO", ".config/gtk-3.0/settings.ini", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "is a FIFO"},
      {"a link to a FIFO", ".config/gtk-3.0/gtk.css",
       [](const std::string& path) {
         mkfifo((path + ".fifo").c_str(), 0600);
         fs::create_symlink(path + ".fifo", path);
       },
       "is a FIFO"},
      {"a folder", ".config/gtk-3.0/Compose", [](const std::string& path) { fs::create_directories(path); }, "is a folder"},
      {"a FIFO in the home folder", ".XCompose", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "is a FIFO"},
      {"the driver's settings a FIFO", ".drirc", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "is a FIFO"},
      {"Xlib's resources a folder", ".Xdefaults", [](const std::string& path) { fs::create_directories(path); },
       "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel::testing::TempRoot root;
    const std::string home = root / "/home";
    fs::create_directories(home + "/.config/gtk-3.0");
    const std::string path = home + "/" + c.file;
    c.leave(path);
    const std::vector<std::string> found = kit::DesktopFiles::unusable(home + "/.config", home);
    if (c.named[0] == '\0') {
      EXPECT_TRUE(found.empty()) << found.front();
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0], path + " " + c.named);
    }
  }
}

// The guard points GTK at a folder of the program's own, with the language's compose table, or
// turns OpenGL off for the driver's settings, and gives the user's own back to what starts later;
// with nothing unusable it changes nothing.
TEST(DesktopFiles, TheGuardLendsAFolderOfItsOwnOnlyWhileItLives) {
  vantrel::testing::TempRoot root;
  const std::string home = root / "/home";
  fs::create_directories(home + "/.config/gtk-3.0");
  const std::string ownHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  {
    const kit::DesktopFiles::Guard guard;
    EXPECT_EQ(guard.folder(), "");
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), home + "/.config");
  }
  ASSERT_EQ(mkfifo((home + "/.config/gtk-3.0/settings.ini").c_str(), 0600), 0);
  {
    const kit::DesktopFiles::Guard guard;
    ASSERT_NE(guard.folder(), "");
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), guard.folder());
    std::ifstream compose(guard.folder() + "/gtk-3.0/Compose");
    std::string line;
    std::getline(compose, line);
    EXPECT_EQ(line, "include \"%L\"");
    EXPECT_TRUE(kit::DesktopFiles::unusable(guard.folder(), "").empty());
    EXPECT_EQ(std::getenv("GDK_GL"), nullptr) << "OpenGL stays on";
  }
  EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), home + "/.config") << "set back for what starts later";
  ASSERT_EQ(mkfifo((home + "/.drirc").c_str(), 0600), 0);
  {
    const kit::DesktopFiles::Guard guard;
    ASSERT_NE(std::getenv("GDK_GL"), nullptr);
    EXPECT_EQ(std::string(std::getenv("GDK_GL")), "disable");
  }
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr) << "set back for what starts later";
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", ownHome.c_str(), 1);
}

}  // namespace
