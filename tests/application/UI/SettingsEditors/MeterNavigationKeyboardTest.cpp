// The meter mode's navigation from the keyboard alone, against a real devhubd and a simulated
// meter: Tab reaches the navigation list, the arrows move its ring to each item (Meter Settings,
// Logbook, Reminders, Personalization, Backup and Restore), Return goes to the ringed item's
// screen, and there the keyboard is still in the list, on that item. Each of those screens and
// their editors is walked too: Tab reaches every control a mouse can use there, and on Meter
// Settings a value changed with Space is taken back by Cancel Changes and written to the meter
// by Save to Meter, both pressed with Return.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "EventInjector.h"
#include "KeyboardReach.h"
#include "MyStatusBar.h"
#include "RadioMatrix.h"
#include "Settings.h"
#include "MeterEditorRig.h"
#include "NavigationPanel.h"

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
    for (int i = 0; i < 200 && panelWithKeyboard() == nullptr; ++i) press(kit::Key::Tab);
    NavigationPanel* panel = panelWithKeyboard();
    ASSERT_NE(panel, nullptr) << "Tab never reaches the navigation (" << AppHarness::screenModelName() << ")";
    press(kit::Key::Home);
    for (size_t step = 0; step < 40 && itemWhere(*panel, &kit::AccessibilityElement::focused) != name; ++step) press(kit::Key::Down);
    ASSERT_EQ(itemWhere(*panel, &kit::AccessibilityElement::focused), name) << "the arrows never reach " << name;
    press(kit::Key::Return);
    ASSERT_TRUE(waitFor([&] {
      NavigationPanel* there = panelWithKeyboard();
      return there != nullptr && itemWhere(*there, &kit::AccessibilityElement::selected) == name;
    })) << "Return on " << name << " left " << AppHarness::screenModelName();
  }
  MyStatusBar& statusBar() { return *AppHarness::currentPiece<MyStatusBar>(); }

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

}  // namespace
