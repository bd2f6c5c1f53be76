// The application as it starts: the splash alone for three seconds, then the main window, centred,
// with the header band, the tabs, the first screen and its status bar.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "AppConfig.h"
#include "MyStatusBar.h"
#include "SplashScreen.h"
#include "UIRenderer.h"

using vantrel::testing::AppHarness;
using kittest::Pixel;

namespace {

TEST(StartUpTest, SplashAloneForThreeSecondsThenTheCentredMainWindow) {
  AppHarness app;
  app.launch();
  app.advanceSeconds(3.05);
  std::vector<kit::Window*> shown = AppHarness::visibleWindows();
  ASSERT_EQ(shown.size(), 1u);
  kit::Window* splash = shown.front();
  EXPECT_EQ(splash, app.splashWindow());
  EXPECT_EQ(splash->frame().width, 600);
  EXPECT_EQ(splash->frame().height, 330);
  EXPECT_FALSE(app.mainWindow().isVisible());
  const std::string version = AppConfig::sharedConfigFile().getValueOfKey(1794) + " " +
                              AppConfig::sharedConfigFile().getValueOfKey(1322) + " 1.0";
  EXPECT_NE(AppHarness::labelWithText(splash->contentView(), version), nullptr)
      << "labels: " << ::testing::PrintToString(AppHarness::labelTexts(splash->contentView()));
  AppHarness::writePNG(*splash, "splash");

  app.advanceSeconds(1);
  kit::Window& main = app.mainWindow();
  ASSERT_TRUE(main.isVisible());
  EXPECT_EQ(app.splashWindow(), nullptr);
  EXPECT_EQ(AppHarness::visibleWindows(), std::vector<kit::Window*>{&main});
  EXPECT_EQ(main.title(), AppConfig::sharedConfigFile().getValueOfKey(1273));
  EXPECT_EQ(main.frame().width, 1024);
  EXPECT_EQ(main.frame().height, 768);
  EXPECT_EQ(main.contentRect().height, 746);
  const kit::Rect screen = kit::Application::shared().screenVisibleFrame();
  EXPECT_EQ(main.frame().x, screen.x + (screen.width - 1024) / 2);
  EXPECT_EQ(main.frame().y, screen.y + (screen.height - 768) / 2);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  AppHarness::writePNG(main, "main");
}

}  // namespace
