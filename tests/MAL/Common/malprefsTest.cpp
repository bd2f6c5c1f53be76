/*
 * Checks the reading of "key value" lines from a prefs text held in memory, and the saving and
 * loading of such texts as files. The key tests pass a buffer with an explicit length, since a
 * prefs text may contain NUL bytes and need not end with one. The file tests run under a temporary
 * root: a text is saved by its short name, loaded back into a buffer that the caller releases with
 * MalFree, and then searched with the same key functions. Failures are told apart by result: a
 * null buffer with size -1 when loading, a negative code when saving.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "CapturedLog.h"
#include "DamagedFile.h"
#include "../../support/DamagedFileCases.h"
#include "../../support/TempRoot.h"
#include "fileio.h"
#include "malprefs.h"

namespace {

using vantrel::testing::TempRoot;

// The server's prefs text as the device server writes it: CR LF lines and a closing NUL.
const std::string kServerPrefs = std::string(
    "initialTcpPort 5327\r\ntcpPort 5328\r\ndisableStereo 0\r\ndisableStrip 1\r\nFlags 4\r\n"
    "MalUUID 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\r\n") + std::string(1, '\0');

// ------------------------------------------------------------ finding keys

struct IntCase {
  const char* name;
  std::string prefs;
  const char* key;
  int base;
  bool found;
  // Compared when found is true; otherwise the test expects the caller's variable to be left as it
  // was.
  long value;
};

TEST(malprefsKeyTest, IntegersAreFoundOnlyWhereTheKeyStartsALine) {
  // A key counts when it starts a line and a separator follows it, and the value has to stand on
  // that same line. In afterEmbeddedNul the length 13 is 4 bytes up to and including the NUL plus
  // 9 for "tcpPort 7", so the NUL ends a line just as CR LF does.
  const IntCase cases[] = {
      {"serverTcpPort", kServerPrefs, "tcpPort", 10, true, 5328},
      {"serverInitialPort", kServerPrefs, "initialTcpPort", 10, true, 5327},
      {"flagsAreHex", "Flags 1f\r\n", "Flags", 16, true, 31},
      {"flagsWithPrefix", "Flags 0x4\r\n", "Flags", 16, true, 4},
      {"keyInsideAnotherKey", "initialTcpPort 5327\r\n", "tcpPort", 10, false, 0},
      {"keyAsPrefixOfAnother", "tcpPortOld 1\r\ntcpPort 2\r\n", "tcpPort", 10, true, 2},
      {"keyInsideAValue", "note tcpPort 1\r\ntcpPort 2\r\n", "tcpPort", 10, true, 2},
      {"caseMatters", "tcpport 1\r\n", "tcpPort", 10, false, 0},
      {"firstLineCounts", "readMeter 0\r\nreadMeter 1\r\n", "readMeter", 10, true, 0},
      {"lfOnlyAndNoLastLineEnd", "a 1\nreadMeter 0", "readMeter", 10, true, 0},
      {"spacesBeforeNumber", "readMeter    7\r\n", "readMeter", 10, true, 7},
      {"tabSeparator", "tcpPort\t6000\r\n", "tcpPort", 10, true, 6000},
      {"negative", "offset -12\r\n", "offset", 10, true, -12},
      {"noNumber", "readMeter yes\r\n", "readMeter", 10, false, 0},
      {"emptyValue", "tcpPort \r\n", "tcpPort", 10, false, 0},
      {"keyAloneAtTheEnd", "tcpPort", "tcpPort", 10, false, 0},
      {"keyThenLineEnd", "tcpPort\r\n5328\r\n", "tcpPort", 10, false, 0},
      {"tooLarge", "tcpPort 99999999999999999999999\r\n", "tcpPort", 10, false, 0},
      {"afterEmbeddedNul", std::string("a 1\0tcpPort 7", 13), "tcpPort", 10, true, 7},
      {"emptyKey", "tcpPort 1\r\n", "", 10, false, 0},
  };
  for (const IntCase& c : cases) {
    // A value that no case expects, so a failed lookup that still wrote a result, even 0, shows
    // up.
    long value = -999;
    EXPECT_EQ(getMalPrefsInt(c.prefs.data(), long(c.prefs.size()), c.key, &value, c.base), c.found)
        << c.name;
    EXPECT_EQ(value, c.found ? c.value : -999) << c.name;
  }
}

TEST(malprefsKeyTest, ValueNeverReachesPastTheBuffer) {
  const char text[] = "tcpPort 5328";
  long value = 0;
  ASSERT_TRUE(getMalPrefsInt(text, 10, "tcpPort", &value));  // "tcpPort 53"
  EXPECT_EQ(value, 53);
  size_t length = 99;
  const char* start = findMalPrefsValue(text, 10, "tcpPort", &length);
  ASSERT_NE(start, nullptr);
  // The value begins after 7 key characters and 1 separator, and it ends with the 10 bytes given,
  // not with the text: 10 - 8 = 2 characters.
  EXPECT_EQ(start, text + 8);
  EXPECT_EQ(length, 2u);
  // In 7 bytes the key fills the buffer and no separator follows, which counts as not found.
  EXPECT_EQ(findMalPrefsValue(text, 7, "tcpPort", &length), nullptr);
  EXPECT_EQ(findMalPrefsValue(nullptr, 10, "tcpPort", &length), nullptr);
  EXPECT_EQ(findMalPrefsValue(text, -1, "tcpPort", &length), nullptr);
}

TEST(malprefsKeyTest, TextsAndWords) {
  std::string uuid;
  ASSERT_TRUE(getMalPrefsWord(kServerPrefs.data(), long(kServerPrefs.size()), "MalUUID", &uuid));
  EXPECT_EQ(uuid, "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

  const std::string driver = "readMeter 1\r\nlaunchPathname \"/opt/Vantrel Obrixa/bin/app\"  \r\n";
  std::string path;
  ASSERT_TRUE(getMalPrefsText(driver.data(), long(driver.size()), "launchPathname", &path));
  // The text form keeps the quotes and the spaces inside the value and drops the spaces before the
  // line end; the word form below stops at the first space.
  EXPECT_EQ(path, "\"/opt/Vantrel Obrixa/bin/app\"");
  std::string word;
  ASSERT_TRUE(getMalPrefsWord("key one two\r\n", 13, "key", &word));
  EXPECT_EQ(word, "one");
  EXPECT_FALSE(getMalPrefsWord("key   \r\n", 8, "key", &word)) << "no word";
  // "launchPath" is merely the beginning of the key on that line, so it must not match.
  EXPECT_FALSE(getMalPrefsText(driver.data(), long(driver.size()), "launchPath", &path));
}

// ------------------------------------------------------------ files

class MalPrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root.ok()); }
  // Builds the path where the prefs functions are expected to put the file for this short name, so
  // the tests can inspect the file itself or plant something in its place.
  std::string prefsPath(const char* name) const {
    return root / (std::string("/Library/Preferences/com.merinth.mal.") + name);
  }
  TempRoot root;
};

TEST_F(MalPrefsFileTest, ServerTextWithItsNulRoundTrips) {
  ASSERT_EQ(saveMalPrefsFile("mal", kServerPrefs.data(), long(kServerPrefs.size())), 0);
  struct stat st {};
  ASSERT_EQ(stat(prefsPath("mal").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, long(kServerPrefs.size()));

  long size = 0;
  char* prefs = getMalPrefsFile("mal", &size);
  ASSERT_NE(prefs, nullptr);
  // The size counts the text's own closing NUL, so the string has to be built from pointer and
  // size; reading it as a C string would lose that last byte.
  ASSERT_EQ(size, long(kServerPrefs.size()));
  EXPECT_EQ(std::string(prefs, size), kServerPrefs);
  EXPECT_EQ(prefs[size - 1], '\0') << "the file's last byte is its NUL";
  EXPECT_EQ(prefs[size], '\0') << "one more NUL after the file's bytes";
  long port = 0;
  EXPECT_TRUE(getMalPrefsInt(prefs, size, "tcpPort", &port));
  EXPECT_EQ(port, 5328);
  MalFree(prefs);

  // A second save replaces the whole file and leaves no temporary file behind.
  ASSERT_EQ(saveMalPrefsFile("mal", "tcpPort 5330\r\n", 14), 0);
  // The new text is 14 bytes, far shorter than the first one, so anything left over from the old
  // file would show in the size and the comparison.
  prefs = getMalPrefsFile("mal", &size);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(std::string(prefs, size), "tcpPort 5330\r\n");
  MalFree(prefs);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root / "/Library/Preferences")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// An empty file is not a failure: the caller gets a real buffer with size 0 that it must free,
// unlike the null and -1 of a file that could not be read.
TEST_F(MalPrefsFileTest, EmptyFileIsAnEmptyBufferWithoutKeys) {
  ASSERT_EQ(saveMalPrefsFile("dosalto", "", 0), 0);
  long size = -5;
  char* prefs = getMalPrefsFile("dosalto", &size);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(prefs[0], '\0');
  long value = 0;
  EXPECT_FALSE(getMalPrefsInt(prefs, size, "readMeter", &value));
  MalFree(prefs);
}

TEST_F(MalPrefsFileTest, UnreadableFilesGiveNullAndSizeMinusOne) {
  std::filesystem::create_directories(root / "/Library/Preferences");
  std::filesystem::create_directories(prefsPath("folder"));
  {
    std::ofstream big(prefsPath("big"), std::ios::binary);
    big << std::string(kMaxMalPrefsFileSize + 1, 'x');
  }
  // The names cover no file, a folder, a file one byte over the limit, a name with a slash and an
  // empty name. The size starts at 7, so the -1 must have been written by the call.
  for (const char* name : {"missing", "folder", "big", "a/b", ""}) {
    long size = 7;
    vantrel_test::captureLog();
    char* prefs = getMalPrefsFile(name, &size);
    vantrel_test::capturedLog();
    EXPECT_EQ(prefs, nullptr) << name;
    EXPECT_EQ(size, -1) << name;
    MalFree(prefs);
  }
  EXPECT_EQ(getMalPrefsFile(nullptr, nullptr), nullptr);
}

// A prefs file that cannot be read, or holds no text, is read as none and told once; the server's
// own prefs are set aside, another program's (the application reading the server's) stay.
TEST_F(MalPrefsFileTest, DamagedFilesAreToldAndOnlyTheProgramsOwnAreSetAside) {
  std::filesystem::create_directories(root / "/Library/Preferences");
  std::vector<DamagedFile::Notice> notices;
  DamagedFile::setListener([&](const DamagedFile::Notice& notice) { notices.push_back(notice); });
  for (const bool own : {true, false}) {
    for (const auto& c : vantrel_test::damagedFileCases()) {
      SCOPED_TRACE(std::string(c.name) + (own ? ", own" : ", another program's"));
      notices.clear();
      // The number is the case's distance from the first element, so damagedFileCases() has to
      // return the same container on each call. A name of its own for each case matters because a
      // damaged file is told once a run: with a shared name, the first case would silence the
      // later ones.
      const std::string name = std::string(own ? "own-" : "other-") + std::to_string(&c - &vantrel_test::damagedFileCases()[0]);
      const std::string path = prefsPath(name.c_str());
      if (!c.leave(path, kServerPrefs)) continue;  // root reads any file
      long size = 0;
      char* prefs = getMalPrefsFile(name.c_str(), &size, own);
      // Any text is prefs (their readers take what they know); what is no text is damage.
      const bool damaged = !c.readsAsText;
      EXPECT_EQ(prefs == nullptr, damaged);
      MalFree(prefs);
      if (!damaged) continue;
      ASSERT_EQ(notices.size(), 1u) << "told once";
      // The notice names a kept copy when the file was set aside, which happens just for the
      // program's own prefs.
      EXPECT_EQ(notices[0].keptAs.empty(), !own);
      if (own) {
        EXPECT_EQ(vantrel_test::setAsideOnce(path, c.kind), "");
      } else {
        EXPECT_TRUE(vantrel_test::keptAside(path).empty());
      }
      // The second read gives null again, for an own file that has been moved away as well as for
      // another program's file still in place, and adds no second notice.
      EXPECT_EQ(getMalPrefsFile(name.c_str(), &size, own), nullptr);
      EXPECT_EQ(notices.size(), 1u) << "told once a run";
    }
  }
  // The listener refers to the local vector, so it has to be removed before the test returns.
  DamagedFile::setListener(nullptr);
  DamagedFile::takeWaiting();
}

TEST_F(MalPrefsFileTest, WriteFailuresAreReportedWithTheirCode) {
  // -3 is the answer to arguments refused as they stand: a name that climbs out of the folder, no
  // name, or no text with a length above 0.
  EXPECT_EQ(saveMalPrefsFile("../mal", "x", 1), -3);
  EXPECT_EQ(saveMalPrefsFile(nullptr, "x", 1), -3);
  EXPECT_EQ(saveMalPrefsFile("mal", nullptr, 4), -3);

  // A folder stands where the file should go: it cannot be created.
  std::filesystem::create_directories(prefsPath("vantrel"));
  vantrel_test::captureLog();
  // -2 means the arguments were fine but the file could not be created; the folder in its place
  // must survive the attempt.
  EXPECT_EQ(saveMalPrefsFile("vantrel", "readMeter 1\r\n", 13), -2);
  std::string log = vantrel_test::capturedLog();
  EXPECT_NE(log.find("Unable to open ["), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::is_directory(prefsPath("vantrel")));
}

}  // namespace
