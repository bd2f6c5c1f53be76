// The clock out-of-sync screen against a real devhubd and a simulated meter whose clock is ten
// minutes behind: what it shows, Sync setting the meter's clock (read back from the simulator's
// model), and a meter refusing the time command keeping the user on the screen with the alert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "MeterEditorRig.h"
#include "MeterHasBeenUpdatedView.h"
#include "MeterOutOfSyncView.h"
#include "MyStatusBar.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::SaveWatcher;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

// A set-up meter whose clock is ten minutes behind the computer's.
class MeterOutOfSyncEndToEnd : public vantrel_test::MeterEditorRig {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    return vantrel_test::writeSetUpDosaltoScenarioAt(path, wallClockNow() - 600, error);
  }
  void SetUp() override {
    MeterEditorRig::SetUp();
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MeterOutOfSyncView>() != nullptr; }))
        << AppHarness::screenModelName();
  }
};

TEST_F(MeterOutOfSyncEndToEnd, SyncSetsTheMetersClockAndShowsTheMeterUpdated) {
  MeterOutOfSyncView* view = AppHarness::currentPiece<MeterOutOfSyncView>();
  EXPECT_EQ(AppHarness::screenModelName(), "MeterOutOfSyncViewModel");
  EXPECT_EQ(view->headerTextField().stringValue(), text(MeterOutOfSyncView::kTitleText));
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusClockDiffers);
  EXPECT_EQ(view->objMeterView()->shownStatus(), MeterControl::kClockOutOfSync);
  EXPECT_EQ(AppHarness::currentScreen().back().get(), view->objMeterView().get()) << "the box's clock stops with the screen";
  // Both clocks as the screen shows them, the meter's ten minutes behind.
  ASSERT_NE(AppHarness::labelWithText(view->outOfSyncCustomBox(), view->newMeterTimeAndDate()), nullptr);
  ASSERT_NE(AppHarness::labelWithText(view->outOfSyncCustomBox(), view->newTimeAndDate()), nullptr);
  EXPECT_NE(view->newMeterTimeAndDate(), view->newTimeAndDate());
  for (int id : {2013, 2014, 1170, 2023}) EXPECT_NE(AppHarness::labelWithText(view->outOfSyncCustomBox(), text(id)), nullptr) << id;
  for (const std::string& shown : AppHarness::labelTexts(app_.mainWindow().contentView())) EXPECT_EQ(shown.rfind("ID:", 0), std::string::npos) << shown;
  AppHarness::writePNG(app_.mainWindow(), "1-out-of-sync");
  EXPECT_LE(meterClockOffset(), -540);

  SaveWatcher watcher;
  ASSERT_TRUE(AppHarness::click(view->syncButton()));
  ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "MeterHasBeenUpdatedScreenModel"; }))
      << AppHarness::screenModelName();
  EXPECT_TRUE(watcher.failureMessages.empty());
  ASSERT_FALSE(watcher.headers.empty());
  EXPECT_EQ(watcher.headers.front(), text(1835));
  MeterHasBeenUpdatedView* updated = AppHarness::currentPiece<MeterHasBeenUpdatedView>();
  ASSERT_NE(updated, nullptr);
  EXPECT_TRUE(updated->showdetailsButton().isHidden()) << "no learn-more after the app's own save";
  EXPECT_TRUE(state().bShowLearnMoreButton()) << "offered again for later updates";
  EXPECT_FALSE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "2-synced");

  EXPECT_LT(std::labs(meterClockOffset()), 60) << "the meter's clock is the computer's";
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  EXPECT_EQ(priv.nNumberOfCommands, 2);
  EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + 2), (std::vector<int>{2, 4}));
}

TEST_F(MeterOutOfSyncEndToEnd, RefusedTimeCommandKeepsTheUserOnTheScreenWithTheAlert) {
  MeterOutOfSyncView* view = AppHarness::currentPiece<MeterOutOfSyncView>();
  const std::string meterText = view->newMeterTimeAndDate();
  meter_->control("dfault fail:time:10");
  {
    SaveWatcher watcher;
    ASSERT_TRUE(AppHarness::click(view->syncButton()));
    EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
    // The progress window has gone and the status bar says the save failed by the time the
    // alert shows; nothing says "saving" behind it.
    ASSERT_GE(watcher.scenes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(watcher.scenes.begin(), watcher.scenes.begin() + 2),
              (std::vector<std::string>{"progress | " + text(1748), "alert | " + text(9620)}));
  }
  EXPECT_EQ(AppHarness::currentPiece<MeterOutOfSyncView>(), view) << "the user stays on the screen";
  EXPECT_EQ(view->lastSyncResult(), WriteBackController::Result::CommandFailed);
  EXPECT_EQ(view->newMeterTimeAndDate(), meterText) << "the texts stay";
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusClockDiffers);
  EXPECT_FALSE(state().dirty) << "nothing unsaved to ask about when leaving";
  EXPECT_LE(meterClockOffset(), -540) << "the meter kept its clock";
  // The meter's own clock is read back into the link's copy.
  const DosaltoMeterModel meter = meterModel();
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& priv = *state().readMeterData();
    return priv.m_eFlag == kDevFlagFinished && priv.nMinutes_$time == meter.minute && priv.nHour_$time == meter.hour;
  }));
  AppHarness::writePNG(app_.mainWindow(), "after-refusal");

  // Once the meter takes the command again, a second Sync works from the same screen.
  meter_->control("dfault fail:time:0");
  SaveWatcher watcher;
  ASSERT_TRUE(AppHarness::click(view->syncButton()));
  ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "MeterHasBeenUpdatedScreenModel"; }));
  EXPECT_LT(std::labs(meterClockOffset()), 60);
}

}  // namespace
