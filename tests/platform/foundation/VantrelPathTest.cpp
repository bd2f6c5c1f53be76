/*
 * Checks how absolute paths are moved under a root taken from the environment, how outside names
 * become file names, and how folders and files are made, replaced and read back on the real disk.
 * The tests share no data, but the root is a process-wide environment variable, so the test that
 * sets it also clears it.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "VantrelPath.h"

namespace {

TEST(VantrelPathTest, AbsolutePathsGoUnderTheRoot) {
  // The root ends in a slash and the path starts with one; the joined result must hold just one.
  setenv("VANTREL_ROOT", "/tmp/root/", 1);
  EXPECT_EQ(vantrel::rootPath("/Library/Preferences/com.merinth.mal.mal"),
            "/tmp/root/Library/Preferences/com.merinth.mal.mal");
  unsetenv("VANTREL_ROOT");
  EXPECT_EQ(vantrel::rootPath("/Library/Logs/MRXMAL/"), "/Library/Logs/MRXMAL/");
}

TEST(VantrelPathTest, FileNamesFromOutsideKeepOnlySafeCharacters) {
  // Only a leading dot is replaced, while each slash becomes an underscore: "../../etc/passwd"
  // gives "_._.._etc_passwd".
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
  // A writable array, because mkdtemp fills in the X characters in place.
  char folder[] = "/tmp/vantrel-path-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string nested = std::string(folder) + "/a/b/c";
  ASSERT_TRUE(vantrel::makeFolders(nested));
  std::string file = nested + "/f.txt";
  ASSERT_TRUE(vantrel::writeFileAtomically(file, "first version"));
  // Shorter than the first text on purpose: overwriting in place without truncating would leave
  // "secondversion".
  ASSERT_TRUE(vantrel::writeFileAtomically(file, "second"));
  std::string read;
  ASSERT_TRUE(vantrel::readSmallFile(file, read, 100));
  EXPECT_EQ(read, "second");
  // Six bytes against a cap of three: the read fails instead of returning a cut text.
  EXPECT_FALSE(vantrel::readSmallFile(file, read, 3)) << "larger than the cap";
  EXPECT_FALSE(vantrel::readSmallFile(nested, read, 100)) << "a folder is not a file";
  // Writing does not create the parent folder; makeFolders has to run first.
  EXPECT_FALSE(vantrel::writeFileAtomically(std::string(folder) + "/missing/x", "y"));
  std::string cleanup = std::string("rm -rf ") + folder;
  ASSERT_EQ(system(cleanup.c_str()), 0);
}

}  // namespace
