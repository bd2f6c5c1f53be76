// The driver prefs "zentry": the launch path and auto-launch flag read at start, the disable
// word, and the auto-launch setting a client writes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LegacyZentryDriver.h"
#include "malProtocol.h"
#include "malprefs.h"

namespace {

// Runs the driver's start and its settings update against a real prefs file in a temporary folder,
// which VANTREL_ROOT makes the root for the prefs functions. Each test gets a new folder, writes
// the file, calls start and then looks at the driver's static fields. Those fields outlive a test,
// so the teardown clears the callback as well as the variable and the folder.
class ZentryPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char folder[] = "/tmp/zentry-prefs-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    root_ = folder;
    setenv("VANTREL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    LegacyZentryDriver::theCallback = nullptr;
    unsetenv("VANTREL_ROOT");
    std::filesystem::remove_all(root_);
  }
  static void writePrefs(const std::string& text) { ASSERT_EQ(0, saveMalPrefsFile("zentry", text.data(), text.size())); }
  static std::string readPrefs() {
    long size = 0;
    char* text = getMalPrefsFile("zentry", &size);
    // The text is copied by its reported size before it is freed; a missing file reads as empty.
    std::string copy = text != nullptr ? std::string(text, static_cast<size_t>(size)) : "";
    MalFree(text);
    return copy;
  }
  // Does nothing, but is not empty, so a stored callback shows that the driver started.
  static MeterAttachCallback callback() {
    return [](MeterDriver*, bool, const char*) {};
  }
  std::string root_;
};

TEST_F(ZentryPrefsTest, StartReadsTheLaunchPathAndTheAutoLaunchFlag) {
  struct Case {
    const char* text;  // null: no file
    const char* path;
    bool readMeter;
    bool started;
  } cases[] = {
      {nullptr, "", true, true},
      {"readMeter 0\r\nlaunchPathname \"/Applications/Vantrel Obrixa.app\"\r\n", "/Applications/Vantrel Obrixa.app",
       false, true},
      {"readMeter 1\r\nlaunchPathname \"/a/b\"\r\n", "/a/b", true, true},
      {"readMeter 1\r\ndisable\r\n", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(no file)");
    // Removes the file of the case before; otherwise the case without a file would not be tested
    // reliably.
    std::filesystem::remove_all(root_ + "/Library");
    if (c.text != nullptr) writePrefs(c.text);
    LegacyZentry_start(callback());
    EXPECT_STREQ(c.path, LegacyZentryDriver::launchPathname);
    EXPECT_EQ(c.readMeter, LegacyZentryDriver::readMeter);
    // The disabled case follows one that started, so start must clear the old callback and path,
    // not merely leave them alone.
    EXPECT_EQ(c.started, static_cast<bool>(LegacyZentryDriver::theCallback));
  }
}

TEST_F(ZentryPrefsTest, TheAutoLaunchSettingIsWrittenBack) {
  writePrefs("readMeter 1\r\nlaunchPathname \"/a/b\"\r\n");
  LegacyZentry_start(callback());
  EXPECT_EQ(0, LegacyZentryDriver::updatePrefs(0));
  // Only the readMeter line changes; the launch path survives the rewrite.
  EXPECT_EQ("readMeter 0\r\nlaunchPathname \"/a/b\"\r\n", readPrefs());
  LegacyZentry_start(callback());
  EXPECT_FALSE(LegacyZentryDriver::readMeter);
  EXPECT_STREQ("/a/b", LegacyZentryDriver::launchPathname);
}

}  // namespace
