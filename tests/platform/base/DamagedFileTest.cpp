// A file that is there but cannot be used: read as nothing, logged, told once and set aside
// beside itself, of whatever kind it is; a missing file says nothing; nothing set aside replaces
// an entry or follows a link; another program's file is told and left in place.
#include "DamagedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "CapturedLog.h"
#include "DamagedFileCases.h"
#include "OtherUser.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::damagedFileCases;
using vantrel_test::keptAside;
using vantrel_test::setAsideOnce;

const std::string kGood = "a good settings file\r\n";

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/damaged-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/settings.txt";
    DamagedFile::takeWaiting();
    DamagedFile::setListener([this](const DamagedFile::Notice& notice) { notices_.push_back(notice); });
  }
  void TearDown() override {
    DamagedFile::setListener(nullptr);
    DamagedFile::takeWaiting();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // A file of the user's own, read with the reader of settings.
  DamagedFile::Kind kind(bool setAside = true) const { return {"test settings", "your settings", 4096, true, setAside}; }

  std::string folder_, path_;
  std::vector<DamagedFile::Notice> notices_;
};

// What cannot be read by its kind (a link, a folder, a FIFO, unreadable) is read as nothing and
// set aside; what can be read is for its reader to judge, which then tells it through report().
TEST_F(DamagedFileTest, EachDamagedCaseIsReadAsNothingToldOnceAndSetAside) {
  for (const auto& c : damagedFileCases()) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    if (!c.leave(path_, kGood)) {
      EXPECT_STREQ(c.name, "unreadable") << "only root cannot leave a file it cannot read";
      continue;
    }
    std::string bytes = "left over";
    vantrel_test::captureLog();
    bool read = DamagedFile::read(path_, bytes, kind());
    if (read) {
      // Its bytes reached the reader, which finds them no settings file.
      EXPECT_EQ(c.kind, fs::file_type::regular);
      DamagedFile::report(path_, "is no settings file", kind());
      bytes.clear();
    }
    const std::string log = vantrel_test::capturedLog();
    EXPECT_EQ(bytes, "");
    ASSERT_EQ(notices_.size(), 1u) << "told once";
    EXPECT_EQ(notices_[0].path, path_);
    EXPECT_EQ(notices_[0].name, "your settings");
    EXPECT_EQ(setAsideOnce(path_, c.kind), "");
    ASSERT_EQ(keptAside(path_).size(), 1u);
    EXPECT_EQ(notices_[0].keptAs, keptAside(path_)[0].string());
    EXPECT_TRUE(std::regex_search(notices_[0].keptAs, std::regex("/settings\\.txt\\.damaged-[0-9]{8}-[0-9]{6}$")))
        << notices_[0].keptAs;
    EXPECT_NE(log.find("The test settings " + path_ + " "), std::string::npos) << log;
    EXPECT_NE(log.find("the defaults are used; the file is kept as " + notices_[0].keptAs), std::string::npos) << log;
    // The next read finds nothing and says nothing: the start is clean.
    EXPECT_FALSE(DamagedFile::read(path_, bytes, kind()));
    EXPECT_EQ(notices_.size(), 1u);
    if (c.kind == fs::file_type::symlink) {
      EXPECT_EQ(fileText(path_ + ".good-copy"), kGood) << "the link's target is untouched";
    }
  }
}

// A file that belongs to the user is read; a missing one (or one below a file) is no damage.
TEST_F(DamagedFileTest, AGoodFileIsReadAndAMissingOneSaysNothing) {
  std::ofstream(path_) << kGood;
  std::string bytes;
  EXPECT_TRUE(DamagedFile::read(path_, bytes, kind()));
  EXPECT_EQ(bytes, kGood);
  EXPECT_FALSE(DamagedFile::read(folder_ + "/missing", bytes, kind()));
  EXPECT_FALSE(DamagedFile::read(path_ + "/below-a-file", bytes, kind()));
  EXPECT_FALSE(DamagedFile::read("", bytes, kind()));
  EXPECT_TRUE(notices_.empty());
  EXPECT_TRUE(fs::exists(path_));
}

// A file too large, or another user's in the user's own folder, is damage too.
TEST_F(DamagedFileTest, ATooLargeOrAnotherUsersFileIsSetAside) {
  std::ofstream(path_) << std::string(5000, 'x');
  std::string bytes;
  EXPECT_FALSE(DamagedFile::read(path_, bytes, kind()));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].reason, "is larger than 4096 bytes");
  EXPECT_EQ(setAsideOnce(path_, fs::file_type::regular), "");
  if (!vantrel_test::OtherUser::available()) return;
  fs::remove_all(folder_);
  fs::create_directory(folder_);
  std::ofstream(path_) << kGood;
  ASSERT_TRUE(vantrel_test::OtherUser::give(path_, 0644));
  EXPECT_FALSE(DamagedFile::read(path_, bytes, kind()));
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[1].reason, "belongs to another user");
  EXPECT_EQ(setAsideOnce(path_, fs::file_type::regular), "");
}

// A file the user cannot read: as another user (root reads everything) in a child process.
TEST_F(DamagedFileTest, AFileTheUserCannotReadIsSetAside) {
  if (!vantrel_test::OtherUser::available()) GTEST_SKIP() << "needs root, to be a user who cannot read a file";
  std::ofstream(path_) << kGood;
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  const uid_t user = vantrel_test::OtherUser::id();
  ASSERT_EQ(chown(folder_.c_str(), user, user), 0);
  ASSERT_EQ(chown(path_.c_str(), user, user), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string bytes;
    bool notified = false;
    DamagedFile::setListener([&](const DamagedFile::Notice& notice) { notified = !notice.keptAs.empty(); });
    const bool ok = vantrel_test::OtherUser::become(user, user) && !DamagedFile::read(path_, bytes, kind()) && notified;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader did not set the file aside";
  EXPECT_EQ(setAsideOnce(path_, fs::file_type::regular), "");
}

// Setting aside never replaces what is there already, and moves a link itself.
TEST_F(DamagedFileTest, SettingAsideNeverReplacesAnEntryNorFollowsALink) {
  std::ofstream(path_) << "first";
  const std::string first = DamagedFile::setAside(path_);
  ASSERT_FALSE(first.empty());
  std::ofstream(path_) << "second";
  const std::string second = DamagedFile::setAside(path_);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(fileText(first) + fileText(second), "firstsecond");
  fs::create_symlink(folder_ + "/target", path_);
  std::ofstream(folder_ + "/target") << "target";
  const std::string link = DamagedFile::setAside(path_);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fileText(folder_ + "/target"), "target");
  EXPECT_EQ(keptAside(path_).size(), 3u);
}

// Another program's file (or one in a folder the user cannot write) is told once a run and
// stays; notices given before anyone listens wait for the listener.
TEST_F(DamagedFileTest, AFileLeftInPlaceIsToldOnceAndNoticesWaitForTheListener) {
  DamagedFile::setListener(nullptr);
  mkdir(path_.c_str(), 0700);
  std::string bytes;
  EXPECT_FALSE(DamagedFile::read(path_, bytes, kind(false)));
  EXPECT_FALSE(DamagedFile::read(path_, bytes, kind(false)));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_TRUE(keptAside(path_).empty());
  DamagedFile::setListener([this](const DamagedFile::Notice& notice) { notices_.push_back(notice); });
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].keptAs, "");
  EXPECT_EQ(notices_[0].reason, "is a folder");
  EXPECT_TRUE(DamagedFile::takeWaiting().empty());
}

}  // namespace
