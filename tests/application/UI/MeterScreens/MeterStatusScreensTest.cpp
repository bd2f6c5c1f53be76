// The no-meter and ready-to-use screens as the meter actions build them: their texts and parts,
// the menu items they switch, the first-start mark and the meter box button.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "CustomBox.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "KeyboardReach.h"
#include "MeterNavigationID.h"
#include "MeterOutOfSyncView.h"
#include "MeterReadyToUseView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "NoMeterConnectedView.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel::testing::KeyboardReach;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

template <class T>
T* piece() {
  for (const auto& p : AppHarness::currentScreen()) {
    if (auto* found = dynamic_cast<T*>(p.get())) return found;
  }
  return nullptr;
}

class MeterStatusScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
  }
  void privateObject(const std::function<void(stDeviceObject&)>& change) {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    change(*GlobalVariableClass::sharedGlobalVariableClass().readMeterData());
  }
  static void noIdTexts(kit::View& root) {
    for (const std::string& shown : AppHarness::labelTexts(root)) EXPECT_EQ(shown.rfind("ID:", 0), std::string::npos) << shown;
  }
  AppHarness app_;
};

TEST_F(MeterStatusScreensTest, NoMeterScreen) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  app_.delegate().setSaveBackUpDataMenuEnableState(true);
  Controller::sharedController().execute(1, 15);
  NoMeterConnectedView* view = piece<NoMeterConnectedView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  EXPECT_EQ(view->headerTextField().stringValue(), text(1328));
  EXPECT_EQ(view->subHeaderTextField().stringValue(), text(1146));
  EXPECT_EQ(view->learnBoxTitle().stringValue(), text(1601));
  EXPECT_EQ(view->learnBoxText().stringValue(), text(1134));
  ASSERT_NE(view->meterPicture().image(), nullptr) << "meter.png";
  EXPECT_EQ(view->meterPicture().frame().size(), kit::Size(225, 150));
  EXPECT_EQ(view->learnBox().frame().size(), kit::Size(346, 165));
  EXPECT_EQ(view->pictureBox().frame().x, view->learnBox().frame().maxX() + gv.twentyPixelMeasure());
  EXPECT_FALSE(app_.delegate().exportDataMenuEnabled());
  EXPECT_FALSE(app_.delegate().saveBackUpDataMenuEnabled());
  EXPECT_FALSE(gv.bViewCanChange()) << "the screen may not be left";
  NavigationController* nav = piece<NavigationController>();
  ASSERT_NE(nav, nullptr);
  ASSERT_EQ(nav->labelSet().size(), 1u);
  EXPECT_EQ(nav->labelSet()[0]->stringValue(), " ");
  // The blank label is no item: a screen reader hears none, nor an empty list without a name, and
  // Tab passes the empty panel and reaches every control a mouse can use.
  EXPECT_TRUE(nav->panel().accessibilityElements().empty());
  EXPECT_EQ(nav->panel().accessibilityRole(), kit::AccessibilityRole::None);
  EXPECT_FALSE(nav->panel().acceptsKeyboardFocus());
  EXPECT_EQ(KeyboardReach::unreached(app_.mainWindow()), std::vector<std::string>{});
  ASSERT_NE(piece<MyStatusBar>(), nullptr);
  EXPECT_EQ(piece<MyStatusBar>()->statusPictureName(), "nometer.png");
  noIdTexts(app_.mainWindow().contentView());
  // The help box, the learn box and the picture, as a person sees them.
  AppHarness::writePNG(app_.mainWindow(), "no-meter");
  const kit::Rect pictureBox = view->pictureBox().frame();
  const kit::Point centre = view->convertToWindow({pictureBox.midX(), pictureBox.midY()});
  const kittest::Pixel inPicture = AppHarness::pixelAt(app_.mainWindow(), centre.x - 50, centre.y);
  EXPECT_FALSE(inPicture.near({255, 255, 255, 255}, 10)) << "the meter is drawn in its box: " << inPicture;
}

TEST_F(MeterStatusScreensTest, ReadyToUseScreenMarksTheMeterSetUpOnceAndItsButtonOpensTheProfile) {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  std::strcpy(u.sz_FirstName_$ptname, "Maria");
  std::strcpy(u.sz_SecondName_$ptname, "Lindqvist");
  std::strcpy(u.sz_PatientID_$ptid, "PT-20451");
  std::strcpy(u.sz_SerialNumber, "DOS4812073365");
  u.nFrstStrtUpSeq_$frststrt = 1;
  AppHarness::setMeterClock();  // the computer's time: no clock screen comes first
  // The meter link's copy holds the same meter, not yet marked as set up.
  privateObject([&](stDeviceObject& p) {
    p.copyFrom(u);
    p.nFrstStrtUpSeq_$frststrt = 0;
    p.m_eFlag = kDevFlagIdle;
  });
  Controller::sharedController().execute(1, 4);
  MeterReadyToUseView* view = piece<MeterReadyToUseView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterReadyToUseScreenModel");
  EXPECT_EQ(view->headerTextField().stringValue(), text(1352));
  EXPECT_EQ(view->subHeaderTextField().stringValue(), text(1341));
  EXPECT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().bViewCanChange());
  EXPECT_TRUE(app_.delegate().saveBackUpDataMenuEnabled());
  // The box lies inside the view, and its controller follows the view in the renderer's list.
  const std::shared_ptr<MeterControl>& box = view->objMeterView();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ConnectedMeter()->superview(), &view->backGroundBox());
  const auto list = AppHarness::currentScreen();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list.back().get(), box.get());
  EXPECT_EQ(box->label_Serial()->stringValue(), text(1262) + " DOS4812073365");
  // The first start is marked in both copies and written to the meter (here refused at once:
  // no device server, which finishes the operation).
  EXPECT_EQ(u.nFrstStrtUpSeq_$frststrt, 1);
  int flag = 0, firstStart = 0;
  privateObject([&](stDeviceObject& p) {
    flag = p.m_eFlag;
    firstStart = p.nFrstStrtUpSeq_$frststrt;
    p.m_eFlag = kDevFlagIdle;
  });
  EXPECT_EQ(firstStart, 1);
  EXPECT_EQ(flag, kDevFlagFinished) << "the write was asked for";
  noIdTexts(app_.mainWindow().contentView());
  AppHarness::writePNG(app_.mainWindow(), "ready-to-use");

  // Shown again for a meter that holds the mark: nothing more is written.
  Controller::sharedController().execute(1, 4);
  privateObject([&](stDeviceObject& p) { flag = p.m_eFlag; });
  EXPECT_EQ(flag, kDevFlagIdle);

  // The box button: nothing while a modal window is up, else the profile editor.
  view = piece<MeterReadyToUseView>();
  CustomButton* button = view->objMeterView()->profile_Button();
  kit::Window modal(kit::Rect(0, 0, 100, 100), kit::Window::Titled);
  kit::Application::ModalSession* session = kit::Application::shared().beginModalSession(modal);
  const int changes = Controller::sharedController().executedCount();
  view->profileButtonAction();
  EXPECT_EQ(Controller::sharedController().executedCount(), changes);
  kit::Application::shared().endModalSession(session);
  modal.close();
  ASSERT_TRUE(AppHarness::click(*button));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, 5));
  EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), 5);
}

// The clock screen's sub-title takes two lines in European Portuguese: it starts 10 points lower
// and is 20 points higher, and the time box under it follows. No other language moves it, though
// every language after the first nine is laid out as German.
TEST_F(MeterStatusScreensTest, TheClockScreensSubTitleMakesRoomInEuropeanPortugueseOnly) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const std::string ownTable = text(1000);
  struct Case {
    const char* table;
    bool longer;
  } cases[] = {{"EN_GB", false}, {"PT_PT", true}, {"PT_BR", false}, {"DE_DE", false}, {"PL_PL", false}, {"EN_US", false}};
  std::map<std::string, double> subTitleY;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    gv.stringFileforLanguage(c.table);
    Controller::sharedController().execute(0, 2);
    MeterOutOfSyncView* view = piece<MeterOutOfSyncView>();
    ASSERT_NE(view, nullptr);
    app_.mainWindow().snapshot();
    const kit::Rect title = view->headerTextField().convertRectToWindow(view->headerTextField().bounds());
    const kit::Rect sub = view->subHeaderTextField().convertRectToWindow(view->subHeaderTextField().bounds());
    const double plainHeight = gv.OutofSyncFooterHeight();
    // The window's y grows upward: the sub-title's foot lies under the title's.
    EXPECT_DOUBLE_EQ(title.y - sub.y, gv.tenPixelMeasure() + plainHeight + (c.longer ? 10 : 0));
    EXPECT_DOUBLE_EQ(sub.height, plainHeight + (c.longer ? 20 : 0));
    EXPECT_DOUBLE_EQ(sub.width, 480);
    auto* timeBox = AppHarness::findView<CustomBox>(view->backGroundBox(), [](CustomBox& box) {
      return box.frame().width == 455 && box.frame().height == 204;
    });
    ASSERT_NE(timeBox, nullptr);
    const kit::Rect box = timeBox->convertRectToWindow(timeBox->bounds());
    // The box's top stands 225 - 204 = 21 points under the sub-title's foot.
    EXPECT_DOUBLE_EQ(sub.y - box.maxY(), 21);
    subTitleY[c.table] = sub.y;
    AppHarness::writePNG(app_.mainWindow(), std::string("clock-out-of-sync-") + c.table);
  }
  gv.stringFileforLanguage(ownTable);
  EXPECT_DOUBLE_EQ(subTitleY["PT_BR"] - subTitleY["PT_PT"], 10);
}

TEST_F(MeterStatusScreensTest, LeavingTheReadyToUseScreenStopsTheBoxClock) {
  stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = 1;
  AppHarness::setMeterClock();
  Controller::sharedController().execute(1, 4);
  std::shared_ptr<MeterControl> box = piece<MeterReadyToUseView>()->objMeterView();
  std::shared_ptr<kit::Timer> clock = box->timerMeter();
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->isValid());
  Controller::sharedController().execute(1, 15);
  EXPECT_FALSE(clock->isValid());
}

}  // namespace
