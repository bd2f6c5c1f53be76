// The meter settings editor as a person uses it, against a real devhubd and a simulated meter
// started by the test: the clock type, language and sounds clicked and chosen, Save to meter,
// and what reached the meter (the simulator's model) and came back on the next read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "Controller.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "MeterEditorRig.h"
#include "GlobalVariableClass.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "Settings.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

namespace {

// Clicks through the Settings screen and compares three things: what the screen shows, which
// commands were queued and what the simulated meter then holds. The fixture builds the meter's
// starting state from meterClockOffset_ and meterLanguage_, so derived fixtures set these in their
// constructors, before the scenario is written. Tests open the screen, edit it, then save or sync,
// and read the result through meterModel(). A replug or a sync replaces the screen, so the view
// has to be fetched again afterwards. The last test only checks how the clock text is formed.
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

class SettingsEditor : public vantrel_test::MeterEditorRig {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    DosaltoMeterModel model;
    if (!loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), model, error)) return false;
    model.firstStart = 1;
    // The meter's clock is the computer's, so that the screen starts in sync.
    const time_t now = wallClockNow() + meterClockOffset_;
    struct tm local {};
    localtime_r(&now, &local);
    // The meter counts months from 1 and keeps two-digit years: tm_year 113, which is 2013,
    // becomes 13.
    model.month = local.tm_mon + 1, model.day = local.tm_mday, model.year = local.tm_year % 100;
    model.hour = local.tm_hour, model.minute = local.tm_min;
    model.clockType = 1;
    model.language = meterLanguage_;
    // Ids 0, 2 and 4 appear as English, French and German. Id 8 must stay out of this list, since
    // SettingsEditorLanguageNotOffered depends on it.
    model.languages = {{0, 1}, {2, 1}, {4, 1}};
    // A sound that is on is 1 here but index 0 in the screen's pair of buttons, and off is 0 here
    // but index 1 there.
    model.notificationSound = 1, model.buttonSound = 1;
    return vantrel_test::writeDosaltoScenario(path, model);
  }
  Settings& openSettings() {
    Controller::sharedController().execute(1, Settings::kOwnTag);
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<Settings>() != nullptr; })) << AppHarness::screenModelName();
    return *AppHarness::currentPiece<Settings>();
  }
  // Picks by title because an item's position depends on which languages the meter offers. A name
  // that is not listed leaves the choice as it was and the list is closed.
  void chooseLanguage(Settings& view, const std::string& name) {
    CustomComboBox& box = *view.myLanguageComboBox();
    AppHarness::click(box);
    ASSERT_TRUE(box.isPoppedUp()) << "the list opens";
    for (int i = 0; i < box.numberOfItems(); ++i) {
      if (box.itemAtIndex(i) == name) box.choose(i);
    }
    if (box.isPoppedUp()) box.dismiss();
  }
  void pressSaveAndWait() {
    AppHarness::click(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button());
    // The status bar is looked up again on each poll instead of being held across the save. A
    // failed ASSERT ends only this helper, not the test that called it.
    ASSERT_TRUE(waitFor([&] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
  }

  // Seconds the meter's clock starts away from the computer's.
  time_t meterClockOffset_ = 0;
  int meterLanguage_ = 0;
};

TEST_F(SettingsEditor, ClockTypeLanguageAndSoundsReachTheMeterAndComeBack) {
  Settings* view = &openSettings();
  EXPECT_EQ(AppHarness::screenModelName(), "SettingsScreenModel");
  EXPECT_FALSE(view->boutOfSync());
  EXPECT_EQ(view->listLang().size(), 9u);
  EXPECT_EQ(view->myLanguageComboBox()->items(), (std::vector<std::string>{"English", "French", "German"}))
      << "only the languages the meter offers, in its order";
  EXPECT_EQ(view->myLanguageComboBox()->selectedTitle(), "English");
  EXPECT_EQ(view->myMatrix()->selectedIndex(), 0) << "the meter is on the 12-hour clock";
  // The left side is true when neither mark is found, so this demands one of them. Either will do,
  // as the test runs at whatever hour it is.
  EXPECT_NE(view->meterTimeText().stringValue().find(" AM ") == std::string::npos &&
                view->meterTimeText().stringValue().find(" PM ") == std::string::npos,
            true)
      << view->meterTimeText().stringValue();
  EXPECT_FALSE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-opened");

  AppHarness::click(*view->myMatrix()->cellAtIndex(1));
  EXPECT_EQ(view->radioStatus(), 0);
  EXPECT_EQ(view->iTimeAM_PMLength(), 5);
  // "AM " and "PM " both contain "M ", while names such as Monday or March have no space after
  // their capital M.
  EXPECT_EQ(view->meterTimeText().stringValue().find("M "), std::string::npos) << "24-hour text has no AM/PM";
  chooseLanguage(*view, "German");
  AppHarness::click(*view->onOffMatrixforButtonSound()->cellAtIndex(1));
  EXPECT_TRUE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "2-edited");

  pressSaveAndWait();
  DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.clockType, 0) << "24-hour clock";
  EXPECT_EQ(meter.language, 4) << "German";
  EXPECT_EQ(meter.buttonSound, 0);
  EXPECT_EQ(meter.notificationSound, 1) << "the reminder sound was left as it was";
  {
    // The inner block releases the device data lock before the replug and the wait for a new read.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& priv = *state().readMeterData();
    // Compares the whole list, so an extra, absent or reordered command fails the test.
    EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + priv.nNumberOfCommands),
              (std::vector<int>{2, 4, 16, 14, 32, 71}));
  }

  // The next read of the meter gives the screen the saved values.
  replugAndWaitForRead();
  view = &openSettings();
  EXPECT_EQ(view->myMatrix()->selectedIndex(), 1);
  EXPECT_EQ(view->myLanguageComboBox()->selectedTitle(), "German");
  EXPECT_EQ(view->onOffMatrixforButtonSound()->selectedIndex(), 1);
  EXPECT_EQ(view->onOffMatrixforReminderSound()->selectedIndex(), 0);
  AppHarness::writePNG(app_.mainWindow(), "3-read-again");
}

class SettingsEditorMeterClockBehind : public SettingsEditor {
 protected:
  // Minus 7200 seconds. The offset is added before the split into date and time, so at 01:00 the
  // meter starts at 23:00 on the day before.
  SettingsEditorMeterClockBehind() { meterClockOffset_ = -2 * 3600; }
};

TEST_F(SettingsEditorMeterClockBehind, SyncSetsTheMeterClockWithoutSavingTheOtherEdits) {
  Settings* view = &openSettings();
  EXPECT_TRUE(view->boutOfSync()) << "two hours behind";
  AppHarness::writePNG(app_.mainWindow(), "1-out-of-sync");
  // An edit left unsaved on purpose, to show below that the sync neither sends it nor keeps it.
  AppHarness::click(*view->onOffMatrixforButtonSound()->cellAtIndex(1));
  AppHarness::click(view->syncButton());
  // Checks for null first, as there may be no Settings screen on display while it is being
  // replaced.
  ASSERT_TRUE(waitFor([&] { return AppHarness::currentPiece<Settings>() != nullptr && !AppHarness::currentPiece<Settings>()->boutOfSync(); }))
      << "the screen is built again after the sync, in sync";
  EXPECT_EQ(AppHarness::currentPiece<Settings>()->onOffMatrixforButtonSound()->selectedIndex(), 0) << "the sound edit went with the old screen";
  EXPECT_FALSE(state().dirty);
  const time_t now = wallClockNow();
  DosaltoMeterModel meter = meterModel();
  struct tm set {};
  set.tm_year = 100 + meter.year, set.tm_mon = meter.month - 1, set.tm_mday = meter.day;
  // The -1 lets mktime work out whether daylight saving applies on that date.
  set.tm_hour = meter.hour, set.tm_min = meter.minute, set.tm_isdst = -1;
  // The meter's model holds no seconds and the run takes time, so three minutes are allowed; an
  // unsynced clock would be about 7200 seconds off.
  EXPECT_LE(std::abs(static_cast<long>(mktime(&set) - now)), 180L) << "the meter runs on the computer's time";
  EXPECT_EQ(meter.buttonSound, 1) << "the sync sends the clock only";
  AppHarness::writePNG(app_.mainWindow(), "2-synced");
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  // The first two commands of the full save in the test above, without the four that follow them
  // there.
  EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + priv.nNumberOfCommands),
            (std::vector<int>{2, 4}));
}

class SettingsEditorLanguageNotOffered : public SettingsEditor {
 protected:
  SettingsEditorLanguageNotOffered() { meterLanguage_ = 8; }
};

TEST_F(SettingsEditorLanguageNotOffered, SaveKeepsTheMetersLanguage) {
  Settings& view = openSettings();
  EXPECT_EQ(view.myLanguageComboBox()->indexOfSelectedItem(), -1) << "no language is chosen";
  // Changes another setting, so that there is an edit to save while the language box has no
  // selection.
  AppHarness::click(*view.onOffMatrixforReminderSound()->cellAtIndex(1));
  pressSaveAndWait();
  DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.notificationSound, 0);
  // Would fail if the save wrote the empty selection, -1, or fell back to the first language
  // offered.
  EXPECT_EQ(meter.language, 8) << "the meter keeps its language";
}

// Hour 0 becomes 12 AM and 13 becomes 01 PM on the 12-hour clock. The date is added only when it
// exists: February 29 passes for 2012 but not for 2013, and month 0 or April 31 leaves the time
// alone.
TEST_F(SettingsEditor, ClockTextsInBothFormsAndForDatesThatAreNoDates) {
  struct Case {
    int hour, minute, day, month, year2;
    bool twelve;
    const char* expected;
  };
  for (const Case& c : {Case{15, 7, 5, 3, 13, false, "15:07 Tuesday, March 5, 2013"},
                        Case{15, 7, 5, 3, 13, true, "03:07 PM Tuesday, March 5, 2013"},
                        Case{0, 5, 29, 2, 12, true, "12:05 AM Wednesday, February 29, 2012"},
                        Case{13, 0, 1, 1, 14, true, "01:00 PM Wednesday, January 1, 2014"},
                        Case{9, 30, 29, 2, 13, false, "09:30"},
                        Case{9, 30, 12, 0, 13, false, "09:30"},
                        Case{9, 30, 31, 4, 13, true, "09:30 AM"}}) {
    EXPECT_EQ(Settings::currentDateTimeNoSecs(c.hour, c.minute, c.day, c.month, c.year2, c.twelve), c.expected);
  }
}

}  // namespace
