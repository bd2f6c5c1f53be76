// The application's settings: built-in defaults, an installation's settings file over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AppSettings.h"
#include "DamagedFile.h"
#include "DamagedFileCases.h"
#include "TempRoot.h"
#include "VantrelPath.h"

namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
  return found;
}

TEST(AppSettingsTest, DefaultsHoldWithoutAFile) {
  AppSettings settings;
  EXPECT_FALSE(settings.updateServiceHost().empty());
  EXPECT_FALSE(settings.productWebHost().empty());
  EXPECT_EQ(settings.updateCertificateAuthorities(), "");
  EXPECT_EQ(settings.value("noSuchSetting"), "");
  // The request key is kept in its wire form: 101 characters, 19 "%25" escapes, letters,
  // digits and one underscore.
  std::string key = settings.updateRequestKey();
  EXPECT_EQ(key.size(), 101u);
  EXPECT_EQ(count(key, "%25"), 19u);
  EXPECT_EQ(std::count(key.begin(), key.end(), '_'), 1);
  EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '%' || c == '_'; }));
}

TEST(AppSettingsTest, TheFileOverridesWhatItNames) {
  AppSettings settings("updateServiceHost  updates.example:8443 \r\nupdateRequestKeyOld nope\nproductWebHost www.example\n");
  EXPECT_EQ(settings.updateServiceHost(), "updates.example:8443");
  EXPECT_EQ(settings.productWebHost(), "www.example");
  EXPECT_EQ(settings.updateRequestKey(), AppSettings().updateRequestKey()) << "a longer key name is another key";
}

TEST(AppSettingsTest, ReadFromTheSettingsFileInTheRoot) {
  vantrel::testing::TempRoot root;
  std::string file = AppSettings::settingsFilePath();
  EXPECT_EQ(file, root / "/Library/Preferences/com.merinth.VantrelObrixa.settings");
  vantrel::makeFolders(root / "/Library/Preferences");
  std::ofstream(file) << "updateCertificateAuthorities /etc/test-ca.pem\r\n";
  AppSettings settings;
  settings.reload();
  EXPECT_EQ(settings.updateCertificateAuthorities(), "/etc/test-ca.pem");
  std::remove(file.c_str());
  settings.reload();
  EXPECT_EQ(settings.updateCertificateAuthorities(), "");
}

// A settings file damaged in a way that leaves no text to read (random bytes, a link, a folder, a
// FIFO, unreadable) gives the defaults, is told once and set aside. Any text is settings: empty,
// cut or a few lines, its unknown lines are passed over.
TEST(AppSettingsTest, ADamagedFileGivesTheDefaultsIsToldOnceAndSetAside) {
  vantrel::testing::TempRoot root;
  const std::string file = AppSettings::settingsFilePath();
  const std::string good = "updateServiceHost updates.example:8443\r\nproductWebHost www.example\r\n";
  std::vector<DamagedFile::Notice> notices;
  DamagedFile::setListener([&](const DamagedFile::Notice& notice) { notices.push_back(notice); });
  for (const auto& c : vantrel_test::damagedFileCases()) {
    SCOPED_TRACE(c.name);
    notices.clear();
    std::filesystem::remove_all(root / "/Library");
    vantrel::makeFolders(root / "/Library/Preferences");
    if (!c.leave(file, good)) continue;  // root reads any file: nothing is unreadable to it
    AppSettings settings;
    settings.reload();
    const bool noText = !c.readsAsText;
    if (!noText) {
      EXPECT_TRUE(notices.empty());
      EXPECT_TRUE(std::filesystem::exists(file));
      continue;
    }
    EXPECT_EQ(settings.updateServiceHost(), AppSettings().updateServiceHost());
    ASSERT_EQ(notices.size(), 1u) << "told once";
    EXPECT_EQ(vantrel_test::setAsideOnce(file, c.kind), "");
    settings.reload();
    EXPECT_EQ(notices.size(), 1u) << "the next read finds none";
  }
  DamagedFile::setListener(nullptr);
}

}  // namespace
