// The set-up wizard's steps without a meter: what the name step stores, the languages the time
// step offers and stores, its live clock and the clock's timer, and a save the meter link
// cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterClockText.h"
#include "MyStatusBar.h"
#include "NameView.h"
#include "ReadyToSave.h"
#include "SaveWatcher.h"
#include "TimeDateLanguageView.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
// The UI copy of the meter's data, one object shared by the steps and the tests. A test fills the
// fields it depends on before it opens a step, and reads back here what the step stored.
stDeviceObject& ui() { return stDeviceObject::sharedDevObj(); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

class SetupWizardStepsTest : public ::testing::Test {
 protected:
  SetupWizardStepsTest() : app_(AppHarness::Options{.virtualClock = false}) {}
  // A fatal failure here makes gtest skip the test body, so no step is opened on an application
  // that has not finished starting.
  void SetUp() override {
    app_.launch();
    ASSERT_TRUE(app_.waitUntilStartedWithoutMeter());
  }
  // The meter offers `offered` (its count as the meter tells it) and holds `language`.
  static void meterLanguages(int count, const std::vector<int>& offered, int language) {
    // Count and list are set apart from each other, so a case can give a count that does not match
    // its list, such as 12 with nine numbers.
    ui().nNumOfLangEnabled_$alllang = count;
    // Clears what an earlier case left. Zero is itself a language number (English), so the count,
    // not the value, tells how many entries are meant. `offered` has to fit the array, as the copy
    // does not check.
    std::fill(std::begin(ui().nLangSupported_$alllang), std::end(ui().nLangSupported_$alllang), 0);
    std::copy(offered.begin(), offered.end(), ui().nLangSupported_$alllang);
    ui().nLanguageID_$lang = language;
  }
  // Opens a wizard step directly by its command tag (1 name, 2 time, 3 ready to save) and looks it
  // up on the screen; null when it is not there. The shared pointer keeps the step alive after it
  // leaves the screen, so a test can still question it.
  template <class Step>
  static std::shared_ptr<Step> showStep(int tag) {
    Controller::sharedController().execute(1, tag);
    for (const auto& piece : AppHarness::currentScreen())
      if (auto step = std::dynamic_pointer_cast<Step>(piece)) return step;
    return nullptr;
  }
  void typeInto(CustomTextField& field, const std::string& typed) {
    AppHarness::click(field);
    // Ctrl+A selects the old text so that typing replaces it. With an empty `typed` nothing
    // replaces the selection, and the caller has to delete it.
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), typed);
  }

  AppHarness app_;
};

TEST_F(SetupWizardStepsTest, TimeStepOffersTheMetersLanguagesAndStoresOnlyMeterLanguages) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> offered;
    // The language number held before the step opens; `storedAfter` is the one held once the step
    // has been left.
    int stored;
    std::vector<std::string> items;
    std::string selected;
    bool nextWorks;
    int storedAfter;
  };
  // Stored numbers of 10, 11 and -1 fall back to the first one offered: with {2, 4, 0} that is 2,
  // French. A plausible number that is not offered, 0 against {1, 3}, leaves the selection empty,
  // yet Next still stores 1.
  const Case cases[] = {
      {"the meter's language among six", 6, {0, 1, 2, 3, 4, 5}, 4,
       {"English", "English (UK)", "French", "French (Canada)", "German", "Dutch"}, "German", true, 4},
      {"no language offered", 0, {}, 0, {}, "", false, 0},
      {"more than nine offered", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 2,
       {"English", "English (UK)", "French", "French (Canada)", "German", "Dutch", "Italian", "Spanish", "Spanish (Mexico)"},
       "French", false, 2},
      {"a stored number above ten", 3, {2, 4, 0}, 11, {"French", "German", "English"}, "French", true, 2},
      {"a stored ten", 3, {2, 4, 0}, 10, {"French", "German", "English"}, "French", true, 2},
      {"a negative stored number", 3, {2, 4, 0}, -1, {"French", "German", "English"}, "French", true, 2},
      {"an offered number without a name", 2, {4, 12}, 4, {"German"}, "German", true, 4},
      {"a language the meter does not offer", 2, {1, 3}, 0, {"English (UK)", "French (Canada)"}, "", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meterLanguages(c.count, c.offered, c.stored);
    auto step = showStep<TimeDateLanguageView>(2);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->myLanguageComboBox().items(), c.items);
    EXPECT_EQ(step->myLanguageComboBox().selectedTitle(), c.selected);
    EXPECT_EQ(step->nextButton().isEnabled(), c.nextWorks);
    for (const std::string& shown : AppHarness::labelTexts(app_.mainWindow().contentView()))
      EXPECT_EQ(shown.find("ID:"), std::string::npos) << shown;
    // Next is clicked even when disabled, to show that it has no effect. Previous then leaves the
    // step, so the two checks below hold for both ways out.
    AppHarness::click(step->nextButton());
    if (!c.nextWorks) {
      EXPECT_EQ(AppHarness::currentPiece<TimeDateLanguageView>(), step.get()) << "Next does nothing";
      AppHarness::click(step->previousButton());
    }
    EXPECT_EQ(AppHarness::currentPiece<TimeDateLanguageView>(), nullptr);
    EXPECT_EQ(ui().nLanguageID_$lang, c.storedAfter);
  }
}

TEST_F(SetupWizardStepsTest, TimeStepTakesTheComputersClockOnceAndItsTimerStopsWithTheStep) {
  meterLanguages(1, {0}, 0);
  // The stored value and the cell index run opposite ways: 1 is the 12-hour clock in cell 0, 0 the
  // 24-hour clock in cell 1.
  ui().nClockType_$clktyp = 1;
  auto step = showStep<TimeDateLanguageView>(2);
  ASSERT_NE(step, nullptr);
  const time_t now = wallClockNow();
  struct tm local {};
  localtime_r(&now, &local);
  EXPECT_EQ(ui().nHour_$time, local.tm_hour);
  EXPECT_EQ(ui().nMinutes_$time, local.tm_min);
  // tm_mon counts from 0 and tm_year from 1900, while the meter takes months from 1 and a
  // two-digit year: a tm_year of 113 is 2013 and is stored as 13.
  EXPECT_EQ(ui().nMonth_$date, local.tm_mon + 1);
  EXPECT_EQ(ui().nDate_$date, local.tm_mday);
  EXPECT_EQ(ui().nYear_$date, (local.tm_year + 1900) % 100);
  EXPECT_EQ(step->timeDateTextField().stringValue(), MeterClockText::wizardClock(now, true));
  EXPECT_EQ(step->myMatrix().selectedIndex(), 0) << "12-hour clock";

  // The 24-hour clock shows at once; the UI copy takes it only when the step is left.
  AppHarness::click(*step->myMatrix().cellAtIndex(1));
  EXPECT_EQ(step->timeDateTextField().stringValue(), MeterClockText::wizardClock(now, false));
  EXPECT_EQ(ui().nClockType_$clktyp, 1);
  EXPECT_TRUE(step->clockRunning());

  // A screen change by the shell (here the meter going away) stops the clock's timer.
  Controller::sharedController().execute(1, 15);
  EXPECT_FALSE(step->clockRunning());
  AppHarness::writePNG(app_.mainWindow(), "after-leaving");
}

TEST_F(SetupWizardStepsTest, NameStepStoresTheTextsAsTheMeterTakesThemAndGetsThemBack) {
  meterLanguages(2, {5, 0}, 10);
  auto name = showStep<NameView>(1);
  ASSERT_NE(name, nullptr);
  const std::string thirty(30, 'x');
  typeInto(name->nameModule().firstNameTextfield(), thirty);
  typeInto(name->nameModule().middleNameTextfield(), "");
  // Typing nothing left the old initial selected; Backspace removes it.
  kit::EventInjector::pressKey(app_.mainWindow(), kit::Key::Backspace);
  typeInto(name->nameModule().lastNameTextfield(), "Åberg");
  typeInto(name->nameModule().patientIDTextfield(), "ID 1234567890123");
  AppHarness::writePNG(app_.mainWindow(), "typed");
  AppHarness::click(name->nextButton());
  auto time = AppHarness::currentPiece<TimeDateLanguageView>();
  ASSERT_NE(time, nullptr);

  EXPECT_EQ(std::string(ui().sz_FirstName_$ptname), thirty);
  EXPECT_EQ(ui().sz_FirstName_$ptname[30], '\0');
  // Compares the whole array, not just the text up to the first zero, so a leftover byte further
  // on would show.
  EXPECT_EQ(std::string(ui().sz_MiddleName_$ptname, sizeof ui().sz_MiddleName_$ptname),
            std::string(sizeof ui().sz_MiddleName_$ptname, '\0'))
      << "an empty middle initial is zero bytes";
  // The field's UTF-8 "Å" is two bytes, but one, C5, in the meter's copy. The literal is split
  // because the "be" of "berg" would otherwise be read as more hex digits.
  EXPECT_EQ(std::string(ui().sz_SecondName_$ptname), "\xC5" "berg") << "Windows-1252";
  EXPECT_EQ(std::string(ui().sz_PatientID_$ptid), "ID 1234567890123");
  // Checked while the time step is still open, so the replacement does not wait for that step's
  // Next.
  EXPECT_EQ(ui().nLanguageID_$lang, 5) << "a language number of ten becomes the meter's first";

  // Back from the time step: the texts are there again.
  AppHarness::click(time->previousButton());
  auto again = AppHarness::currentPiece<NameView>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->nameModule().firstNameTextfield().stringValue(), thirty);
  EXPECT_EQ(again->nameModule().lastNameTextfield().stringValue(), "Åberg");
  EXPECT_EQ(again->nameModule().patientIDTextfield().stringValue(), "ID 1234567890123");
}

TEST_F(SetupWizardStepsTest, SaveWithoutAMeterLinkShowsTheAlertAndKeepsTheWizard) {
  meterLanguages(1, {0}, 0);
  ui().nFrstStrtUpSeq_$frststrt = 0;
  auto ready = showStep<ReadyToSave>(3);
  ASSERT_NE(ready, nullptr);
  // Opening the last step directly skips the entries that would make the data unsaved, so the flag
  // is raised by hand; the failed save has to leave it raised.
  state().dirty = true;
  {
    vantrel_test::SaveWatcher watcher;
    AppHarness::click(ready->saveButton());
    EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{text(1512)});
  }
  // The same object, not merely another page of that type: the wizard was not rebuilt.
  EXPECT_EQ(AppHarness::currentPiece<ReadyToSave>(), ready.get());
  EXPECT_EQ(ui().nFrstStrtUpSeq_$frststrt, 0) << "the meter does not count as set up";
  EXPECT_TRUE(state().dirty);
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusConnectedWithChecks);
  EXPECT_EQ(state().iApplicationMode(), 0);
}

}  // namespace
