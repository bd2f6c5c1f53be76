// The application's settings: built-in defaults, an installation's settings file over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "AppSettings.h"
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

}  // namespace
