// The meter mode's navigation from the keyboard alone, against a real devhubd and a simulated
// meter: Tab reaches the navigation list, the arrows move its ring to each item (Meter Settings,
// Logbook, Reminders, Personalization, Backup and Restore), Return goes to the ringed item's
// screen, and there the keyboard is still in the list, on that item. Each of those screens and
// their editors is walked too: Tab reaches every control a mouse can use there, and on Meter
// Settings a value changed with Space is taken back by Cancel Changes and written to the meter
// by Save to Meter, both pressed with Return. The set-up wizard of a meter never set up and the
// clock screen of a meter whose clock is behind are used from the keyboard alone too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "DosaltoScenario.h"
#include "EventInjector.h"
#include "KeyboardReach.h"
#include "MeterOutOfSyncView.h"
#include "MyStatusBar.h"
#include "RadioMatrix.h"
#include "Settings.h"
#include "MeterEditorRig.h"
#include "NavigationPanel.h"
#include "NotesComponent.h"
#include "ScreenContext.h"
#include "ReportHomeView.h"
#include "WallClock.h"

using vantrel::testing::AppHarness;
using vantrel::testing::KeyboardReach;

namespace {

class MeterNavigationKeyboard : public vantrel_test::MeterEditorRig {
 protected:
  kit::Window& window() { return app_.mainWindow(); }
  NavigationPanel* panelWithKeyboard() { return dynamic_cast<NavigationPanel*>(window().firstResponder()); }
  void press(kit::Key key) { ASSERT_TRUE(AppHarness::pressKey(window(), key)); }

  static std::vector<std::string> itemNames(const NavigationPanel& panel) {
    std::vector<std::string> names;
    for (const auto& item : panel.accessibilityElements()) names.push_back(item.name);
    return names;
  }
  // Tab until `view` has the keyboard; false when a round does not reach it.
  bool tabTo(const kit::View* view) {
    for (int i = 0; i < 200 && window().firstResponder() != view; ++i) press(kit::Key::Tab);
    return window().firstResponder() == view;
  }
  // From the keyboard: Tab to the navigation, the arrows to the item `name`, Return; waits for
  // its screen with the keyboard still in the list.
  void goTo(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(pressOn(name));
    ASSERT_TRUE(waitFor([&] {
      NavigationPanel* there = panelWithKeyboard();
      return there != nullptr && itemWhere(*there, &kit::AccessibilityElement::selected) == name;
    })) << "Return on " << name << " left " << AppHarness::screenModelName();
  }
  MyStatusBar& statusBar() { return *AppHarness::currentPiece<MyStatusBar>(); }
  // From the keyboard: Tab to the navigation, the arrows to the item `name`, Return (the screen
  // may be left or ask first).
  void pressOn(const std::string& name) {
    for (int i = 0; i < 200 && panelWithKeyboard() == nullptr; ++i) press(kit::Key::Tab);
    NavigationPanel* panel = panelWithKeyboard();
    ASSERT_NE(panel, nullptr) << "Tab never reaches the navigation (" << AppHarness::screenModelName() << ")";
    press(kit::Key::Home);
    for (size_t step = 0; step < 40 && itemWhere(*panel, &kit::AccessibilityElement::focused) != name; ++step) press(kit::Key::Down);
    ASSERT_EQ(itemWhere(*panel, &kit::AccessibilityElement::focused), name) << "the arrows never reach " << name;
    press(kit::Key::Return);
  }
  static bool isSelected(const NavigationPanel& panel, const std::string& name) {
    for (const auto& item : panel.accessibilityElements()) {
      if (item.name == name) return item.selected;
    }
    return false;
  }

  // The name of the item the ring (focused) or the screen (selected) is on.
  static std::string itemWhere(const NavigationPanel& panel, bool kit::AccessibilityElement::*flag) {
    for (const auto& item : panel.accessibilityElements()) {
      if (item.*flag) return item.name;
    }
    return "(none)";
  }
};

TEST_F(MeterNavigationKeyboard, TheArrowsAndReturnReachEveryItemOfTheMeterNavigation) {
  for (int i = 0; i < 200 && panelWithKeyboard() == nullptr; ++i) press(kit::Key::Tab);
  NavigationPanel* panel = panelWithKeyboard();
  ASSERT_NE(panel, nullptr) << "Tab never reaches the navigation in meter mode (" << AppHarness::screenModelName() << ")";
  const std::vector<std::string> names = itemNames(*panel);
  for (const char* wanted : {"Meter Settings", "Logbook", "Reminders", "Personalization", "Backup and Restore"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted << " is not in " << ::testing::PrintToString(names);
  }
  for (const std::string& name : names) {
    panel = panelWithKeyboard();
    ASSERT_NE(panel, nullptr) << "the keyboard left the navigation before " << name;
    // Home, then Down until the ring is on the item (the list may have grown by a sub-list).
    press(kit::Key::Home);
    for (size_t step = 0; step < 40 && itemWhere(*panel, &kit::AccessibilityElement::focused) != name; ++step) press(kit::Key::Down);
    ASSERT_EQ(itemWhere(*panel, &kit::AccessibilityElement::focused), name) << "the arrows never reach " << name;
    press(kit::Key::Return);
    EXPECT_TRUE(waitFor([&] {
      NavigationPanel* there = panelWithKeyboard();
      return there != nullptr && itemWhere(*there, &kit::AccessibilityElement::selected) == name &&
             itemWhere(*there, &kit::AccessibilityElement::focused) == name;
    })) << "Return on " << name << " left " << AppHarness::screenModelName();
  }
  AppHarness::writePNG(window(), "meter-navigation-from-the-keyboard");
}

// Return on a sub-entry goes to its screen with the keyboard on that sub-entry, not on the
// entry above it; and with a change unsaved, Return on another sub-entry answered Cancel
// (Escape) keeps the screen, the change and the keyboard on the sub-entry pressed.
TEST_F(MeterNavigationKeyboard, ReturnOnASubEntryLeavesTheKeyboardOnThatSubEntry) {
  struct Case {
    const char* parent;  // the entry whose sub-list holds it
    const char* entry;
  };
  const Case cases[] = {{"Logbook", "Notes"},
                        {"Logbook", "Insulin"},
                        {"Personalization", "Weekly Pattern"},
                        {"Personalization", "Dose Increment"},
                        {"Personalization", "Themes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + " / " + c.entry);
    ASSERT_NO_FATAL_FAILURE(goTo(c.parent));
    ASSERT_NO_FATAL_FAILURE(pressOn(c.entry));
    ASSERT_TRUE(waitFor([&] {
      NavigationPanel* there = panelWithKeyboard();
      return there != nullptr && isSelected(*there, c.entry);
    })) << "Return on " << c.entry << " left " << AppHarness::screenModelName();
    EXPECT_EQ(itemWhere(*panelWithKeyboard(), &kit::AccessibilityElement::focused), c.entry);
    AppHarness::writePNG(window(), std::string("return-on-") + c.entry);
  }

  // Notes with a note changed: Return on Insulin asks, Escape (Cancel) keeps Notes, the change
  // and the keyboard on Insulin.
  ASSERT_NO_FATAL_FAILURE(goTo("Logbook"));
  ASSERT_NO_FATAL_FAILURE(pressOn("Notes"));
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<NotesComponent>() != nullptr; })) << AppHarness::screenModelName();
  NotesComponent& notes = *AppHarness::currentPiece<NotesComponent>();
  AppHarness::click(*notes.rows()[1].edit);
  AppHarness::typeText(window(), "X");
  AppHarness::click(*notes.rows()[1].edit);
  ASSERT_TRUE(screen::state().dirty) << "the note was not changed";
  bool asked = false;
  KeyboardReach::inModal([&](kit::Window& question) {
    asked = true;
    kit::EventInjector::pressKey(question, kit::Key::Escape);
  });
  ASSERT_NO_FATAL_FAILURE(pressOn("Insulin"));
  EXPECT_TRUE(asked) << "Return on Insulin with a change asked nothing";
  EXPECT_EQ(AppHarness::currentPiece<NotesComponent>(), &notes) << "Escape left Notes for " << AppHarness::screenModelName();
  EXPECT_TRUE(screen::state().dirty);
  NavigationPanel* panel = panelWithKeyboard();
  ASSERT_NE(panel, nullptr) << "the keyboard left the navigation for \"" << KeyboardReach::nameOf(window().firstResponder()) << "\"";
  EXPECT_EQ(itemWhere(*panel, &kit::AccessibilityElement::focused), "Insulin");
  EXPECT_TRUE(isSelected(*panel, "Notes"));
  AppHarness::writePNG(window(), "escape-on-the-question-of-notes");
}

TEST_F(MeterNavigationKeyboard, EveryMeterScreenIsWalkedAndMeterSettingsAreChangedCancelledAndSavedFromTheKeyboard) {
  for (const char* name : {"Meter Settings", "Logbook", "Reminders", "Personalization", "Backup and Restore"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(goTo(name));
    EXPECT_EQ(KeyboardReach::unreached(window()), std::vector<std::string>{}) << "on " << AppHarness::screenModelName();
    AppHarness::writePNG(window(), std::string("walked-") + name);
  }
  // Meter Settings: the button sound turned off with Space, Cancel Changes (Return) turns it on again.
  ASSERT_NO_FATAL_FAILURE(goTo("Meter Settings"));
  Settings* settings = AppHarness::currentPiece<Settings>();
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->onOffMatrixforButtonSound()->selectedIndex(), 0) << "the meter's button sound is on";
  ASSERT_TRUE(tabTo(settings->onOffMatrixforButtonSound()->cellAtIndex(1)));
  AppHarness::typeText(window(), " ");
  EXPECT_EQ(settings->onOffMatrixforButtonSound()->selectedIndex(), 1) << "Space did not turn the sound off";
  ASSERT_TRUE(tabTo(&statusBar().cancelChanges_button()));
  press(kit::Key::Return);
  ASSERT_TRUE(waitFor([] {
    Settings* shown = AppHarness::currentPiece<Settings>();
    return shown != nullptr && shown->onOffMatrixforButtonSound()->selectedIndex() == 0;
  })) << "Cancel Changes left the sound off";
  // Turned off again and saved with Return on Save to Meter: the meter has it.
  settings = AppHarness::currentPiece<Settings>();
  ASSERT_TRUE(tabTo(settings->onOffMatrixforButtonSound()->cellAtIndex(1)));
  AppHarness::typeText(window(), " ");
  ASSERT_TRUE(tabTo(&statusBar().saveToMeter_button()));
  vantrel_test::SaveWatcher watcher;
  press(kit::Key::Return);
  ASSERT_TRUE(waitFor([&] { return statusBar().status() == kStatusConnectedWithChecks && watcher.saw(kStatusSavingComplete); }))
      << "statuses seen: " << ::testing::PrintToString(watcher.statuses) << ", " << linkState();
  EXPECT_EQ(meterModel().buttonSound, 0);
  EXPECT_EQ(meterModel().notificationSound, 1) << "the reminder sound was left as it was";
  AppHarness::writePNG(window(), "meter-settings-saved-from-the-keyboard");
}

// A meter never set up: meter mode shows the set-up wizard.
class SetUpWizardKeyboard : public MeterNavigationKeyboard {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    DosaltoMeterModel model;
    return vantrel_test::presentDosaltoMeter(model, wallClockNow(), 0, error) && vantrel_test::writeDosaltoScenario(path, model);
  }
};

// On the welcome page and each step Tab reaches every control and Return on Set Up Meter or Next
// goes on; Escape on the question Exit Setup asks keeps the step and gives the keyboard back to
// Exit Setup; Return on Save sets the meter up and leads to the reports home, walked too.
TEST_F(SetUpWizardKeyboard, EveryPageOfTheWizardIsUsedFromTheKeyboardAlone) {
  struct Page {
    const char* model;
    const char* onward;  // the button to the next page
  };
  const Page pages[] = {{"MeterGuidedWelcomeScreenModel", "Set Up Meter"},
                        {"EnterYourNameScreenModel", "Next"},
                        {"TimeDateLanguageScreenModel", "Next"},
                        {"ReadyToSaveScreenModel", nullptr}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.model);
    ASSERT_TRUE(waitFor([&] { return AppHarness::screenModelName() == page.model; })) << AppHarness::screenModelName();
    EXPECT_EQ(KeyboardReach::unreached(window()), std::vector<std::string>{});
    AppHarness::writePNG(window(), std::string("wizard-") + page.model);
    if (page.onward == nullptr) break;
    ASSERT_TRUE(KeyboardReach::tabTo(window(), page.onward));
    press(kit::Key::Return);
  }
  ASSERT_TRUE(KeyboardReach::tabTo(window(), "Exit Setup"));
  kit::View* exit = window().firstResponder();
  bool asked = false;
  KeyboardReach::inModal([&](kit::Window& question) {
    asked = true;
    AppHarness::writePNG(question, "wizard-exit-question");
    kit::EventInjector::pressKey(question, kit::Key::Escape);
  });
  press(kit::Key::Return);
  EXPECT_TRUE(asked) << "Exit Setup asked nothing";
  EXPECT_EQ(AppHarness::screenModelName(), "ReadyToSaveScreenModel") << "Escape left the step";
  EXPECT_EQ(window().firstResponder(), exit) << "the keyboard is on \"" << KeyboardReach::nameOf(window().firstResponder()) << "\"";
  ASSERT_TRUE(KeyboardReach::tabTo(window(), "Save"));
  vantrel_test::SaveWatcher watcher;
  press(kit::Key::Return);
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<ReportHomeView>() != nullptr; })) << linkState();
  EXPECT_EQ(watcher.failureMessages, std::vector<std::string>{});
  EXPECT_EQ(meterModel().firstStart, 1) << "the meter is not set up";
  EXPECT_EQ(KeyboardReach::unreached(window()), std::vector<std::string>{}) << "on the reports home";
  AppHarness::writePNG(window(), "wizard-saved-reports-home");
}

// A set-up meter whose clock is ten minutes behind the computer's: meter mode shows the clock screen.
class ClockScreenKeyboard : public MeterNavigationKeyboard {
 protected:
  bool writeScenario(const std::string& path, std::string& error) override {
    return vantrel_test::writeSetUpDosaltoScenarioAt(path, wallClockNow() - 600, error);
  }
};

// Tab reaches every control; Return on Sync while the meter refuses the time shows the failure
// alert, and Return on its OK gives the keyboard back to Sync; once the meter takes the time,
// Return on Sync sets it.
TEST_F(ClockScreenKeyboard, SyncIsUsedFromTheKeyboardAndItsFailureAlertGivesTheKeyboardBack) {
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MeterOutOfSyncView>() != nullptr; })) << AppHarness::screenModelName();
  EXPECT_EQ(KeyboardReach::unreached(window()), std::vector<std::string>{});
  meter_->control("dfault fail:time:10");
  ASSERT_TRUE(KeyboardReach::tabTo(window(), "Sync"));
  kit::View* sync = window().firstResponder();
  {
    vantrel_test::SaveWatcher watcher(vantrel_test::SaveWatcher::Answer::ReturnKey);
    press(kit::Key::Return);
    EXPECT_EQ(watcher.failureMessages.size(), 1u) << "no failure alert";
  }
  ASSERT_NE(AppHarness::currentPiece<MeterOutOfSyncView>(), nullptr) << AppHarness::screenModelName();
  EXPECT_EQ(window().firstResponder(), sync) << "the keyboard is on \"" << KeyboardReach::nameOf(window().firstResponder()) << "\"";
  AppHarness::writePNG(window(), "clock-after-the-failure");
  meter_->control("dfault fail:time:0");
  ASSERT_TRUE(KeyboardReach::tabTo(window(), "Sync"));
  press(kit::Key::Return);
  ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "MeterHasBeenUpdatedScreenModel"; })) << linkState();
  EXPECT_LT(std::labs(meterClockOffset()), 60) << "the meter's clock is not the computer's";
}

}  // namespace
