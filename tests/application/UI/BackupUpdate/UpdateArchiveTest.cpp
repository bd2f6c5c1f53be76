// Unpacking update packages: plain files and folders land inside the target folder; hostile
// archives are refused whole and leave nothing behind, inside or outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempRoot.h"
#include "TestZip.h"
#include "UpdateArchive.h"

namespace {

using vantrel_test::makeZip;
using vantrel_test::TestZipEntry;
namespace fs = std::filesystem;

// Feeds zip bytes built in memory to UpdateArchive::extract and judges it by the returned Result
// and by what is on disk afterwards. unpack writes the bytes to package.zip in a work folder and
// extracts them into a target beside it; read looks inside that target and everything lists the
// rest of the test root. Setup makes the work folder but not the target, so extraction has to
// create it.
class UpdateArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.ok());
    fs::create_directories(root_.path() + "/work");
    target_ = root_.path() + "/work/unpacked";
  }
  UpdateArchive::Result unpack(const std::string& bytes, UpdateArchive::Limits limits = UpdateArchive::kInnerLimits) {
    std::string archive = root_.path() + "/work/package.zip";
    // The stream is a temporary that closes at the end of this statement, so extract reads a
    // complete file. Truncation matters because one test calls unpack several times on the same
    // path.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    return UpdateArchive::extract(archive, target_, limits);
  }
  std::string read(const std::string& relative) {
    std::ifstream in(target_ + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every path below the test root but the archive and the target, for "nothing else was written".
  std::vector<std::string> everything() {
    std::vector<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(root_.path())) {
      std::string path = item.path().string();
      // Only the target folder itself is skipped, not its contents, so a file left inside it would
      // show up here too.
      if (path != target_ && path != root_.path() + "/work/package.zip") paths.push_back(path);
    }
    // Directory iteration has no fixed order; sorting makes two listings comparable.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  vantrel::testing::TempRoot root_;
  std::string target_;
};

TEST_F(UpdateArchiveTest, PlainFilesAndFoldersAreUnpacked) {
  UpdateArchive::Result result = unpack(makeZip({
      {"UpdatePack.ZIP", "inner bytes"},
      {"digest.txt", "0123"},
      {"MacInstaller/", "", TestZipEntry::Folder},
      {"MacInstaller/App.pkg", std::string(70000, 'p')},
      {"./top/./deep//meter.bin", "image"},
  }));
  ASSERT_TRUE(result.ok) << result.error;
  // Folder entries are not listed, and names come back normalised: "./top/./deep//meter.bin" is
  // reported as "top/deep/meter.bin".
  EXPECT_EQ(result.files,
            (std::vector<std::string>{"UpdatePack.ZIP", "digest.txt", "MacInstaller/App.pkg", "top/deep/meter.bin"}));
  EXPECT_EQ(read("UpdatePack.ZIP"), "inner bytes");
  EXPECT_EQ(read("MacInstaller/App.pkg"), std::string(70000, 'p'));
  EXPECT_EQ(read("top/deep/meter.bin"), "image");
  EXPECT_EQ(fs::status(target_ + "/digest.txt").permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(UpdateArchiveTest, HostileArchivesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<TestZipEntry> entries;
    UpdateArchive::Limits limits;
  };
  // At most 4 entries, 1000 bytes a file and 1500 bytes in all. Five files break the first, 1001
  // bytes the second, and 800 + 800 = 1600 the third although each file alone would pass.
  const UpdateArchive::Limits small{4, 1000, 1500};
  std::vector<TestZipEntry> five;
  for (int i = 0; i < 5; ++i) five.push_back({"f" + std::to_string(i), "x"});
  Case cases[] = {
      {"climbs out", {{"ok.txt", "fine"}, {"../x", "escaped"}}, small},
      {"climbs out later", {{"a/../../x", "escaped"}}, small},
      {"absolute name", {{"ok.txt", "fine"}, {"/tmp/vantrel-absolute-x", "escaped"}}, small},
      {"symbolic link", {{"ok.txt", "fine"}, {"link", "", TestZipEntry::Symlink, "/etc/passwd"}}, small},
      {"too many entries", five, small},
      {"one file too large", {{"big", std::string(1001, 'b')}}, small},
      {"all files too large", {{"a", std::string(800, 'a')}, {"b", std::string(800, 'b')}}, small},
      {"a name twice", {{"same", "one"}, {"same", "two"}}, small},
      {"a file where a folder goes", {{"a", "file"}, {"a/b", "below"}}, small},
  };
  std::vector<std::string> before = everything();
  for (const Case& c : cases) {
    UpdateArchive::Result result = unpack(makeZip(c.entries), c.limits);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_FALSE(result.error.empty()) << c.what;
    EXPECT_TRUE(result.files.empty()) << c.what;
    // is_empty throws on a missing path, so the target folder itself must remain after a refusal.
    EXPECT_TRUE(fs::is_empty(target_)) << c.what << ": a refused archive leaves nothing";
    EXPECT_EQ(everything(), before) << c.what << ": nothing written outside";
    // everything() walks only the test root, so the absolute path needs its own check.
    EXPECT_FALSE(fs::exists("/tmp/vantrel-absolute-x"));
  }
}

TEST_F(UpdateArchiveTest, WhatIsNotAZipIsRefused) {
  // The third input is the first 30 bytes of a real zip, without the central directory that stands
  // at its end.
  for (const std::string& bytes : {std::string("not an archive at all"), std::string(), makeZip({{"a", "b"}}).substr(0, 30)}) {
    UpdateArchive::Result result = unpack(bytes);
    EXPECT_FALSE(result.ok) << bytes.size();
    EXPECT_FALSE(result.error.empty());
  }
}

}  // namespace
