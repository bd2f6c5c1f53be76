// The application as it starts: the splash alone for three seconds, then the main window, centred,
// with the header band, the tabs, the first screen and its status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AppConfig.h"
#include "AppHarness.h"
#include "CReportSettingVO.h"
#include "CSaveReportPreferences.h"
#include "ReportPreferencesPath.h"
#include "Controller.h"
#include "CustomButton.h"
#include "CustomTabFromButton.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "Menu.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "PdfInspector.h"
#include "ShellTestPieces.h"
#include "SplashScreen.h"
#include "UIRenderer.h"
#include "URLOpener.h"

using vantrel::testing::AppHarness;
using kittest::Pixel;

namespace {

TEST(StartUpTest, SplashAloneForThreeSecondsThenTheCentredMainWindow) {
  AppHarness app;
  app.launch();
  // Start-up goes by one-second ticks. At 3.05 s the third has passed and the splash must still be
  // alone; the further second below reaches 4.05 s, just past the fourth, which brings up the main
  // window.
  app.advanceSeconds(3.05);
  std::vector<kit::Window*> shown = AppHarness::visibleWindows();
  // Fatal when it fails, because front() on an empty list is undefined.
  ASSERT_EQ(shown.size(), 1u);
  kit::Window* splash = shown.front();
  EXPECT_EQ(splash, app.splashWindow());
  EXPECT_EQ(splash->frame().width, 600);
  EXPECT_EQ(splash->frame().height, 330);
  EXPECT_FALSE(app.mainWindow().isVisible());
  // The splash shows the version with two parts, "1.0", where the About window shows all three,
  // "1.0.0".
  const std::string version = AppConfig::sharedConfigFile().getValueOfKey(1794) + " " +
                              AppConfig::sharedConfigFile().getValueOfKey(1322) + " 1.0";
  EXPECT_NE(AppHarness::labelWithText(splash->contentView(), version), nullptr)
      << "labels: " << ::testing::PrintToString(AppHarness::labelTexts(splash->contentView()));
  AppHarness::writePNG(*splash, "splash");
  // Each window shows where it stays: placed first, it never jumps on a desktop, and a tool that
  // reads where it is as it shows finds it there.
  const auto shownWhereItStays = [](kit::Window& window) {
    // Compares the content rectangle the headless backend noted when the window was shown with the
    // present one, so a window that is shown first and moved afterwards fails even if it ends in
    // the right place.
    const kit::Rect shown = kit::HeadlessBackend::contentRectWhenShown(window), now = window.contentRect();
    EXPECT_TRUE(shown.x == now.x && shown.y == now.y && shown.width == now.width && shown.height == now.height)
        << "shown at " << shown.x << "," << shown.y << ", now at " << now.x << "," << now.y;
  };
  shownWhereItStays(*splash);

  app.advanceSeconds(1);
  kit::Window& main = app.mainWindow();
  ASSERT_TRUE(main.isVisible());
  // Once the main window is up the splash must be released and not just hidden, so the harness
  // gives null for it.
  EXPECT_EQ(app.splashWindow(), nullptr);
  EXPECT_EQ(AppHarness::visibleWindows(), std::vector<kit::Window*>{&main});
  EXPECT_EQ(main.title(), AppConfig::sharedConfigFile().getValueOfKey(1273));
  EXPECT_EQ(main.frame().width, 1024);
  EXPECT_EQ(main.frame().height, 768);
  // The frame is 768 high and the content 746; the 22 between them belong to the window's title
  // bar, so coordinates inside the content end at 746.
  EXPECT_EQ(main.contentRect().height, 746);
  const kit::Rect screen = kit::Application::shared().screenVisibleFrame();
  // Centred within the visible part of the screen, so its origin counts too: with a visible frame
  // starting at 0 and 1920 wide, x would be (1920 - 1024) / 2 = 448.
  EXPECT_EQ(main.frame().x, screen.x + (screen.width - 1024) / 2);
  EXPECT_EQ(main.frame().y, screen.y + (screen.height - 768) / 2);
  shownWhereItStays(main);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  AppHarness::writePNG(main, "main");
}

// Probe pixels of the main window (window coordinates, y upwards), away from text.
struct Probe {
  const char* what;
  double x, y;
  Pixel expected;
  // The allowed difference from the expected colour, as near() takes it; 0 asks for the exact
  // colour.
  int tolerance;
};
// The two tab points double as a state check: the colour expected here for the tab that is on is
// also what the reports tab must show at (303, 691) once it has been clicked.
const Probe kMainWindowProbes[] = {
    {"header band", 60, 716, {149, 202, 234, 255}, 0},
    {"meter tab, on", 182, 691, {250, 251, 252, 255}, 1},
    {"reports tab, off (mirrored cap)", 303, 691, {118, 176, 219, 255}, 1},
    {"status bar footer, halfway up", 100, 20, {239, 239, 239, 255}, 2},
    {"status box, halfway up", 1015, 20, {75, 168, 219, 255}, 2},
};

TEST(StartUpTest, HeaderTabsAndStatusBarShowTheirColours) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  for (const Probe& p : kMainWindowProbes) {
    const Pixel seen = AppHarness::pixelAt(app.mainWindow(), p.x, p.y);
    // Not fatal, so one run reports every probe that is off together with the colour it saw.
    EXPECT_TRUE(seen.near(p.expected, p.tolerance)) << p.what << ": " << seen << " expected " << p.expected;
  }
}

TEST(StartUpTest, ReportsTabSwitchesToReportModeAndTheMeterTabBack) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  kit::Window& main = app.mainWindow();
  CustomTabFromButton& tabs = app.delegate().pelloraView()->newBar()->objCustomTabFromButton();
  // Content coordinates with y upwards, one point inside each tab; the tests below click the
  // reports tab at the same (357, 705).
  const kit::Point meterTab{236, 705}, reportsTab{357, 705};
  // The no-meter screen may not be left; a meter's screen may.
  GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);

  AppHarness::click(main, reportsTab);
  EXPECT_EQ(GlobalVariableClass::sharedGlobalVariableClass().iApplicationMode(), 1);
  EXPECT_EQ(tabs.firstTab().state(), 0);
  EXPECT_EQ(tabs.secondTab().state(), 1);
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  // The pending navigation follows the mode: 2 in report mode, and 1 again once the meter tab has
  // been clicked.
  EXPECT_EQ(MeterNavigationID::sharedManager().executeID(), 2);
  EXPECT_EQ(app.delegate().reportMenuState(), 1);
  EXPECT_EQ(app.delegate().meterMenuState(), 0);
  EXPECT_TRUE(AppHarness::pixelAt(main, 303, 691).near({250, 251, 252, 255}, 1)) << "the reports tab is drawn on";
  AppHarness::writePNG(main, "reports");

  // The count of executed screen changes shows that the second click does nothing; the screen's
  // name alone could not tell a rebuilt screen from an untouched one.
  const int changes = Controller::sharedController().executedCount();
  AppHarness::click(main, reportsTab);  // the tab of the mode shown: nothing happens
  EXPECT_EQ(Controller::sharedController().executedCount(), changes);

  // Report screens left from elsewhere than report creation (the meter watch's ticks mark every
  // screen change of theirs as coming from report creation).
  GlobalVariableClass::sharedGlobalVariableClass().setBFromCreateReports(false);
  AppHarness::click(main, meterTab);
  EXPECT_EQ(GlobalVariableClass::sharedGlobalVariableClass().iApplicationMode(), 0);
  EXPECT_EQ(tabs.firstTab().state(), 1);
  EXPECT_EQ(tabs.secondTab().state(), 0);
  EXPECT_EQ(MeterNavigationID::sharedManager().executeID(), 1);
  EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), -1);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterGuidedWelcomeScreenModel") << "a meter that was never set up";
  EXPECT_EQ(app.delegate().meterMenuState(), 1);
  // The file is looked for only after the way back to the meter tab, since it is leaving report
  // mode that has to write it.
  EXPECT_TRUE(std::filesystem::is_regular_file(reportPreferencesPath())) << "leaving report mode writes the preferences";
}

TEST(StartUpTest, ReportPreferencesLoadWhenTheMainWindowComesUpWithDatesEndingToday) {
  AppHarness app;
  {
    // The preferences are written before launch, so that the program finds them on disk when it
    // starts. The block ends the life of this object first, and what is checked later comes from
    // the shared instance.
    CReportSettingVO stored;
    CReportSettingVO::setToDefaultSetting(stored);
    // The stored time frame differs from what is expected after loading: type 4 ending on 14
    // January 2012 goes in, type 1 ending today must come out.
    stored.getTimeFrame()->setType(4);
    stored.getTimeFrame()->setStartDate(CMRXDate(1, 1, 2012));
    stored.getTimeFrame()->setEndDate(CMRXDate(1, 14, 2012));
    stored.getReportSet()->setReportDefault();
    // The first report gets the very time frame object of the settings, not an equal one. The last
    // check of this test asks for the same sharing after loading, so that a change of dates
    // reaches both.
    stored.getReportSet()->getReportSet(0)->setTimeFrame(stored.getTimeFrame());
    stored.setReportConfigured(6110, 1);
    // The save returns 1 when it succeeds; without the file the rest of the test would have
    // nothing to load, hence the fatal check.
    ASSERT_EQ(CSaveReportPreferences().SaveReportPreferences(stored, reportPreferencesPath()), 1);
  }
  app.launch();
  app.advanceSeconds(3.05);
  EXPECT_EQ(CReportSettingVO::Instance().getTimeFrame()->getType(), 1u) << "not before the fourth tick";
  app.advanceSeconds(1);
  const CReportSettingVO& settings = CReportSettingVO::Instance();
  EXPECT_EQ(settings.getTimeFrame()->getType(), 1u);
  const CMRXDate end = settings.getTimeFrame()->getEndDate();
  EXPECT_EQ(end.Compare(CMRXDate::today()), 0);
  // The year is a fixed number, so this holds only while the program's today lies in 2013 under
  // the harness and does not follow the real calendar.
  EXPECT_EQ(end.m_iyear, 2013);
  ASSERT_NE(settings.getReportSet()->getReportSet(0), nullptr);
  EXPECT_EQ(settings.getReportSet()->getReportSet(0)->getTimeFrame(), settings.getTimeFrame());
}

TEST(StartUpTest, ReportsTabWaitsForTheUnsavedChangesAnswer) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  state.setBViewCanChange(true);  // a meter's screen, which may be left
  std::vector<std::string> log;
  auto editor = std::make_shared<shelltest::RecordingPiece>("editor", log);
  bool allowChange = false;
  // Plays the user's answer by setting the flag that allows leaving the screen. It captures
  // allowChange by reference, so changing the variable between the two clicks changes the answer.
  editor->unsavedChangesAlert = [&] { state.setBCanChangeLeftNavigation(allowChange); };
  // Added to the first screen's pieces without being drawn, which is enough for the shell to ask
  // it and later to remove it.
  UIRenderer::sharedUIRenderer().currentViewsInWindowArray().push_back(editor);
  state.dirty = true;
  AppHarness::click(app.mainWindow(), {357, 705});
  EXPECT_EQ(state.iApplicationMode(), 0) << "the user kept the unsaved changes";
  EXPECT_TRUE(state.dirty);
  // The click may show the new tab ahead of the answer, so the meter tab must be on again after
  // the user has declined.
  EXPECT_EQ(app.delegate().pelloraView()->newBar()->objCustomTabFromButton().firstTab().state(), 1);
  allowChange = true;
  AppHarness::click(app.mainWindow(), {357, 705});
  EXPECT_EQ(state.iApplicationMode(), 1);
  EXPECT_FALSE(state.dirty);
  // The first click leaves only the alert in the log. The second asks again, and only then are the
  // timers stopped and the piece removed, in that order. The checks the piece does not offer leave
  // no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"editor alertBoxForNavigationBar", "editor alertBoxForNavigationBar",
                                           "editor stopScreenTimers", "editor removeFromWindow"}));
}

TEST(StartUpTest, AboutShowsTheFullVersionAndOpensTheLicenceAndPrivacyLinks) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  std::vector<std::string> opened;
  // Takes the place of the real opener, so the links are only collected here; returning true
  // reports them as opened.
  kit::URLOpener::setHandler([&](const std::string& address) {
    opened.push_back(address);
    return true;
  });
  // The licence document the build laid out beside the bundle.
  const std::string licence = SplashScreen::licencePath();
  // Opens the very file the licence link has to lead to, so a link to a missing or unreadable
  // document fails here and not only for a user.
  vantrel_test::PdfInspector document(licence);
  ASSERT_TRUE(document.ok()) << licence << ": " << document.error();
  EXPECT_GE(document.pageCount(), 1);
  EXPECT_TRUE(document.findPhrase("End User License Agreement", 1)) << document.text(1);
  EXPECT_TRUE(document.renderPage(1, vantrel_test::PdfInspector::artefactFolder("StartUpTest") + "/licence-page-1.png"));

  std::vector<std::string> labels;
  bool modal = false;
  // Posted before About is opened, because performAction further down stays in the modal loop
  // until the window closes. This work runs inside that loop, inspects the window and closes it.
  kit::Application::performOnMainThread([&] {
    kit::Window* about = kit::Application::shared().modalWindow();
    modal = about != nullptr;
    if (!about) return;
    // Copied out while the window exists; it is gone by the time the checks after the loop need
    // its texts.
    labels = AppHarness::labelTexts(about->contentView());
    AppHarness::writePNG(*about, "about");
    auto* eula = AppHarness::labelWithText(about->contentView(), AppConfig::sharedConfigFile().getValueOfKey(2029));
    auto* privacy = AppHarness::labelWithText(about->contentView(), AppConfig::sharedConfigFile().getValueOfKey(2030));
    // The lookups may give null, and each is tested separately so that a missing link does not
    // keep the code from reaching the close button. The licence is clicked first, which fixes the
    // order of the opened addresses.
    if (eula) AppHarness::click(*eula);
    if (privacy) AppHarness::click(*privacy);
    auto* close = AppHarness::findView<CustomButton>(about->contentView());
    if (close) AppHarness::click(*close);
  });
  kit::Application::shared().mainMenu()->findItemWithTag(AppDelegate::kAboutItemTag)->performAction();

  EXPECT_TRUE(modal) << "About runs as a modal window";
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  const std::string version = AppConfig::sharedConfigFile().getValueOfKey(1794) + " " +
                              AppConfig::sharedConfigFile().getValueOfKey(1322) + " 1.0.0";
  EXPECT_NE(std::find(labels.begin(), labels.end(), version), labels.end()) << ::testing::PrintToString(labels);
  EXPECT_NE(std::find(labels.begin(), labels.end(), AppConfig::sharedConfigFile().getValueOfKey(1624)), labels.end());
  ASSERT_EQ(opened.size(), 2u);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  EXPECT_EQ(opened[0].rfind("file://", 0), 0u);
  EXPECT_NE(opened[0].find("OQ_EULA_EN_US.pdf"), std::string::npos);
  EXPECT_EQ(opened[1], "https://www.merinth.example/PrivacyPolicy");
  // Lets work still posted after the modal loop finish before the windows are counted.
  app.runPending();
  EXPECT_EQ(AppHarness::visibleWindows(), std::vector<kit::Window*>{&app.mainWindow()});
}

// About opened from the keyboard: OK has the keyboard, and Escape (as Return) closes it, as
// every other window of the program does.
TEST(StartUpTest, AboutGivesOKTheKeyboardAndClosesOnEscapeOrReturn) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  // Both keys are tried in one run of the program, so the second round also shows that About can
  // be opened again after it was closed.
  for (const kit::Key key : {kit::Key::Escape, kit::Key::Return}) {
    SCOPED_TRACE(key == kit::Key::Escape ? "Escape" : "Return");
    bool okFocused = false;
    bool closed = false;
    // Posted ahead for the same reason as in the test above: the menu action returns only once
    // About has closed. The results leave through the two flags, which stay false if no modal
    // window was there.
    kit::Application::performOnMainThread([&] {
      kit::Window* about = kit::Application::shared().modalWindow();
      if (!about) return;
      auto* ok = AppHarness::findView<CustomButton>(about->contentView());
      // Read before the key is sent, since the key is expected to close the window.
      okFocused = ok != nullptr && about->firstResponder() == ok;
      AppHarness::pressKey(*about, key);
      closed = !about->isVisible();
      // Not closed: the test goes on rather than waiting in the modal loop for ever.
      if (!closed && ok) AppHarness::click(*ok);
    });
    kit::Application::shared().mainMenu()->findItemWithTag(AppDelegate::kAboutItemTag)->performAction();
    EXPECT_TRUE(okFocused) << "OK does not have the keyboard";
    EXPECT_TRUE(closed) << "the key left About open";
    app.runPending();
    EXPECT_EQ(AppHarness::visibleWindows(), std::vector<kit::Window*>{&app.mainWindow()});
  }
}

TEST(StartUpTest, VersionTextShowsThePartsItHas) {
  struct Case {
    const char* version;
    int parts;
    const char* shown;
  };
  // The number is an upper limit: "2.0.15" with 2 is cut to "2.0", while "1.0" and "7" with 3 stay
  // as they are and are not filled up with zeros.
  const Case cases[] = {{"2.0.15", 2, "2.0"}, {"2.0.15", 3, "2.0.15"}, {"1.0", 3, "1.0"}, {"7", 3, "7"}, {"", 3, ""}};
  for (const Case& c : cases) EXPECT_EQ(SplashScreen::versionParts(c.version, c.parts), c.shown) << c.version;
}

}  // namespace
