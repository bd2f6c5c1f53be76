// The one check of the user's own folders, and reading the files in them: what another user
// made, a link or a FIFO in their place is refused, each for what it is, and never waited on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>

#include "OtherUser.h"
#include "PrivateFolder.h"
#include "TempRoot.h"
#include "VantrelPath.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::OtherUser;

// Puts real folders, links, FIFOs and files in a temporary root and checks which of them
// PrivateFolder and the two read functions accept, and the reason given for a refusal. The folder
// test makes each entry through its row's function, runs the check, then reads the resulting mode
// with modeOf. The read test makes its files once and runs each read on a thread of its own, so a
// read that blocks becomes a failure. Rows that need a second user depend on what OtherUser can
// do.
unsigned modeOf(const std::string& path) {
  struct stat info {};
  // lstat looks at the entry itself, so a link never passes for the folder it leads to; a failure
  // gives 0, which can't match the expected 0700.
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PrivateFolderTest, OnlyARealFolderOfTheUsersOwnPasses) {
  vantrel::testing::TempRoot root;
  const std::string base = root / "/base";
  fs::create_directories(base);
  fs::create_directories(base + "/elsewhere");
  struct Case {
    const char* what;
    // Makes the entry to be checked; a plain pointer is enough, since the lambdas capture nothing
    // and get their paths as arguments. They set modes with chmod because the umask would cut
    // those given at creation.
    void (*make)(const std::string& folder, const std::string& base);
    bool passes;
    const char* error;
  } const cases[] = {
      {"missing: made 0700", [](const std::string&, const std::string&) {}, true, ""},
      {"the user's own, open to all: narrowed", [](const std::string& f, const std::string&) { fs::create_directory(f); chmod(f.c_str(), 0777); }, true, ""},
      {"the user's own, readable by the group: narrowed", [](const std::string& f, const std::string&) { fs::create_directory(f); chmod(f.c_str(), 0750); }, true, ""},
      {"the user's own, open to the group: narrowed", [](const std::string& f, const std::string&) { fs::create_directory(f); chmod(f.c_str(), 0770); }, true, ""},
      {"the user's own, readable by all: narrowed", [](const std::string& f, const std::string&) { fs::create_directory(f); chmod(f.c_str(), 0705); }, true, ""},
      {"a link to a folder", [](const std::string& f, const std::string& b) { fs::create_directory_symlink(b + "/elsewhere", f); }, false, "is not a folder of its own"},
      {"a file", [](const std::string& f, const std::string&) { std::ofstream(f) << "x"; }, false, "is not a folder of its own"},
      {"another user's", [](const std::string& f, const std::string&) { fs::create_directory(f); OtherUser::give(f, 0777); }, false, "belongs to another user"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Skipped where files can't be given to another user, as the folder would stay the user's own
    // and pass.
    if (std::string(c.what) == "another user's" && !OtherUser::available()) continue;
    const std::string folder = base + "/f" + std::to_string(n++);
    c.make(folder, base);
    std::string error;
    EXPECT_EQ(PrivateFolder::check(folder, error), c.passes) << error;
    // An empty text is found in any string, so for the passing rows this demands nothing of the
    // error.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (c.passes) { EXPECT_EQ(modeOf(folder), 0700u); }
  }
  // Each part below the base passes the check in turn.
  std::string error;
  EXPECT_EQ(PrivateFolder::ensure(base, {"a", "b"}, error), base + "/a/b/");
  EXPECT_EQ(modeOf(base + "/a"), 0700u);
  // The link comes first in the parts, so ensure must stop at "c" before it makes "d", which would
  // land in elsewhere.
  fs::create_directory_symlink(base + "/elsewhere", base + "/c");
  EXPECT_EQ(PrivateFolder::ensure(base, {"c", "d"}, error), "");
  EXPECT_FALSE(fs::exists(base + "/elsewhere/d")) << "nothing made through the link";
}

TEST(PrivateFolderTest, ReadsRefuseWhatIsNoRegularFileOfTheRightOwnerWithoutWaiting) {
  vantrel::testing::TempRoot root;
  const std::string plain = root / "/plain", fifo = root / "/fifo", link = root / "/link", large = root / "/large",
                    theirs = root / "/theirs";
  std::ofstream(plain) << "text";
  std::ofstream(large) << std::string(200, 'x');
  // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would wait for
  // good.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(plain, link);
  std::ofstream(theirs) << "his";
  // True only when the file really changed hands; otherwise it is still the user's own and the
  // last row expects the read to succeed.
  const bool otherUser = OtherUser::available() && OtherUser::give(theirs, 0644);
  struct Case {
    std::string path;
    bool own;  // read as a file of the user's own folders
    bool read;
    std::string reason;
  } const cases[] = {
      {plain, false, true, ""},
      {plain, true, true, ""},
      {fifo, false, false, "is not a regular file"},
      {fifo, true, false, "is not a regular file"},
      {link, false, false, "is a link"},
      {large, false, false, "is larger than 100 bytes"},
      {root / "/missing", false, false, "does not exist"},
      {theirs, false, true, ""},
      {theirs, true, !otherUser, otherUser ? "belongs to another user" : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.own ? " (own)" : ""));
    // The launch policy forces a real thread: a deferred call would run only when asked for its
    // result, and the time limit below would mean nothing. Capturing c by reference is fine
    // because each pass waits for the read before it ends.
    auto read = std::async(std::launch::async, [&c] {
      std::string bytes, reason;
      // The limit of 100 bytes is what the 200-byte file exceeds.
      const bool ok = c.own ? vantrel::readOwnFile(c.path, bytes, 100, &reason)
                            : vantrel::readSmallFile(c.path, bytes, 100, &reason);
      return std::make_pair(ok, reason);
    });
    if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // With a reader waiting, this open succeeds at once and the close gives that reader end of
      // file; O_NONBLOCK keeps the test from blocking here when there is no reader.
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the waiting reader go
      ADD_FAILURE() << "the read waited for a writer";
      read.wait();
      continue;
    }
    const auto [ok, reason] = read.get();
    EXPECT_EQ(ok, c.read);
    // A successful read must leave the reason empty as well.
    EXPECT_EQ(reason, c.read ? "" : c.reason);
  }
}

}  // namespace
