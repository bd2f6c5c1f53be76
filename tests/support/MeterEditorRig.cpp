/*
 * Brings the application up against a simulated meter and performs the steps of the editor tests
 * by clicking its controls. SetUp fixes the order the other steps rely on: scenario, launch, meter
 * start, first read finished, meter menu item. Steps that wait watch the count of reads or the
 * status bar. Both ways of answering the unsaved-changes question go through answeringBy, which
 * acts from a timer while the caller's leaving action is still running.
 */
#include "MeterEditorRig.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "AlertBox.h"
#include "CustomButton.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "MyStatusBar.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace vantrel_test {

namespace {
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
}  // namespace

bool MeterEditorRig::writeScenario(const std::string& path, std::string& error) { return writeSetUpDosaltoScenario(path, error); }

void MeterEditorRig::SetUp() {
  MeterRigFixture::SetUp();
  // A fatal assertion in the base only returns from the base's own SetUp, so it has to be checked
  // here, and again after launch, or the steps below would run on a rig that is not up.
  if (HasFatalFailure()) return;
  scenario_ = server_.root() + "/scenario.json";
  std::string error;
  ASSERT_TRUE(writeScenario(scenario_, error)) << error;
  launch();
  if (HasFatalFailure()) return;
  meter_ = std::make_unique<DosaltoSimMeter>();
  ASSERT_TRUE(meter_->start(bus_, "meter1", scenario_)) << meter_->output();
  // A counted read is not enough: the menu item is performed only when the reading window is gone
  // too.
  ASSERT_TRUE(waitFor([&] { return readsDone() > 0 && !readingWindowUp(); })) << server_.log();
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
}

void MeterEditorRig::TearDown() {
  // The meter is null when SetUp stopped before making it. It quits before its output is taken, so
  // the output includes what it printed while ending.
  if (meter_) {
    meter_->quit();
    showOnFailure("metersim's output", meter_->output());
  }
  MeterRigFixture::TearDown();
}

std::string MeterEditorRig::linkState() {
  // Held for the whole line of text, so that the device fields are read together under the lock.
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& p = *state().readMeterData();
  return "plugged " + std::to_string(p.m_bDevicePlugged) + " connected " + std::to_string(p.m_nIsDeviceConnected) +
         " flag " + std::to_string(p.m_eFlag) + " slot0 " + std::to_string(p.nErrorValuesAgainstEachCommand[0]) +
         " commandFlag " + std::to_string(app_.delegate().meterWatch().commandFlag()) + " screen " +
         AppHarness::screenModelName();
}

DosaltoMeterModel MeterEditorRig::meterModel() {
  DosaltoMeterModel model;
  std::string error;
  EXPECT_TRUE(meter_->model(model, error)) << error;
  return model;
}

long MeterEditorRig::meterClockOffset() {
  const DosaltoMeterModel m = meterModel();
  struct tm t {};
  // tm_year counts from 1900, so a meter year of 24 becomes 124, which is 2024. The seconds stay
  // 0: a meter showing 10:15 when the computer is at 10:15:40 gives -40, and a meter that is ahead
  // gives a positive number.
  t.tm_year = 100 + m.year, t.tm_mon = m.month - 1, t.tm_mday = m.day, t.tm_hour = m.hour, t.tm_min = m.minute;
  t.tm_isdst = -1;  // the meter shows the computer's wall clock
  return static_cast<long>(mktime(&t) - wallClockNow());
}

void MeterEditorRig::navigate(const std::string& label) {
  kit::Label* entry = AppHarness::labelWithText(app_.mainWindow().contentView(), label);
  ASSERT_NE(entry, nullptr) << label;
  AppHarness::click(*entry);
}

void MeterEditorRig::pressSave() { AppHarness::click(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button()); }

void MeterEditorRig::pressCancelChanges() {
  AppHarness::click(AppHarness::currentPiece<MyStatusBar>()->cancelChanges_button());
}

void MeterEditorRig::saveAndWaitForConnected() {
  // The watcher has to exist before the click, or a status that passes quickly could be missed.
  SaveWatcher watcher;
  pressSave();
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }))
      << "statuses seen: " << ::testing::PrintToString(watcher.statuses) << ", " << linkState();
  // The connected status alone does not prove a save, so the watcher must also have seen the
  // saving complete without a failure message, and nothing may be left dirty.
  EXPECT_TRUE(watcher.saw(kStatusSavingComplete));
  EXPECT_TRUE(watcher.failureMessages.empty());
  EXPECT_FALSE(state().dirty);
}

std::vector<std::string> MeterEditorRig::answeringBy(WriteBackEditor& editor, const std::string& picture,
                                                    const std::function<void(AlertBox&)>& answer,
                                                    const std::function<void()>& leave) {
  std::vector<std::string> asked;
  // The question goes up while leave() runs below, so this call cannot answer it in line; a
  // repeating timer looks for it every 50 ms, in the common run loop modes.
  std::shared_ptr<kit::Timer> watch = kit::Timer::scheduled(
      0.05, true,
      [&](kit::Timer& t) {
        AlertBox* alert = editor.alert();
        if (alert == nullptr || !alert->isOpen()) return;
        // The texts and the picture are taken before the answer, which may close the alert.
        asked = {alert->alertMessageLabel()->stringValue(), alert->customMessageLabel()->stringValue()};
        AppHarness::writePNG(*alert->alertWindow(), picture);
        // Stopped before answering, so that the timer cannot fire again and answer twice if the
        // answer runs the loop.
        t.invalidate();
        answer(*alert);
      },
      kit::CommonRunLoopModes);
  leave();
  // When no question came the timer is still live and refers to this call's locals, so it must
  // stop before they go; the result is then empty.
  watch->invalidate();
  return asked;
}

std::vector<std::string> MeterEditorRig::answering(WriteBackEditor& editor, int button, const std::function<void()>& leave) {
  return answeringBy(editor, "unsaved-question-" + std::to_string(button), [button](AlertBox& alert) {
    // `button` indexes this array unchecked and must be 0, 1 or 2.
    CustomButton* buttons[] = {alert.firstButton(), alert.secondButton(), alert.thirdButton()};
    AppHarness::click(*buttons[button]);
  }, leave);
}

std::vector<std::string> MeterEditorRig::answeringWithKey(WriteBackEditor& editor, kit::Key key,
                                                          const std::function<void()>& leave) {
  return answeringBy(editor, "unsaved-question-by-key", [key](AlertBox& alert) {
    kit::EventInjector::pressKey(*alert.alertWindow(), key);
  }, leave);
}

void MeterEditorRig::replugAndWaitForRead() {
  // Counted before the unplugging, so that an earlier read cannot satisfy the wait: with 1 read
  // done, it waits for the second.
  const int reads = readsDone();
  meter_->control("unplug");
  meter_->control("plug");
  ASSERT_TRUE(waitFor([&] { return readsDone() > reads && !readingWindowUp(); }))
      << linkState();
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
}

}  // namespace vantrel_test
