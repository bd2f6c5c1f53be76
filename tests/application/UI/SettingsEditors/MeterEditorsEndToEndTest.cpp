// The profile and insulin logging editors as a person uses them, against a real devhubd and a
// simulated meter started by the test: what is typed and clicked, what the status bar and the
// save's windows show, and what reached the meter (read back from the simulator's model).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "MeterEditorRig.h"
#include "GlobalVariableClass.h"
#include "InsulinSettingView.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "Profile.h"
#include "SaveProgressWindows.h"
#include "SwitchAccessibility.h"
#include "Timer.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::SaveWatcher;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

class MeterEditorsEndToEnd : public vantrel_test::MeterEditorRig {
 protected:
  Profile& openProfile() { return open<Profile>(text(1219)); }
  // Types `typed` over the first name field's text.
  void typeFirstName(Profile& profile, const std::string& typed) {
    CustomTextField& field = profile.nameModule().firstNameTextfield();
    AppHarness::click(field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), typed);
  }
};

TEST_F(MeterEditorsEndToEnd, ProfileRefusesDigitsAndSavesTheNameToTheMeter) {
  Profile* profile = &openProfile();
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel");
  EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Maria");
  EXPECT_FALSE(state().dirty);
  typeFirstName(*profile, "Mary 3Ann");
  EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Mary Ann") << "the digit is refused, the blank kept";
  EXPECT_TRUE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-typed");

  {
    SaveWatcher watcher;
    pressSave();
    ASSERT_TRUE(waitFor([&] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
    EXPECT_TRUE(watcher.saw(kStatusSaving));
    EXPECT_TRUE(watcher.saw(kStatusSavingComplete));
    EXPECT_EQ(watcher.headers, (std::vector<std::string>{text(1835), text(1251)}));
    EXPECT_TRUE(watcher.failureMessages.empty());
  }
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel") << "the profile stays open after its save";
  AppHarness::writePNG(app_.mainWindow(), "2-saved");

  DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.firstName, "Mary Ann");
  EXPECT_EQ(meter.lastName, "Lindqvist");
  EXPECT_EQ(meter.firstStart, 1);
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& priv = *state().readMeterData();
    EXPECT_EQ(priv.nNumberOfCommands, 3);
    EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + 3), (std::vector<int>{10, 12, 79}));
  }

  // A name's blanks as the meter keeps them: those at its ends go, two in a row stay. Each comes
  // back whole from the next read of the meter.
  const struct {
    const char* typed;
    const char* held;
  } cases[] = {{nullptr, "Mary Ann"}, {"  Mary  Ann  ", "Mary  Ann"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    if (c.typed != nullptr) {
      typeFirstName(*profile, c.typed);
      saveAndWaitForConnected();
      EXPECT_EQ(meterModel().firstName, c.held);
    }
    replugAndWaitForRead();
    EXPECT_EQ(GlobalVariableClass::convertCharToString(stDeviceObject::sharedDevObj().sz_FirstName_$ptname), c.held);
    profile = &openProfile();
    EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), c.held);
    EXPECT_FALSE(state().dirty);
  }
  AppHarness::writePNG(app_.mainWindow(), "3-read-again");
}

TEST_F(MeterEditorsEndToEnd, FailedNameCommandAndPulledMeterEndInTheFailureAlert) {
  struct Case {
    const char* name;
    const char* fault;
    const char* faultOff;  // so that the next case starts clean
    bool meterStays;
  };
  // The server retries a refused command: the meter refuses every try. The pulled meter goes
  // last, since the meter watch then leaves the editor for the no-meter screen.
  Profile* profile = &openProfile();
  for (const Case& c : {Case{"meter refuses the name", "dfault fail:ptname:10", "dfault fail:ptname:0", true},
                        Case{"meter pulled", "dfault unplug:ptname:1", "dfault unplug:ptname:0", false}}) {
    SCOPED_TRACE(c.name);
    typeFirstName(*profile, "Ingrid");
    meter_->control(c.fault);
    {
      SaveWatcher watcher;
      // The user reads the alert of the pulled meter while the meter watch closes the meter's
      // windows and settles on the no-meter screen: the alert stays through that for the answer.
      if (!c.meterStays) watcher.answerWhen = [this] { return app_.delegate().meterWatch().intialNometer() == 0; };
      pressSave();
      ASSERT_TRUE(waitFor([&] { return !watcher.failureMessages.empty(); })) << server_.log();
      EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
      EXPECT_FALSE(watcher.saw(kStatusSavingComplete)) << "never 'saving complete'";
      EXPECT_EQ(watcher.headers, std::vector<std::string>{text(1835)});
      ASSERT_TRUE(waitFor([&] { return !watcher.windowsUp(); })) << "the alert waits for its answer, which ends the save";
      EXPECT_EQ(watcher.failureMessages.size(), 1u);
    }
    if (c.meterStays) {
      // (A pulled meter takes the user to the no-meter screen, which drops the edits; the meter
      // watch may get there before the alert has gone, so only a meter that stays keeps them.)
      EXPECT_TRUE(state().dirty) << "the profile stays unsaved";
      EXPECT_FALSE(state().bCanChangeLeftNavigation());
      EXPECT_EQ(AppHarness::currentPiece<Profile>(), profile) << "the user stays on the editor";
      EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Ingrid");
      AppHarness::writePNG(app_.mainWindow(), "after-refusal");
    } else {
      ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "NoMeterConnectedModel"; }))
          << "the meter watch takes the user to the no-meter screen";
      meter_->control("plug");
      ASSERT_TRUE(waitFor([&] { return app_.delegate().meterWatch().connectionsHandled() > 1 && !readingWindowUp(); }))
          << linkState();
    }
    meter_->control(c.faultOff);
    EXPECT_EQ(meterModel().firstName, "Maria") << "nothing reached the meter";
  }
}

// Only what the meter took counts as held: the name it refused goes out when saved again.
TEST_F(MeterEditorsEndToEnd, ANameTheMeterRefusedReachesItWhenSavedAgain) {
  Profile& profile = openProfile();
  typeFirstName(profile, "Ingrid");
  meter_->control("dfault fail:ptname:10");
  {
    SaveWatcher watcher;
    pressSave();
    ASSERT_TRUE(waitFor([&] { return !watcher.failureMessages.empty(); })) << server_.log();
    ASSERT_TRUE(waitFor([&] { return !watcher.windowsUp(); }));
  }
  meter_->control("dfault fail:ptname:0");
  EXPECT_EQ(meterModel().firstName, "Maria");
  // The meter link reads the meter again after the failure; then the same name is saved again.
  ASSERT_TRUE(waitFor([] { return !state().malClient()->readPending(); })) << linkState();
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(profile.nameModule().firstNameTextfield().stringValue(), "Ingrid");
  EXPECT_EQ(GlobalVariableClass::convertCharToString(stDeviceObject::sharedDevObj().sz_FirstName_$ptname), "Maria")
      << "only the editor holds the refused name: the data other screens show are the meter's";
  saveAndWaitForConnected();
  EXPECT_EQ(meterModel().firstName, "Ingrid") << "the second save reached the meter";
}

TEST_F(MeterEditorsEndToEnd, LeavingAnUnsavedProfileAsksAndEachAnswerDoesItsPart) {
  // Cancel keeps the user and the edits; Don't save leaves and drops them; Save leaves after
  // the meter took them. Each time the user goes for the meter settings entry.
  Profile* profile = &openProfile();
  typeFirstName(*profile, "Ingrid");
  EXPECT_EQ(leaveAnswering(*profile, 1, text(1272)), (std::vector<std::string>{text(1082), text(1348)}));
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel");
  ASSERT_EQ(AppHarness::currentPiece<Profile>(), profile);
  EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Ingrid") << "the edits stay";
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(meterModel().firstName, "Maria");

  EXPECT_EQ(leaveAnswering(*profile, 2, text(1272)).size(), 2u);
  EXPECT_EQ(AppHarness::screenModelName(), "SettingsScreenModel");
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(meterModel().firstName, "Maria") << "nothing was written";

  profile = &openProfile();
  EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Maria") << "the dropped edits are gone";
  typeFirstName(*profile, "Ingrid");
  {
    SaveWatcher watcher;
    EXPECT_EQ(leaveAnswering(*profile, 0, text(1272)).size(), 2u);
    EXPECT_TRUE(watcher.saw(kStatusSaving));
    EXPECT_TRUE(watcher.failureMessages.empty());
  }
  EXPECT_EQ(AppHarness::screenModelName(), "SettingsScreenModel");
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(meterModel().firstName, "Ingrid");
}

TEST_F(MeterEditorsEndToEnd, InsulinLoggingSwitchReachesTheMeter) {
  // The simulated meter logs both kinds of insulin.
  ASSERT_EQ(meterModel().insulinLogging, (std::array<int, 2>{1, 1}));
  navigate(text(1157));  // the logbook entry opens its insulin settings
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<InsulinSettingView>() != nullptr; }));
  InsulinSettingView* view = AppHarness::currentPiece<InsulinSettingView>();
  EXPECT_EQ(AppHarness::screenModelName(), "InsulinSettingScreenModel");
  EXPECT_EQ(view->toggleStatus(), 1);
  EXPECT_EQ(view->insulinLong().state(), 1);
  EXPECT_TRUE(vantrel_test::isSwitchNamed(view->onOffButton(), "Insulin logging", true));

  // Logging off: the kinds are dimmed and keep their choice, which is saved unchanged.
  AppHarness::click(view->onOffButton());
  EXPECT_EQ(view->toggleStatus(), 0);
  EXPECT_TRUE(vantrel_test::isSwitchNamed(view->onOffButton(), "Insulin logging", false));
  EXPECT_FALSE(view->insulinLong().isEnabled()) << "the kinds wait for logging to be on";
  EXPECT_TRUE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-off");
  saveAndWaitForConnected();
  EXPECT_EQ(meterModel().insulinLogging, (std::array<int, 2>{0, 1}));

  // On again, long-acting insulin no longer logged; rapid-acting insulin cannot be cleared.
  AppHarness::click(view->onOffButton());
  ASSERT_TRUE(view->insulinLong().isEnabled());
  AppHarness::click(view->insulinLong());
  AppHarness::click(view->insulinRapid());
  EXPECT_EQ(view->insulinRapid().state(), 1) << "rapid-acting insulin stays chosen";
  AppHarness::writePNG(app_.mainWindow(), "2-on-rapid-only");
  saveAndWaitForConnected();
  EXPECT_EQ(meterModel().insulinLogging, (std::array<int, 2>{1, 0}));
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  EXPECT_EQ(priv.nNumberOfCommands, 1);
  EXPECT_EQ(priv.nCommandNumberToBeSent[0], 65);
}

}  // namespace
