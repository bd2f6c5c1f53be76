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
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterHasBeenUpdatedView.h"
#include "MeterOutOfSyncView.h"
#include "MeterRigFixture.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "SaveProgressWindows.h"
#include "Timer.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::DosaltoSimMeter;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

// Watches a sync's windows, a look every 20 ms also inside their modal loops: the progress
// window's texts and the failure alert, which it answers as a person would.
class SyncWatcher {
 public:
  SyncWatcher() {
    MeterOutOfSyncView::setWindowsFactory([this] {
      windows_ = std::make_shared<SaveProgressWindows>(kit::Rect(0, 0, 650, 210));
      return windows_;
    });
    timer_ = kit::Timer::scheduled(0.02, true, [this](kit::Timer&) { look(); }, kit::CommonRunLoopModes);
  }
  ~SyncWatcher() {
    timer_->invalidate();
    MeterOutOfSyncView::setWindowsFactory(nullptr);
  }
  void look() {
    if (!windows_) return;
    if (ProgressBar* progress = windows_->progressBar(); progress != nullptr && progress->isRunning()) {
      const std::string header = progress->objHeaderLabel().stringValue();
      if (headers.empty() || headers.back() != header) headers.push_back(header);
    }
    if (AlertBox* alert = windows_->failureAlert(); alert != nullptr && alert->isOpen()) {
      failureMessages.push_back(alert->alertMessageLabel()->stringValue());
      AppHarness::writePNG(*alert->alertWindow(), "sync-failure-alert");
      AppHarness::click(*alert->firstButton());
    }
  }
  std::vector<std::string> headers;
  std::vector<std::string> failureMessages;

 private:
  std::shared_ptr<SaveProgressWindows> windows_;
  std::shared_ptr<kit::Timer> timer_;
};

class MeterOutOfSyncEndToEnd : public vantrel_test::MeterRigFixture {
 protected:
  void SetUp() override {
    MeterRigFixture::SetUp();
    if (HasFatalFailure()) return;
    DosaltoMeterModel model;
    std::string error;
    ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), model, error)) << error;
    model.firstStart = 1;
    model.clockType = 0;
    // Ten minutes behind the computer (the test runs in UTC).
    const time_t behind = wallClockNow() - 600;
    struct tm t {};
    gmtime_r(&behind, &t);
    model.month = t.tm_mon + 1, model.day = t.tm_mday, model.year = t.tm_year % 100;
    model.hour = t.tm_hour, model.minute = t.tm_min;
    const std::string scenario = server_.root() + "/scenario.json";
    ASSERT_TRUE(vantrel_test::writeDosaltoScenario(scenario, model));
    launch();
    if (HasFatalFailure()) return;
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(bus_, "meter1", scenario)) << meter_->output();
    ASSERT_TRUE(waitFor([&] { return readsDone() > 0 && !readingWindowUp(); })) << server_.log();
    ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MeterOutOfSyncView>() != nullptr; }))
        << AppHarness::screenModelName();
  }

  void TearDown() override {
    if (meter_) meter_->quit();
    MeterRigFixture::TearDown();
  }

  DosaltoMeterModel meterModel() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(meter_->model(model, error)) << error;
    return model;
  }
  // Seconds between the meter's clock and the computer's.
  long meterClockOffset() {
    const DosaltoMeterModel m = meterModel();
    struct tm t {};
    t.tm_year = 100 + m.year, t.tm_mon = m.month - 1, t.tm_mday = m.day, t.tm_hour = m.hour, t.tm_min = m.minute;
    return static_cast<long>(timegm(&t) - wallClockNow());
  }

  std::unique_ptr<DosaltoSimMeter> meter_;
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

  SyncWatcher watcher;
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
    SyncWatcher watcher;
    ASSERT_TRUE(AppHarness::click(view->syncButton()));
    EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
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
  SyncWatcher watcher;
  ASSERT_TRUE(AppHarness::click(view->syncButton()));
  ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "MeterHasBeenUpdatedScreenModel"; }));
  EXPECT_LT(std::labs(meterClockOffset()), 60);
}

}  // namespace
