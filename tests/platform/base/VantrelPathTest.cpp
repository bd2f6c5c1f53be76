#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "OtherUser.h"
#include "OwnerText.h"
#include "TempRoot.h"
#include "VantrelPath.h"

namespace {

using vantrel_test::OtherUser;
using vantrel_test::ownerText;

// The device server's folders: a private one that its group or others could enter is narrowed
// to its owner, whatever the bits; a shared one keeps the mode it was given, but that nobody
// else may write in it.
TEST(VantrelPathTest, TrustedPrivateFoldersAreNarrowedToTheirOwner) {
  vantrel::testing::TempRoot root;
  struct Case {
    unsigned mode;
    bool keepPrivate;
    unsigned after;
  } cases[] = {
      {0700, true, 0700}, {0750, true, 0700}, {0770, true, 0700}, {0705, true, 0700},
      {0777, true, 0700}, {0755, false, 0755}, {0700, false, 0700}, {0777, false, 0755},
      {0775, false, 0755}, {0757, false, 0755}, {01777, false, 01755},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.keepPrivate ? " private" : " shared"));
    const std::string folder = root / ("/f" + std::to_string(n++));
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    std::string reason, narrowing;
    EXPECT_TRUE(vantrel::trustedFolder(folder, c.keepPrivate, &reason, &narrowing)) << reason;
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after);
    char modes[40];
    snprintf(modes, sizeof modes, "mode %04o): narrowed to %04o", c.mode, c.after);
    EXPECT_EQ(narrowing, c.mode == c.after ? "" : "was open to others (" + ownerText(geteuid()) + ", " + modes);
  }
}

// Who could change a file or folder, from its owner and mode alone: its owner, when that is
// neither root nor a user trusted, and anyone when its group or everyone may write it. A link's
// own mode counts for nothing. The reason names the owner and the mode.
TEST(VantrelPathTest, AnEntryIsChangeableByOthersWhenAnotherUserOwnsItOrOthersMayWriteIt) {
  const uid_t server = OtherUser::id(), other = OtherUser::id() + 1;
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    std::string told;
  } const cases[] = {
      {"the server's file", server, S_IFREG | 0644, ""},
      {"root's file", 0, S_IFREG | 0640, ""},
      {"the server's folder", server, S_IFDIR | 0755, ""},
      {"the server's link", server, S_IFLNK | 0777, ""},
      {"its group may write", server, S_IFREG | 0664, "may be written by others (" + ownerText(server) + ", mode 0664)"},
      {"anyone may write", server, S_IFREG | 0646, "may be written by others (" + ownerText(server) + ", mode 0646)"},
      {"root's folder open to all", 0, S_IFDIR | 0777, "may be written by others (" + ownerText(0) + ", mode 0777)"},
      {"a sticky folder open to all", server, S_IFDIR | 01777,
       "may be written by others (" + ownerText(server) + ", mode 1777)"},
      {"another user's", other, S_IFREG | 0600, "belongs to another user (" + ownerText(other) + ", mode 0600)"},
      {"another user's link", other, S_IFLNK | 0777, "belongs to another user (" + ownerText(other) + ", mode 0777)"},
  };
  for (const Case& c : cases) {
    struct stat entry {};
    entry.st_uid = c.owner;
    entry.st_mode = c.mode;
    EXPECT_EQ(vantrel::changeableByOthers(entry, {server}), c.told) << c.name;
  }
  struct stat mine {};
  mine.st_uid = other;
  mine.st_mode = S_IFREG | 0644;
  EXPECT_EQ(vantrel::changeableByOthers(mine, {server, other}), "") << "each user trusted";
}

// A folder is only as safe as the folders above it: one of another user's, or one others may
// write to, lets them put a folder of their own in its place (a sticky one, such as /tmp, does
// not: each may remove only her own entries). trustedFolder refuses it then, naming the folder
// above with its owner and mode.
TEST(VantrelPathTest, AFolderBelowAFolderOthersMayChangeIsRefused) {
  vantrel::testing::TempRoot root;  // in /tmp: sticky
  const uid_t me = geteuid();
  struct Case {
    const char* name;
    unsigned aboveMode;
    bool aboveOtherUsers;
    std::string told;  // after "lies in [<above>], which "
  } const cases[] = {
      {"above 0755", 0755, false, ""},
      {"above 0777", 0777, false, "may be written by others (" + ownerText(me) + ", mode 0777)"},
      {"above 0775", 0775, false, "may be written by others (" + ownerText(me) + ", mode 0775)"},
      {"above 1777, sticky", 01777, false, ""},
      {"above another user's", 0755, true, "belongs to another user (" + ownerText(OtherUser::id()) + ", mode 0755)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.aboveOtherUsers && !OtherUser::available()) {
      std::cout << "skipped \"" << c.name << "\": needs root, to give the folder above to another user\n";
      continue;
    }
    const std::string above = root / ("/a" + std::to_string(n++));
    const std::string folder = above + "/Preferences";
    ASSERT_TRUE(vantrel::makeFolders(folder));
    ASSERT_EQ(chmod(above.c_str(), c.aboveMode), 0);
    if (c.aboveOtherUsers) {
      ASSERT_TRUE(OtherUser::give(above, c.aboveMode));
    }
    const std::string expected = c.told.empty() ? "" : "lies in [" + above + "], which " + c.told;
    EXPECT_EQ(vantrel::replaceableByOthers(folder, {me}), expected);
    std::string reason;
    EXPECT_EQ(vantrel::trustedFolder(folder, false, &reason), expected.empty()) << reason;
    EXPECT_EQ(reason, expected);
    struct stat info {};
    ASSERT_EQ(lstat(above.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.aboveMode) << "a folder above is never changed";
  }
}

// A link on the way to a folder is only as safe as the folder that holds it, and the folders it
// leads through: whoever may change one of them may point the link elsewhere. Each is walked as
// the system walks the path, the link's own folder included.
TEST(VantrelPathTest, AFolderReachedThroughALinkIsOnlyAsSafeAsEveryFolderOnTheWay) {
  vantrel::testing::TempRoot root;
  const uid_t me = geteuid();
  namespace fs = std::filesystem;
  const std::string base = root.path();
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  ASSERT_TRUE(vantrel::makeFolders(base + "/real/Preferences"));
  for (const char* open : {"/open", "/sticky"}) ASSERT_TRUE(vantrel::makeFolders(base + open + "/real/Preferences"));
  ASSERT_EQ(chmod((base + "/open").c_str(), 0777), 0);
  ASSERT_EQ(chmod((base + "/sticky").c_str(), 01777), 0);
  fs::create_directory_symlink(base + "/real", base + "/to-real");
  fs::create_directory_symlink(base + "/real", base + "/open/to-real");
  fs::create_directory_symlink("open/real", base + "/through-open");
  fs::create_directory_symlink("../real", base + "/sticky/to-real");
  fs::create_directory_symlink(base + "/sticky/to-real", base + "/chain");
  const std::string openTold = "lies in [" + base + "/open], which may be written by others (" + ownerText(me) + ", mode 0777)";
  struct Case {
    const char* way;  // below the root, to the folder Preferences
    std::string told;
    std::string link;  // the link the refusal comes through
  } const cases[] = {
      {"/to-real", "", ""},
      {"/sticky/to-real", "", ""},
      {"/chain", "", ""},
      {"/open/to-real", openTold, ""},  // the folder at fault holds the link: no link to blame
      {"/through-open", openTold + ", where the link [" + base + "/through-open] leads", base + "/through-open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    std::string link;
    EXPECT_EQ(vantrel::replaceableByOthers(base + c.way + "/Preferences", {me}, &link), c.told);
    EXPECT_EQ(link, c.link);
  }
  if (!OtherUser::available()) {
    std::cout << "skipped a link of another user's in a sticky folder: needs root, to give the link away\n";
    return;
  }
  ASSERT_EQ(lchown((base + "/sticky/to-real").c_str(), OtherUser::id(), OtherUser::id()), 0);
  std::string link;
  EXPECT_EQ(vantrel::replaceableByOthers(base + "/chain/Preferences", {me}, &link),
            "lies in [" + base + "/sticky/to-real], which belongs to another user (" + ownerText(OtherUser::id()) +
                ", mode 0777), where the link [" + base + "/chain] leads");
  EXPECT_EQ(link, base + "/chain") << "the first link of the way, which the folder's path names";
  link.clear();
  EXPECT_EQ(vantrel::replaceableByOthers(base + "/sticky/to-real/Preferences", {me}, &link),
            "lies in [" + base + "/sticky/to-real], which belongs to another user (" + ownerText(OtherUser::id()) +
                ", mode 0777)");
  EXPECT_EQ(link, base + "/sticky/to-real") << "the link at fault itself";
}

// A folder of another user's, or of root's that others may write to, is not this user's to mend:
// refused, with its owner and mode. One of her own open to others is narrowed.
TEST(VantrelPathTest, AFolderOthersMayChangeThatIsNotOnesOwnIsRefusedWithItsOwnerAndMode) {
  if (!OtherUser::available()) GTEST_SKIP() << "needs root, to leave a folder of another user's";
  vantrel::testing::TempRoot root;
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  const std::string folder = root / "/Preferences";
  ASSERT_TRUE(vantrel::makeFolders(folder));
  ASSERT_TRUE(OtherUser::give(folder, 0755));
  std::string reason;
  EXPECT_FALSE(vantrel::trustedFolder(folder, false, &reason));
  EXPECT_EQ(reason, "belongs to another user (" + ownerText(OtherUser::id()) + ", mode 0755)");
  // Root's own folder as another user finds it: open to all, and not hers to narrow.
  ASSERT_EQ(lchown(folder.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (!OtherUser::become(OtherUser::id(), OtherUser::id())) _exit(90);
    std::string why;
    const bool trusted = vantrel::trustedFolder(folder, false, &why);
    _exit(!trusted && why == "may be written by others (" + ownerText(0) + ", mode 0777)" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  struct stat info {};
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0777u) << "root's folder is left to root";
}

TEST(VantrelPathTest, AbsolutePathsGoUnderTheRoot) {
  setenv("VANTREL_ROOT", "/tmp/root/", 1);
  EXPECT_EQ(vantrel::rootPath("/Library/Preferences/com.merinth.mal.mal"),
            "/tmp/root/Library/Preferences/com.merinth.mal.mal");
  EXPECT_EQ(vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/"), "/tmp/root/tmp/Merinth/Vantrel_Obrixa/");
  EXPECT_EQ(vantrel::rootPath("/Applications/Vantrel Obrixa/"), "/tmp/root/Applications/Vantrel Obrixa/");
  unsetenv("VANTREL_ROOT");
}

// Installed (no VANTREL_ROOT): the server's files are the same for every user, below the package's
// state folder; the rest is below roots of the user's own, so two users never share a folder.
TEST(VantrelPathTest, WithoutOneRootServerFilesAreSharedAndUserFilesAreTheUsers) {
  unsetenv("VANTREL_ROOT");
  struct Case {
    const char* absolute;
    const char* expected;
  } cases[] = {
      {"/Library/Preferences/com.merinth.mal.mal", "/var/lib/vantrel-obrixa/Library/Preferences/com.merinth.mal.mal"},
      {"/Library/Preferences/com.merinth.mal.keys", "/var/lib/vantrel-obrixa/Library/Preferences/com.merinth.mal.keys"},
      {"/Library/Logs/MRXMAL/", "/var/lib/vantrel-obrixa/Library/Logs/MRXMAL/"},
      {"/tmp", "/run/user/1234/vantrel-obrixa/tmp"},
      {"/tmp/Merinth/Vantrel_Obrixa/Back up/", "/run/user/1234/vantrel-obrixa/tmp/Merinth/Vantrel_Obrixa/Back up/"},
      {"/tmpfolder", "/home/ann/data/vantrel-obrixa/tmpfolder"},
      {"/Applications/Vantrel Obrixa/", "/home/ann/data/vantrel-obrixa/Applications/Vantrel Obrixa/"},
      {"/Library/Application Support/Vantrel Obrixa/", "/home/ann/data/vantrel-obrixa/Library/Application Support/Vantrel Obrixa/"},
      {"/Library/Preferences/com.merinth.VantrelObrixa.settings",
       "/home/ann/data/vantrel-obrixa/Library/Preferences/com.merinth.VantrelObrixa.settings"},
  };
  setenv("XDG_RUNTIME_DIR", "/run/user/1234/", 1);
  setenv("XDG_DATA_HOME", "/home/ann/data", 1);
  for (const Case& c : cases) EXPECT_EQ(vantrel::rootPath(c.absolute), c.expected) << c.absolute;
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_DATA_HOME");
}

// Without the XDG folders (or with relative ones, which the XDG rule ignores) the user's files go
// below the home folder, never to a folder in /tmp that another user could have made first.
TEST(VantrelPathTest, WithoutXdgFoldersUserFilesGoBelowTheHomeFolder) {
  unsetenv("VANTREL_ROOT");
  const char* home = getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  setenv("HOME", "/home/bob", 1);
  for (const char* relative : {static_cast<const char*>(nullptr), "relative/run"}) {
    if (relative == nullptr) {
      unsetenv("XDG_RUNTIME_DIR");
      unsetenv("XDG_DATA_HOME");
      unsetenv("XDG_CACHE_HOME");
    } else {
      setenv("XDG_RUNTIME_DIR", relative, 1);
      setenv("XDG_DATA_HOME", relative, 1);
      setenv("XDG_CACHE_HOME", relative, 1);
    }
    EXPECT_EQ(vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/"),
              "/home/bob/.cache/vantrel-obrixa/runtime/tmp/Merinth/Vantrel_Obrixa/");
    EXPECT_EQ(vantrel::rootPath("/Applications/Vantrel Obrixa/"),
              "/home/bob/.local/share/vantrel-obrixa/Applications/Vantrel Obrixa/");
    EXPECT_EQ(vantrel::rootPath("/Library/Logs/MRXMAL/"), "/var/lib/vantrel-obrixa/Library/Logs/MRXMAL/");
  }
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

// A program in <prefix>/bin or <prefix>/sbin finds the bundle in <prefix>/share, whatever the prefix.
TEST(VantrelPathTest, TheInstalledBundleIsInTheShareFolderBesideTheProgramsFolder) {
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  ASSERT_GT(length, 0);
  const std::string path(program, static_cast<size_t>(length));
  // .../tests/platform/base/base_tests -> .../tests/platform
  const std::string prefix = path.substr(0, path.rfind("/base/"));
  EXPECT_EQ(vantrel::installedBundlePath(), prefix + "/share/vantrel-obrixa/Vantrel Obrixa.app");
}

TEST(VantrelPathTest, FileNamesFromOutsideKeepOnlySafeCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"ABC12345", "ABC12345"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {".hidden", "_hidden"},
      {"a/b\\c", "a_b_c"},
      {"Jane Doe-1_x.mal", "Jane Doe-1_x.mal"},
      {"tab\there\n", "tab_here_"},
      {"\xE9t\xE9", "_t_"},
      // Letters beyond ASCII stay as they are written (UTF-8).
      {"\xC3\x96" "berg", "\xC3\x96" "berg"},
      {"Lindqvist \xC3\x85" "sa-\xC5\x81\xC3\xB3" "d\xC5\xBA", "Lindqvist \xC3\x85" "sa-\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      {"O\xCC\x88" "berg", "O\xCC\x88" "berg"},                    // an accent after its letter
      {"\xCC\x88" "x", "_x"},                                      // an accent with no letter
      {"\xE5\xB1\xB1\xE7\x94\xB0\xD9\xA3", "\xE5\xB1\xB1\xE7\x94\xB0\xD9\xA3"},  // CJK letters, an Arabic digit
      {"a\xEF\xBC\x8F" "b\xE2\x80\xAE" "c\xC2\xA0" "d", "a_b_c_d"},  // full-width slash, direction mark, no-break space
      {"\xC3", "_"},                                                // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(vantrel::sanitizeFileName(c.in), c.out) << c.in;
}

TEST(VantrelPathTest, AtomicWriteReplacesWholeFileAndReadIsBounded) {
  char folder[] = "/tmp/vantrel-path-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string nested = std::string(folder) + "/a/b/c";
  ASSERT_TRUE(vantrel::makeFolders(nested));
  std::string file = nested + "/f.txt";
  ASSERT_TRUE(vantrel::writeFileAtomically(file, "first version"));
  ASSERT_TRUE(vantrel::writeFileAtomically(file, "second"));
  std::string read;
  ASSERT_TRUE(vantrel::readSmallFile(file, read, 100));
  EXPECT_EQ(read, "second");
  EXPECT_FALSE(vantrel::readSmallFile(file, read, 3)) << "larger than the cap";
  EXPECT_FALSE(vantrel::readSmallFile(nested, read, 100)) << "a folder is not a file";
  EXPECT_FALSE(vantrel::writeFileAtomically(std::string(folder) + "/missing/x", "y"));
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  EXPECT_FALSE(error) << error.message();
}

}  // namespace
