// The layout measures per layout language, the computer details, the application's private
// folders and the single-instance lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "AppHarness.h"
#include "ComputerDetails.h"
#include "DamagedFileCases.h"
#include "GlobalVariableClass.h"
#include "LayoutMeasures.h"
#include "PrivateFolder.h"
#include "SingleInstanceLock.h"

using vantrel::testing::AppHarness;

namespace {

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

void layoutFor(const std::string& language) {
  LayoutMeasures::setApplicationCommonComponentPositionAndSize(state(), {0, 0, 1024, 768}, {0, 0, 1024, 746}, language);
}

TEST(LayoutMeasuresTest, FramesAndUnitsAtTheStandardSize) {
  AppHarness app;
  layoutFor("EN_US");
  EXPECT_EQ(state().reportViewRectGlobal(), (AppRect{0, 0, 1024, 597}));
  EXPECT_EQ(state().middleViewFrameSize(), (AppRect{178, 40, 846, 646}));
  EXPECT_EQ(state().leftNavigationFrameSize(), (AppRect{0, 40, 178, 646}));
  EXPECT_NEAR(state().mainHeaderFrameSize().width, 999.79, 0.01);
  EXPECT_EQ(state().mainHeaderFrameSize().y, 591);
  EXPECT_EQ(state().mainHeaderInGuidedReportFrameSize(), (AppRect{20, 541, 596, 35}));
  EXPECT_EQ(state().tenPixelMeasure(), 10);
  EXPECT_EQ(state().twentyPixelMeasure(), 20);
  EXPECT_EQ(state().thirtyFourPixelMeasure(), 34);
  EXPECT_EQ(state().twoOneFourPixelMeasure(), 214);
  EXPECT_EQ(state().iGuidedHeaderAndSubhaderWidth(), 596);
}

TEST(LayoutMeasuresTest, EachLayoutLanguageTakesItsOwnColumn) {
  AppHarness app;
  struct Case {
    const char* language;
    int layout;
    float saveToMeter, exitButton, restoreSettingsY, outOfSyncHeader, viewerSave;
  };
  // The viewer's Save: Canadian French and Greek (laid out like German otherwise) have wider ones.
  const Case cases[] = {
      {"EN_US", 9, 120, 120, 300, 35, 80},  {"EN_GB", 6, 120, 120, 300, 35, 80},  {"DE_DE", 1, 190, 180, 420, 105, 80},
      {"PL_PL", 1, 190, 180, 420, 105, 80}, {"EL_EL", 1, 190, 180, 420, 105, 90}, {"TR_TR", 1, 190, 180, 420, 105, 80},
      {"FR_FR", 2, 180, 180, 360, 70, 80},  {"ES_US", 3, 160, 160, 400, 70, 80},  {"IT_IT", 4, 160, 150, 400, 70, 80},
      {"NL_NL", 5, 145, 120, 360, 75, 80},  {"ES_ES", 7, 160, 155, 400, 70, 80},  {"FR_CA", 8, 165, 150, 360, 70, 90},
      {"JA_JP", 9, 120, 120, 300, 35, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    layoutFor(c.language);
    EXPECT_EQ(state().iApplicationLanguage(), c.layout);
    EXPECT_EQ(state().saveToMeter_buttonWidth(), c.saveToMeter);
    EXPECT_EQ(state().cancelChanges_buttonWidth(), state().saveToMeter_buttonWidth()) << "always equal";
    EXPECT_EQ(state().exitButtonWidth(), c.exitButton);
    EXPECT_EQ(state().restoreSettingsYVal(), c.restoreSettingsY);
    EXPECT_EQ(state().OutofSyncheaderHeight(), c.outOfSyncHeader);
    EXPECT_EQ(state().saveButtonReportViewerComponentWidth(), c.viewerSave);
  }
}

TEST(ComputerDetailsTest, ProcessorSystemZoneAndLanguageTexts) {
  // Every processor has a name, with or without " CPU" in its brand.
  const struct {
    const char* brand;
    const char* name;
  } brands[] = {
      {"Intel(R) Core(TM)2 Duo CPU T7700 @ 2.40GHz", "Intel Core2 Duo"},
      {"Intel(R) Xeon(R) CPU E5", "Intel Xeon(R)"},
      {"AMD EPYC 7B13 64-Core Processor", "AMD EPYC 7B13 64-Core Processor"},
      {"13th Gen Intel(R) Core(TM) i7-1355U", "13th Gen Intel Core i7-1355U"},
      {"AMD Ryzen 7 5800X 8-Core Processor", "AMD Ryzen 7 5800X 8-Core Processor"},
  };
  for (const auto& b : brands) EXPECT_EQ(ComputerDetails::processorNameFromBrand(b.brand), b.name) << b.brand;
  EXPECT_EQ(ComputerDetails::brandFromCpuInfo("processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7 CPU 920\nflags\t: fpu\n"),
            "Intel(R) Core(TM) i7 CPU 920");
  EXPECT_EQ(ComputerDetails::brandFromCpuInfo("processor\t: 0\ncpu MHz\t: 1000\ncpu\t\t: POWER9 (raw)\n"), "POWER9 (raw)");
  EXPECT_EQ(ComputerDetails::versionFromOsRelease("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n"), "12");
  EXPECT_EQ(ComputerDetails::versionFromOsRelease("NAME=Arch\n"), "");
  EXPECT_EQ(ComputerDetails::timeZoneRegion("Europe/Oslo"), "Europe");
  EXPECT_EQ(ComputerDetails::timeZoneRegion("UTC"), "UTC");
  EXPECT_EQ(ComputerDetails::languageFirstWord("English (United States)"), "English");
  std::map<std::string, std::string> details;
  ComputerDetails::fill(details);
  EXPECT_FALSE(details["ProcessorName"].empty());
  EXPECT_FALSE(details["Language"].empty());
  EXPECT_FALSE(details["TimeZone"].empty());
}

// The system's release file is a link into /usr/lib (as on Debian); the first file that names a
// version counts.
TEST(ComputerDetailsTest, SystemVersionReadThroughTheReleaseFileLink) {
  char folder[] = "/tmp/os-release-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::filesystem::path root = folder;
  std::filesystem::create_directories(root / "usr/lib");
  std::filesystem::create_directories(root / "etc");
  std::ofstream(root / "usr/lib/os-release") << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n";
  std::filesystem::create_symlink("../usr/lib/os-release", root / "etc/os-release");
  std::ofstream(root / "etc/no-version") << "NAME=Arch\n";
  const std::string link = root / "etc/os-release", missing = root / "etc/missing", bare = root / "etc/no-version";
  EXPECT_EQ(ComputerDetails::osVersionFromFiles({link}), "12");
  EXPECT_EQ(ComputerDetails::osVersionFromFiles({missing, bare, link}), "12");
  EXPECT_EQ(ComputerDetails::osVersionFromFiles({missing, bare}), "");
  // A FIFO (no writer will come) or a folder in a release file's place is passed over at once.
  const std::string fifo = root / "etc/fifo", emptyFolder = root / "etc/folder";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(emptyFolder);
  auto version = std::async(std::launch::async, [&] { return ComputerDetails::osVersionFromFiles({fifo, emptyFolder, link}); });
  if (version.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked reader go
    ADD_FAILURE() << "the release file's reader waited on a FIFO";
  }
  EXPECT_EQ(version.get(), "12");
  std::filesystem::remove_all(root);
}

TEST(PrivateFolderTest, FoldersAreMadePrivateAndLinksOrOtherUsersFoldersRefused) {
  AppHarness app;
  std::string error;
  const std::string work = PrivateFolder::ensureWorkFolder(error);
  ASSERT_EQ(work, app.root() / "/tmp/Merinth/Vantrel_Obrixa/") << error;
  struct stat info {};
  ASSERT_EQ(stat(work.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((app.root() / "/tmp/Merinth").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder of the user's left open by an older version is narrowed.
  chmod(work.c_str(), 0777);
  EXPECT_EQ(PrivateFolder::ensureWorkFolder(error), work);
  ASSERT_EQ(stat(work.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A planted link is refused, and what it points at is left alone.
  const std::string elsewhere = app.root() / "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(app.root() / "/Applications");
  std::filesystem::create_symlink(elsewhere, app.root() / "/Applications/Vantrel Obrixa");
  error.clear();
  EXPECT_EQ(PrivateFolder::ensureApplicationFolder(error), "");
  EXPECT_NE(error.find("link"), std::string::npos) << error;

  if (geteuid() == 0) {  // only root can give a folder to another user
    std::filesystem::remove(app.root() / "/Applications/Vantrel Obrixa");
    std::filesystem::create_directories(app.root() / "/Applications/Vantrel Obrixa");
    ASSERT_EQ(chown((app.root() / "/Applications/Vantrel Obrixa").c_str(), 65534, 65534), 0);
    error.clear();
    EXPECT_EQ(PrivateFolder::ensureApplicationFolder(error), "");
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
  }
}

// Whatever stands where the application folder goes is told once, with the name the person
// reads: a file or a FIFO is set aside and the folder made; a link stays refused (where it points
// is the user's own affair) and is told without being moved; a folder is simply used.
TEST(PrivateFolderTest, WhatStandsInTheApplicationFoldersPlaceIsToldAndAFileSetAside) {
  namespace fs = std::filesystem;
  const DamagedFile::Kind kind{"application folder", "the folder of your report settings", 0, true, true};
  for (const vantrel_test::DamagedFileCase& c : vantrel_test::damagedFileCases()) {
    SCOPED_TRACE(c.name);
    AppHarness app;
    DamagedFile::takeWaiting();
    const std::string path = app.root() / "/Applications/Vantrel Obrixa";
    fs::create_directories(app.root() / "/Applications");
    if (!c.leave(path, "not a folder")) continue;  // root reads any file: nothing is unreadable to it
    std::string error;
    const std::string folder = PrivateFolder::ensureApplicationFolderOrTell(error, kind);
    const std::vector<DamagedFile::Notice> told = DamagedFile::takeWaiting();
    if (c.kind == fs::file_type::directory) {
      EXPECT_EQ(folder, path + "/") << error;
      EXPECT_TRUE(told.empty());
      continue;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].name, kind.name);
    EXPECT_EQ(told[0].path, path);
    if (c.kind == fs::file_type::symlink) {
      EXPECT_EQ(folder, "");
      EXPECT_EQ(told[0].keptAs, "");
      EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::symlink) << "the link stays";
    } else {
      EXPECT_EQ(folder, path + "/") << error;
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(path)));
      const std::vector<fs::path> kept = vantrel_test::keptAside(path);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].string(), told[0].keptAs);
      EXPECT_EQ(fs::symlink_status(kept[0]).type(), c.kind);
    }
  }
}

TEST(SingleInstanceLockTest, ASecondInstanceOfTheUserFindsTheLockTaken) {
  AppHarness app;
  const std::string runtime = app.root() / "/run-user";
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string error;
  EXPECT_EQ(SingleInstanceLock::lockPath(error), runtime + "/com.MRX.VantrelObrixa.runonce");
  {
    SingleInstanceLock first;
    ASSERT_EQ(first.acquire(error), SingleInstanceLock::Result::Acquired) << error;
    SingleInstanceLock second;
    EXPECT_EQ(second.acquire(error), SingleInstanceLock::Result::HeldByAnother);
  }
  SingleInstanceLock again;
  EXPECT_EQ(again.acquire(error), SingleInstanceLock::Result::Acquired) << "freed when its holder ends";
  // A runtime folder that is not the user's private one is not trusted: a private folder in /tmp
  // under the root is used instead.
  chmod(runtime.c_str(), 0777);
  const std::string fallback = SingleInstanceLock::lockPath(error);
  EXPECT_EQ(fallback, app.root() / ("/tmp/vantrel-" + std::to_string(geteuid()) + "/com.MRX.VantrelObrixa.runonce"));
  unsetenv("XDG_RUNTIME_DIR");
}

// Whatever is left where the lock file goes, the application takes the lock: what cannot be
// opened as the lock file (a folder, a link, a FIFO) is set aside once, damaged bytes are simply
// taken over; a second instance still finds the lock taken.
TEST(SingleInstanceLockTest, ADamagedLockFileNeverLeavesTheApplicationWithoutItsLock) {
  AppHarness app;
  const std::string runtime = app.root() / "/run-user";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  for (const vantrel_test::DamagedFileCase& c : vantrel_test::damagedFileCases()) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    std::string error;
    const std::string path = SingleInstanceLock::lockPath(error);
    if (!c.leave(path, "4242")) continue;  // root opens any file: nothing is unreadable to it
    SingleInstanceLock first;
    ASSERT_EQ(first.acquire(error), SingleInstanceLock::Result::Acquired) << error;
    SingleInstanceLock second;
    EXPECT_EQ(second.acquire(error), SingleInstanceLock::Result::HeldByAnother);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(vantrel_test::keptAside(path).size(), c.opens ? 0u : 1u);
  }
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
