// The Help menu's commands: the web addresses they hand to the desktop (hosts from the settings,
// every value percent-encoded, meter values only with a meter), and the user's guide as a local
// document beside the bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "AppSettings.h"
#include "Application.h"
#include "Button.h"
#include "OnlineSupportIcon.h"
#include "URLOpener.h"
#include "UpdateManager.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

// Looks the wording up by its id in the same configuration the application reads, so the
// expectations follow the configured text instead of repeating it.
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

class ApplicationMenusTest : public ::testing::Test {
 protected:
  // The order matters: the hosts are appended to the settings file and reloaded before the launch,
  // so the application starts with them. Append mode keeps whatever settings the file already
  // holds.
  void SetUp() override {
    std::ofstream(AppSettings::settingsFilePath(), std::ios::app) << "ownersBookletAddress https://booklet.test\r\nmakerWebAddress https://maker.test\r\n"
                               "onlineSupportAddress https://support.test/help\r\n";
    AppSettings::shared().reload();
    app_.launch();
    app_.skipSplash();
    UpdateManager::sharedManager().setCurrentVersion("2.0 beta");
    // Records each address in place of a desktop; returning true reports it as opened.
    kit::URLOpener::setHandler([this](const std::string& address) {
      opened_.push_back(address);
      return true;
    });
  }
  ApplicationMenus& menus() { return app_.delegate().menus(); }
  // The address the item hands to the desktop.
  std::string addressOf(kit::MenuItem* item) {
    // Clearing first makes the count cover this action alone. Anything but exactly one address
    // comes back as text such as "(0 addresses)", so the caller's comparison fails with a readable
    // reason.
    opened_.clear();
    EXPECT_TRUE(item->performAction());
    return opened_.size() == 1 ? opened_[0] : "(" + std::to_string(opened_.size()) + " addresses)";
  }
  // Writes straight into the shared device object that the menus read, so a second call replaces
  // all three values of the first.
  static void connectMeter(const char* softwareVersion, int language, int units) {
    stDeviceObject& u = stDeviceObject::sharedDevObj();
    u.m_nIsDeviceConnected = 1;
    std::strcpy(u.szSoftwareVer_$swver, softwareVersion);
    u.nLanguageID_$lang = language;
    u.nGluUnits_$gunits = units;
  }

  AppHarness app_;
  std::vector<std::string> opened_;
};

// Without a meter the query fields stay in place with empty values. The booklet's application
// language is empty too, while the other two addresses carry the configured code.
TEST_F(ApplicationMenusTest, AddressesWithoutAMeterCarryOnlyTheApplicationsValues) {
  const std::string code = text(1000);
  EXPECT_EQ(addressOf(menus().ownersBookLetMenuItem()),
            "https://booklet.test/documentation?pcapplanguage=&pcappversion=2.0%20beta&meterlanguage="
            "&meterswversion=&gunits=");
  EXPECT_EQ(addressOf(menus().vantrelMenuItem()),
            "https://maker.test/worldwide-locations.html?pcapplanguage=" + code + "&meterlanguage=");
  // Online support is hidden: its item does nothing, its command builds its address.
  EXPECT_FALSE(menus().onlineSupportMenuItem()->performAction());
  // addressOf() expects the item's action to succeed, which a hidden item's does not, so the
  // command is called directly on a cleared list.
  opened_.clear();
  menus().onlineSupportAction();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "https://support.test/help?pcapplanguage=" + code +
                            "&pcappversion=2.0%20beta&meterlanguage=&meterswversion=&gunits=");
}

TEST_F(ApplicationMenusTest, MeterValuesAreEncodedSoTheyCannotAddQueryFields) {
  // The version holds a space, an ampersand and an equals sign. They must arrive as %20, %26 and
  // %3D, which leaves the real gunits field, mg%2FdL from units 1, as the only one.
  connectMeter("01.02 03&gunits=x", 2, 1);
  const std::string booklet = addressOf(menus().ownersBookLetMenuItem());
  EXPECT_EQ(booklet, "https://booklet.test/documentation?pcapplanguage=English&pcappversion=2.0%20beta"
                     "&meterlanguage=fr_FR&meterswversion=01.02%2003%26gunits%3Dx&gunits=mg%2FdL");
  EXPECT_EQ(addressOf(menus().vantrelMenuItem()),
            "https://maker.test/worldwide-locations.html?pcapplanguage=" + text(1000) + "&meterlanguage=fr_FR");
  // Every address the menus make is one the desktop accepts.
  EXPECT_TRUE(kit::URLOpener::isAcceptable(booklet));
  // A meter in mmol/L.
  connectMeter("1.0", 255, 0);
  // Units 0 select mmol/L, and its slash is encoded as %2F. Only the end of the address is checked
  // here, not the language.
  const std::string mmol = addressOf(menus().ownersBookLetMenuItem());
  EXPECT_NE(mmol.find("&meterswversion=1.0&gunits=mmol%2FL"), std::string::npos) << mmol;
}

// The Help menu's User's Guide and the help box's link: the local guide when there is one; while
// none has been fetched, an alert tells the user so.
TEST_F(ApplicationMenusTest, UsersGuideOpensTheLocalDocumentOrTellsThatThereIsNone) {
  const std::string guide = OnlineSupportIcon::userGuidePath();
  // Checked before anything else because the loop below deletes and creates a file at this path.
  ASSERT_TRUE(guide.ends_with("/User Guide/OQ2.0_EN_US.pdf")) << guide;
  auto helpBox = std::make_shared<OnlineSupportIcon>(kit::Rect(0, 0, 400, 120));
  helpBox->createOnlineSupport("Need help?", "Online support", text(1689) + " to read the guide");
  kit::Window host(kit::Rect(0, 0, 400, 120), kit::Window::Titled);
  host.contentView().addSubview(helpBox);
  host.orderFront();
  // Both ways in must behave alike, so each runs through the same two passes: first without a
  // guide, then with one.
  const struct {
    const char* name;
    std::function<void()> trigger;
  } triggers[] = {
      {"menu", [this] { EXPECT_TRUE(menus().usersGuide()->performAction()); }},
      {"help-box-link", [&] { EXPECT_TRUE(AppHarness::click(*helpBox->hyperlink())); }},
  };
  for (const auto& t : triggers) {
    SCOPED_TRACE(t.name);
    // Removing a file that does not exist is no error, so this also clears a guide left behind by
    // a pass that stopped early.
    std::filesystem::remove(guide);
    opened_.clear();
    t.trigger();
    EXPECT_TRUE(opened_.empty()) << "no guide, nothing opened";
    kit::Window* notice = kit::Application::shared().modalWindow();
    ASSERT_NE(notice, nullptr) << "the user was not told";
    AppHarness::writePNG(*notice, std::string("no-guide-") + t.name);
    // The notice is recognised by its configured wording among the window's labels; on failure the
    // labels found are printed.
    const auto texts = AppHarness::labelTexts(notice->contentView());
    EXPECT_NE(std::find(texts.begin(), texts.end(), text(2070)), texts.end()) << ::testing::PrintToString(texts);
    auto* ok = AppHarness::findView<kit::Button>(notice->contentView());
    ASSERT_NE(ok, nullptr);
    // The notice is modal, so it has to be dismissed before the second pass, which expects no
    // modal window.
    AppHarness::click(*ok);
    app_.advance(100);
    EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);

    std::filesystem::create_directories(std::filesystem::path(guide).parent_path());
    // A bare PDF header is enough, since the recording handler never opens the document.
    std::ofstream(guide) << "%PDF-1.4\n";
    t.trigger();
    // The list was empty after the first trigger, so this one address comes from the second.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(opened_[0].starts_with("file:///")) << opened_[0];
    // The folder's space, plain in the path, is %20 in the file address.
    EXPECT_TRUE(opened_[0].ends_with("/User%20Guide/OQ2.0_EN_US.pdf")) << opened_[0];
    EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
    std::filesystem::remove(guide);
  }
}

}  // namespace
