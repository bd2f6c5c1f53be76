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
#include "GlobalVariableClass.h"
#include "InsulinSettingView.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "Profile.h"
#include "SaveProgressWindows.h"
#include "Timer.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

namespace {

constexpr int kWaitMs = 60000;

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

// Watches a save as a person would, a look every 20 ms also while the save's windows are up:
// the statuses shown, the progress window's header texts, and the failure alert (answered).
class SaveWatcher {
 public:
  SaveWatcher() {
    WriteBackEditor::setWindowsFactory([this](const WriteBackPolicy&) {
      windows_ = std::make_shared<SaveProgressWindows>(kit::Rect(0, 0, 650, 190));
      return windows_;
    });
    timer_ = kit::Timer::scheduled(0.02, true, [this](kit::Timer&) { look(); }, kit::CommonRunLoopModes);
  }
  ~SaveWatcher() {
    timer_->invalidate();
    WriteBackEditor::setWindowsFactory(nullptr);
  }
  void look() {
    if (MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>(); bar != nullptr && (statuses.empty() || statuses.back() != bar->status()))
      statuses.push_back(bar->status());
    if (!windows_) return;
    if (ProgressBar* progress = windows_->progressBar(); progress != nullptr && progress->isRunning()) {
      const std::string header = progress->objHeaderLabel().stringValue();
      if (headers.empty() || headers.back() != header) {
        headers.push_back(header);
        AppHarness::writePNG(progress->progressWindow(), "progress-" + std::to_string(headers.size()));
      }
    }
    if (AlertBox* alert = windows_->failureAlert(); alert != nullptr && alert->isOpen()) {
      failureMessages.push_back(alert->alertMessageLabel()->stringValue());
      AppHarness::writePNG(*alert->alertWindow(), "failure-alert");
      AppHarness::click(*alert->firstButton());
    }
  }
  bool saw(int status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }
  bool windowsUp() const { return windows_ && (windows_->progressOpen() || (windows_->failureAlert() && windows_->failureAlert()->isOpen())); }

  std::vector<int> statuses;
  std::vector<std::string> headers;
  std::vector<std::string> failureMessages;

 private:
  std::shared_ptr<SaveProgressWindows> windows_;
  std::shared_ptr<kit::Timer> timer_;
};

class MeterEditorsEndToEnd : public ::testing::Test {
 protected:
  MeterEditorsEndToEnd() : app_(AppHarness::Options{.virtualClock = false}) {}

  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    app_.useDeviceServer(server_.root(), server_.port());
    scenario_ = server_.root() + "/scenario.json";
    std::string error;
    ASSERT_TRUE(vantrel_test::writeSetUpDosaltoScenario(scenario_, error)) << error;
    app_.launch();
    ASSERT_TRUE(AppHarness::waitUntil([&] { return app_.splashWindow() == nullptr; }, kWaitMs));
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(bus_, "meter1", scenario_)) << meter_->output();
    ASSERT_TRUE(waitFor([&] { return app_.delegate().meterWatch().connectionsHandled() > 0 && !readingWindowUp(); }))
        << server_.log();
    ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  }

  void TearDown() override {
    if (meter_) meter_->quit();
    if (OQMALClient* link = state().malClient()) link->stopMAL();
    EXPECT_EQ(0, server_.stop()) << server_.log();
    unsetenv("VANTREL_USB_BUS");
  }

  bool readingWindowUp() {
    ProgressBar* bar = app_.delegate().meterWatch().firmwareProgressBar();
    return bar != nullptr && bar->isRunning();
  }
  std::string linkState() {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    const stDeviceObject& p = *state().readMeterData();
    return "plugged " + std::to_string(p.m_bDevicePlugged) + " connected " + std::to_string(p.m_nIsDeviceConnected) +
           " flag " + std::to_string(p.m_eFlag) + " slot0 " + std::to_string(p.nErrorValuesAgainstEachCommand[0]) +
           " commandFlag " + std::to_string(app_.delegate().meterWatch().commandFlag()) + " screen " +
           AppHarness::screenModelName();
  }
  static bool waitFor(const std::function<bool()>& done) { return AppHarness::waitUntil(done, kWaitMs); }
  DosaltoMeterModel meterModel() {
    DosaltoMeterModel model;
    std::string error;
    EXPECT_TRUE(meter_->model(model, error)) << error;
    return model;
  }
  // Clicks the navigation panel's entry `label`.
  void navigate(const std::string& label) {
    kit::Label* entry = AppHarness::labelWithText(app_.mainWindow().contentView(), label);
    ASSERT_NE(entry, nullptr) << label;
    AppHarness::click(*entry);
  }
  Profile& openProfile() {
    navigate(text(1219));
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<Profile>() != nullptr; })) << AppHarness::screenModelName();
    return *AppHarness::currentPiece<Profile>();
  }
  // Types `typed` over the first name field's text.
  void typeFirstName(Profile& profile, const std::string& typed) {
    CustomTextField& field = profile.nameModule().firstNameTextfield();
    AppHarness::click(field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), typed);
  }
  void pressSave() { AppHarness::click(AppHarness::currentPiece<MyStatusBar>()->saveToMeter_button()); }
  // Saves and waits for the status bar's last word; the save showed "saving complete".
  void saveAndWaitForConnected() {
    SaveWatcher watcher;
    pressSave();
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
    EXPECT_TRUE(watcher.saw(kStatusSavingComplete));
    EXPECT_TRUE(watcher.failureMessages.empty());
    EXPECT_FALSE(state().dirty);
  }
  // Goes for the meter settings entry with unsaved changes and answers the question with
  // button `button` (0 save, 1 cancel, 2 don't save); returns the question's two texts.
  std::vector<std::string> leaveAnswering(Profile& profile, int button) {
    std::vector<std::string> asked;
    std::shared_ptr<kit::Timer> answer = kit::Timer::scheduled(
        0.05, true,
        [&](kit::Timer& t) {
          AlertBox* alert = profile.alert();
          if (alert == nullptr || !alert->isOpen()) return;
          asked = {alert->alertMessageLabel()->stringValue(), alert->customMessageLabel()->stringValue()};
          AppHarness::writePNG(*alert->alertWindow(), "unsaved-question-" + std::to_string(button));
          CustomButton* buttons[] = {alert->firstButton(), alert->secondButton(), alert->thirdButton()};
          AppHarness::click(*buttons[button]);
          t.invalidate();
        },
        kit::CommonRunLoopModes);
    navigate(text(1272));
    answer->invalidate();
    return asked;
  }

  AppHarness app_;
  DevhubdServer server_;
  std::string bus_, scenario_;
  std::unique_ptr<DosaltoSimMeter> meter_;
};

TEST_F(MeterEditorsEndToEnd, ProfileRefusesDigitsAndSavesTheNameToTheMeter) {
  Profile& profile = openProfile();
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel");
  EXPECT_EQ(profile.nameModule().firstNameTextfield().stringValue(), "Maria");
  EXPECT_FALSE(state().dirty);
  typeFirstName(profile, "Ing3rid");
  EXPECT_EQ(profile.nameModule().firstNameTextfield().stringValue(), "Ingrid") << "the digit is refused";
  EXPECT_TRUE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "1-typed");

  SaveWatcher watcher;
  pressSave();
  ASSERT_TRUE(waitFor([&] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));
  EXPECT_TRUE(watcher.saw(kStatusSaving));
  EXPECT_TRUE(watcher.saw(kStatusSavingComplete));
  EXPECT_EQ(watcher.headers, (std::vector<std::string>{text(1835), text(1251)}));
  EXPECT_TRUE(watcher.failureMessages.empty());
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel") << "the profile stays open after its save";
  AppHarness::writePNG(app_.mainWindow(), "2-saved");

  DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.firstName, "Ingrid");
  EXPECT_EQ(meter.lastName, "Lindqvist");
  EXPECT_EQ(meter.firstStart, 1);
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  EXPECT_EQ(priv.nNumberOfCommands, 3);
  EXPECT_EQ(std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + 3), (std::vector<int>{10, 12, 79}));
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
      pressSave();
      ASSERT_TRUE(waitFor([&] { return !watcher.failureMessages.empty(); })) << server_.log();
      EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
      EXPECT_FALSE(watcher.saw(kStatusSavingComplete)) << "never 'saving complete'";
      EXPECT_EQ(watcher.headers, std::vector<std::string>{text(1835)});
      ASSERT_TRUE(waitFor([&] { return !watcher.windowsUp(); }));
    }
    EXPECT_TRUE(state().dirty) << "the profile stays unsaved";
    if (c.meterStays) {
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

TEST_F(MeterEditorsEndToEnd, LeavingAnUnsavedProfileAsksAndEachAnswerDoesItsPart) {
  // Cancel keeps the user and the edits; Don't save leaves and drops them; Save leaves after
  // the meter took them. Each time the user goes for the meter settings entry.
  Profile* profile = &openProfile();
  typeFirstName(*profile, "Ingrid");
  EXPECT_EQ(leaveAnswering(*profile, 1), (std::vector<std::string>{text(1082), text(1348)}));
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel");
  ASSERT_EQ(AppHarness::currentPiece<Profile>(), profile);
  EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Ingrid") << "the edits stay";
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(meterModel().firstName, "Maria");

  EXPECT_EQ(leaveAnswering(*profile, 2).size(), 2u);
  EXPECT_EQ(AppHarness::screenModelName(), "SettingsScreenModel");
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(meterModel().firstName, "Maria") << "nothing was written";

  profile = &openProfile();
  EXPECT_EQ(profile->nameModule().firstNameTextfield().stringValue(), "Maria") << "the dropped edits are gone";
  typeFirstName(*profile, "Ingrid");
  {
    SaveWatcher watcher;
    EXPECT_EQ(leaveAnswering(*profile, 0).size(), 2u);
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

  // Logging off: the kinds are dimmed and keep their choice, which is saved unchanged.
  AppHarness::click(view->onOffButton());
  EXPECT_EQ(view->toggleStatus(), 0);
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
