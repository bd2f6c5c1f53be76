// The meter set-up wizard as a person uses it, against a real devhubd and a simulated meter that
// has never been set up: the welcome page after the meter's read, the name step, the time, date
// and language step, the save, and leaving the wizard early. What reached the meter is read back
// from the simulator's model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "ApplicationMenus.h"
#include "DeviceDataMutex.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "MeterEditorRig.h"
#include "MyStatusBar.h"
#include "NameView.h"
#include "ReadyToSave.h"
#include "ReportHomeView.h"
#include "ScreenOperations.h"
#include "TimeDateLanguageView.h"
#include "Timer.h"
#include "WallClock.h"
#include "WelcomeView.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using vantrel_test::SaveWatcher;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

enum Answer { kSave = 0, kCancel = 1, kDontSave = 2 };

std::vector<int> commandList() {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  return std::vector<int>(priv.nCommandNumberToBeSent, priv.nCommandNumberToBeSent + priv.nNumberOfCommands);
}

// A meter never set up: the wizard's welcome page is the screen its read opens.
class SetupWizardEndToEnd : public vantrel_test::MeterEditorRig {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    DosaltoMeterModel model;
    if (!vantrel_test::presentDosaltoMeter(model, wallClockNow() + meterClockOffset_, 0, error)) return false;
    return vantrel_test::writeDosaltoScenario(path, model);
  }
  void SetUp() override {
    MeterEditorRig::SetUp();
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<WelcomeView>() != nullptr; })) << linkState();
  }
  template <class Page>
  Page& waitForPage() {
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<Page>() != nullptr; }))
        << AppHarness::screenModelName();
    return *AppHarness::currentPiece<Page>();
  }
  // Every text on the main window has its English text.
  void expectNoMissingTexts() {
    for (const std::string& shown : AppHarness::labelTexts(app_.mainWindow().contentView()))
      EXPECT_EQ(shown.find("ID:"), std::string::npos) << shown;
  }
  void typeInto(CustomTextField& field, const std::string& typed) {
    AppHarness::click(field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), typed);
  }
  NameView& openNameStep() {
    AppHarness::click(AppHarness::currentPiece<WelcomeView>()->setUpButton());
    return waitForPage<NameView>();
  }
  void typeIngridBerg(NameView& name) {
    typeInto(name.nameModule().firstNameTextfield(), "Ingrid");
    typeInto(name.nameModule().lastNameTextfield(), "Berg");
  }
  void chooseLanguage(TimeDateLanguageView& view, const std::string& language) {
    CustomComboBox& box = view.myLanguageComboBox();
    AppHarness::click(box);
    ASSERT_TRUE(box.isPoppedUp()) << "the list opens";
    for (int i = 0; i < box.numberOfItems(); ++i)
      if (box.itemAtIndex(i) == language) box.choose(i);
    if (box.isPoppedUp()) box.dismiss();
    ASSERT_EQ(box.selectedTitle(), language);
  }
  std::vector<std::string> exitSetupAnswering(SetupWizardStep& step, Answer answer) {
    return answering(step, answer, [&] { AppHarness::click(step.exitSetupButton()); });
  }
  // Runs `save` and waits for the reports home, which opens once the meter took the wizard's
  // data; no failure shows. Answers the meter's model then.
  DosaltoMeterModel savedToReportsHome(const std::function<void()>& save) {
    SaveWatcher watcher;
    save();
    EXPECT_TRUE(waitFor([] { return AppHarness::currentPiece<ReportHomeView>() != nullptr; })) << linkState();
    EXPECT_TRUE(watcher.failureMessages.empty());
    return meterModel();
  }
  static std::string uiFirstName() {
    return GlobalVariableClass::convertCharToString(stDeviceObject::sharedDevObj().sz_FirstName_$ptname);
  }

  long meterClockOffset_ = 0;
};

// The same meter with its clock ten minutes behind the computer's.
class SetupWizardClockBehindEndToEnd : public SetupWizardEndToEnd {
 protected:
  SetupWizardClockBehindEndToEnd() { meterClockOffset_ = -600; }
};

// The same meter holding no notes and no note table: the default notes it is given cannot be
// staged, so its wizard's save is refused before anything is sent.
class SetupWizardNoNoteTableEndToEnd : public SetupWizardEndToEnd {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    DosaltoMeterModel model;
    if (!vantrel_test::presentDosaltoMeter(model, wallClockNow(), 0, error)) return false;
    model.tagOrder.clear();
    model.tagTables.clear();
    model.tagTable = 0;
    return vantrel_test::writeDosaltoScenario(path, model);
  }
};

TEST_F(SetupWizardEndToEnd, NeverSetUpMeterIsSetUpThroughTheThreeSteps) {
  WelcomeView& welcome = *AppHarness::currentPiece<WelcomeView>();
  EXPECT_EQ(AppHarness::screenModelName(), "MeterGuidedWelcomeScreenModel");
  EXPECT_EQ(welcome.headerTextField().stringValue(), text(WelcomeView::kHeaderText));
  EXPECT_EQ(welcome.subHeaderTextField().stringValue(), text(WelcomeView::kSubHeaderText));
  EXPECT_EQ(welcome.objMeterView()->shownStatus(), MeterControl::kNotSetUp);
  EXPECT_EQ(AppHarness::currentScreen().back().get(), welcome.objMeterView().get()) << "the box's clock stops with the page";
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusConnectedWithChecks);
  expectNoMissingTexts();
  AppHarness::writePNG(app_.mainWindow(), "1-welcome");

  // The name step shows the meter's names; the hide-name option is not offered.
  NameView& name = openNameStep();
  EXPECT_EQ(AppHarness::screenModelName(), "EnterYourNameScreenModel");
  EXPECT_EQ(name.nameModule().firstNameTextfield().stringValue(), "Maria");
  EXPECT_EQ(name.nameModule().lastNameTextfield().stringValue(), "Lindqvist");
  EXPECT_EQ(name.newGuidedMeter().currentStep(), 0);
  EXPECT_TRUE(name.nameModule().hideNameIdCheckBox().isHidden());
  EXPECT_TRUE(state().dirty) << "the wizard's entries count as unsaved";
  typeInto(name.nameModule().firstNameTextfield(), "Ing3rid");
  EXPECT_EQ(name.nameModule().firstNameTextfield().stringValue(), "Ingrid") << "the digit is refused";
  typeInto(name.nameModule().lastNameTextfield(), " Van der Berg ");
  EXPECT_EQ(name.nameModule().lastNameTextfield().stringValue(), " Van der Berg ") << "a name is typed with its blanks";
  expectNoMissingTexts();
  AppHarness::writePNG(app_.mainWindow(), "2-name");

  AppHarness::click(name.nextButton());
  TimeDateLanguageView& time = waitForPage<TimeDateLanguageView>();
  EXPECT_EQ(uiFirstName(), "Ingrid") << "Next keeps the names";
  EXPECT_EQ(time.newGuidedMeter().currentStep(), 1);
  EXPECT_TRUE(time.clockRunning());
  EXPECT_EQ(time.myLanguageComboBox().items(),
            (std::vector<std::string>{"English", "English (UK)", "French", "French (Canada)", "German", "Dutch"}));
  EXPECT_EQ(time.myLanguageComboBox().selectedTitle(), "English");
  AppHarness::click(*time.myMatrix().cellAtIndex(1));
  EXPECT_EQ(time.radioStatus(), 0) << "24-hour clock";
  chooseLanguage(time, "German");
  expectNoMissingTexts();
  AppHarness::writePNG(app_.mainWindow(), "3-time-date-language");

  std::shared_ptr<TimeDateLanguageView> timeKept;  // to ask its clock after it went
  for (const auto& piece : AppHarness::currentScreen())
    if (auto step = std::dynamic_pointer_cast<TimeDateLanguageView>(piece)) timeKept = step;
  AppHarness::click(time.nextButton());
  ReadyToSave& ready = waitForPage<ReadyToSave>();
  EXPECT_FALSE(timeKept->clockRunning()) << "the live clock stops with its step";
  EXPECT_EQ(ready.newGuidedMeter().currentStep(), 2);
  EXPECT_EQ(stDeviceObject::sharedDevObj().nLanguageID_$lang, 4);
  EXPECT_EQ(stDeviceObject::sharedDevObj().nClockType_$clktyp, 0);
  expectNoMissingTexts();
  AppHarness::writePNG(app_.mainWindow(), "4-ready-to-save");

  {
    SaveWatcher watcher;
    AppHarness::click(ready.saveButton());
    ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<ReportHomeView>() != nullptr; }))
        << linkState();
    EXPECT_TRUE(watcher.failureMessages.empty());
    ASSERT_FALSE(watcher.headers.empty());
    EXPECT_EQ(watcher.headers.front(), text(1835));
  }
  EXPECT_EQ(state().iApplicationMode(), 1) << "the reports side";
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt, 1);
  AppHarness::writePNG(app_.mainWindow(), "5-reports-home");

  const DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.firstName, "Ingrid");
  EXPECT_EQ(meter.lastName, "Van der Berg");
  EXPECT_EQ(meter.clockType, 0);
  EXPECT_EQ(meter.language, 4);
  EXPECT_EQ(meter.firstStart, 1);
  EXPECT_LT(std::labs(meterClockOffset()), 60) << "the meter's clock is the computer's";
  EXPECT_EQ(commandList(), (std::vector<int>{10, 12, 2, 4, 16, 14, 79}));
}

TEST_F(SetupWizardEndToEnd, MeterWithoutNotesGetsTheFourDefaultNotes) {
  NameView& name = openNameStep();
  typeIngridBerg(name);
  AppHarness::click(name.nextButton());
  TimeDateLanguageView& time = waitForPage<TimeDateLanguageView>();
  AppHarness::click(*time.myMatrix().cellAtIndex(0));
  EXPECT_EQ(time.radioStatus(), 1) << "12-hour clock";
  AppHarness::click(time.nextButton());
  ReadyToSave& ready = waitForPage<ReadyToSave>();
  {
    // As the meter link marks a meter that holds no notes.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    state().readMeterData()->m_bSetDefaultNotes = 1;
  }
  SaveWatcher watcher;
  AppHarness::click(ready.saveButton());
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<ReportHomeView>() != nullptr; }))
      << linkState();
  EXPECT_TRUE(watcher.failureMessages.empty());
  EXPECT_EQ(commandList(), (std::vector<int>{10, 12, 2, 4, 16, 14, 79, 25, 88}));

  const DosaltoMeterModel meter = meterModel();
  EXPECT_EQ(meter.clockType, 1);
  EXPECT_EQ(meter.firstName, "Ingrid");
  std::vector<std::string> notes;
  for (const DosaltoTag& tag : meter.tagTables.at(meter.tagTable).tags)
    if (tag.k == 1) notes.push_back(tag.text);
  EXPECT_EQ(notes, (std::vector<std::string>{text(1795), text(1796), text(1797), text(1798)}));
}

TEST_F(SetupWizardClockBehindEndToEnd, ExitSetupAnswersCancelDontSaveAndSave) {
  // The meter's clock is ten minutes behind: a save from the name step leaves it alone.
  NameView* name = &openNameStep();
  typeIngridBerg(*name);

  // Cancel only closes the question: the step and what was typed stay.
  EXPECT_EQ(exitSetupAnswering(*name, kCancel), (std::vector<std::string>{text(1082), text(1348)}));
  ASSERT_EQ(AppHarness::currentPiece<NameView>(), name);
  EXPECT_EQ(name->nameModule().firstNameTextfield().stringValue(), "Ingrid");
  EXPECT_TRUE(state().dirty);

  // Don't save drops everything and goes back to the welcome page.
  exitSetupAnswering(*name, kDontSave);
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<WelcomeView>() != nullptr; }));
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(uiFirstName(), "Maria") << "the UI copy holds the meter's data again";
  EXPECT_EQ(meterModel().firstName, "Maria") << "nothing was written";
  EXPECT_EQ(meterModel().firstStart, 0);

  // Save from the name step writes the names and marks the meter set up, without its clock.
  name = &openNameStep();
  EXPECT_EQ(name->nameModule().firstNameTextfield().stringValue(), "Maria") << "the dropped entries are gone";
  typeIngridBerg(*name);
  const DosaltoMeterModel meter = savedToReportsHome([&] { exitSetupAnswering(*name, kSave); });
  EXPECT_EQ(meter.firstName, "Ingrid");
  EXPECT_EQ(meter.lastName, "Berg");
  EXPECT_EQ(meter.firstStart, 1);
  EXPECT_LE(meterClockOffset(), -540) << "the name step does not set the meter's clock";
}

// Escape on the question Exit Setup asks is its Cancel in every language (the suite runs once
// more for a table of each region): the step stays with the name typed, which the question's
// Save asked again then takes to the meter.
TEST_F(SetupWizardEndToEnd, EscapeOnTheExitQuestionKeepsTheStepWithWhatWasTyped) {
  if (const char* table = std::getenv("VANTREL_TEST_TABLE")) {
    ASSERT_EQ(text(1000), table) << "the run's string table";
  }
  NameView* name = &openNameStep();
  typeIngridBerg(*name);

  const std::vector<std::string> asked =
      answeringWithKey(*name, kit::Key::Escape, [&] { AppHarness::click(name->exitSetupButton()); });
  EXPECT_EQ(asked, (std::vector<std::string>{text(1082), text(1348)})) << "the question was not asked";
  ASSERT_EQ(AppHarness::currentPiece<NameView>(), name) << "Escape left the step for " << AppHarness::screenModelName();
  EXPECT_EQ(name->nameModule().firstNameTextfield().stringValue(), "Ingrid");
  EXPECT_EQ(name->nameModule().lastNameTextfield().stringValue(), "Berg");
  EXPECT_TRUE(state().dirty) << "what was typed is still to be saved";
  EXPECT_EQ(meterModel().firstName, "Maria") << "nothing went to the meter yet";
  EXPECT_EQ(meterModel().firstStart, 0);
  AppHarness::writePNG(app_.mainWindow(), "escape-kept-the-step");

  const DosaltoMeterModel meter = savedToReportsHome([&] { exitSetupAnswering(*name, kSave); });
  EXPECT_EQ(meter.firstName, "Ingrid");
  EXPECT_EQ(meter.lastName, "Berg");
  EXPECT_EQ(meter.firstStart, 1);
}

TEST_F(SetupWizardEndToEnd, LeavingThroughTheMenusAsksAndCancelKeepsTheWizard) {
  NameView& name = openNameStep();
  typeIngridBerg(name);
  AppHarness::click(name.nextButton());
  TimeDateLanguageView* time = &waitForPage<TimeDateLanguageView>();

  // The report mode command asks; Cancel refuses the change.
  ApplicationMenus& menus = app_.delegate().menus();
  EXPECT_EQ(answering(*time, kCancel, [&] { EXPECT_TRUE(menus.reportMenuItem()->performAction()); }).size(), 2u);
  EXPECT_EQ(AppHarness::currentPiece<TimeDateLanguageView>(), time) << "the wizard stays";
  EXPECT_EQ(state().iApplicationMode(), 0);
  EXPECT_TRUE(time->clockRunning());

  // Don't save lets the change go on; the meter keeps its data.
  answering(*time, kDontSave, [&] { EXPECT_TRUE(menus.reportMenuItem()->performAction()); });
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<TimeDateLanguageView>() == nullptr; }));
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(uiFirstName(), "Maria");
  EXPECT_EQ(meterModel().firstStart, 0);
}

TEST_F(SetupWizardEndToEnd, QuittingWithSaveQuitsOnlyAfterTheMeterTookTheData) {
  NameView& name = openNameStep();
  typeIngridBerg(name);
  AppHarness::click(name.nextButton());
  TimeDateLanguageView& time = waitForPage<TimeDateLanguageView>();
  bool mayQuit = false;
  {
    SaveWatcher watcher;
    answering(time, kSave, [&] { mayQuit = ScreenOperations::bApplicationShouldClose(); });
    EXPECT_TRUE(watcher.failureMessages.empty());
  }
  EXPECT_TRUE(mayQuit);
  // Asked right when the quit goes on: the meter already holds the data.
  EXPECT_EQ(meterModel().firstName, "Ingrid");
  EXPECT_EQ(meterModel().firstStart, 1);
}

TEST_F(SetupWizardEndToEnd, RefusedSaveKeepsTheUserInTheWizardWithEverythingEntered) {
  NameView& name = openNameStep();
  typeIngridBerg(name);
  AppHarness::click(name.nextButton());
  TimeDateLanguageView& time = waitForPage<TimeDateLanguageView>();
  chooseLanguage(time, "French");
  AppHarness::click(time.nextButton());
  ReadyToSave* ready = &waitForPage<ReadyToSave>();

  meter_->control("dfault fail:ptname:10");
  {
    SaveWatcher watcher;
    AppHarness::click(ready->saveButton());
    EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
    ASSERT_TRUE(waitFor([&] { return !watcher.windowsUp(); }));
  }
  EXPECT_EQ(AppHarness::currentPiece<ReadyToSave>(), ready) << "the user stays on the step";
  EXPECT_EQ(state().iApplicationMode(), 0);
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt, 0) << "the meter does not count as set up";
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusConnectedWithChecks);
  EXPECT_EQ(meterModel().firstName, "Maria") << "the name did not reach the meter";
  AppHarness::writePNG(app_.mainWindow(), "after-refusal");

  // Back to the name step: nothing entered was lost.
  AppHarness::click(ready->previousButton());
  TimeDateLanguageView& timeAgain = waitForPage<TimeDateLanguageView>();
  EXPECT_EQ(timeAgain.myLanguageComboBox().selectedTitle(), "French");
  AppHarness::click(timeAgain.previousButton());
  NameView& nameAgain = waitForPage<NameView>();
  EXPECT_EQ(nameAgain.nameModule().firstNameTextfield().stringValue(), "Ingrid");
  EXPECT_EQ(nameAgain.nameModule().lastNameTextfield().stringValue(), "Berg");

  // Once the meter takes the data again, the wizard ends as it should.
  meter_->control("dfault fail:ptname:0");
  AppHarness::click(nameAgain.nextButton());
  AppHarness::click(waitForPage<TimeDateLanguageView>().nextButton());
  SaveWatcher watcher;
  AppHarness::click(waitForPage<ReadyToSave>().saveButton());
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<ReportHomeView>() != nullptr; }))
      << linkState();
  EXPECT_EQ(meterModel().firstName, "Ingrid");
  EXPECT_EQ(meterModel().language, 2);
  EXPECT_EQ(meterModel().firstStart, 1);
}

// A save refused while its parts were being staged leaves nothing behind: the next save sends
// what the user saved then, and the meter takes it.
TEST_F(SetupWizardNoNoteTableEndToEnd, ASaveRefusedWhileStagingLeavesNothingForTheNextSave) {
  NameView& name = openNameStep();
  typeIngridBerg(name);
  AppHarness::click(name.nextButton());
  AppHarness::click(waitForPage<TimeDateLanguageView>().nextButton());
  ReadyToSave* ready = &waitForPage<ReadyToSave>();
  auto markWithoutNotes = [](int mark) {
    // As the meter link marks a meter that holds no notes.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    state().readMeterData()->m_bSetDefaultNotes = mark;
  };
  markWithoutNotes(1);
  {
    SaveWatcher watcher;
    AppHarness::click(ready->saveButton());
    EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
    ASSERT_TRUE(waitFor([&] { return !watcher.windowsUp(); }));
  }
  EXPECT_EQ(AppHarness::currentPiece<ReadyToSave>(), ready) << "the user stays on the step";
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(meterModel().firstName, "Maria") << "nothing reached the meter";
  EXPECT_EQ(meterModel().firstStart, 0);
  ASSERT_TRUE(waitFor([] { return !state().malClient()->readPending(); })) << linkState();

  // Saved again without the notes: exactly the wizard's data goes out, and the meter takes it.
  markWithoutNotes(0);
  const DosaltoMeterModel meter = savedToReportsHome([&] { AppHarness::click(ready->saveButton()); });
  EXPECT_EQ(meter.firstName, "Ingrid");
  EXPECT_EQ(meter.lastName, "Berg");
  EXPECT_EQ(meter.firstStart, 1);
  EXPECT_TRUE(meter.tagOrder.empty()) << "no notes went out";
}

}  // namespace
