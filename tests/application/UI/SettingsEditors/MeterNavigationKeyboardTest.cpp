// The meter mode's navigation from the keyboard alone, against a real devhubd and a simulated
// meter: Tab reaches the navigation list, the arrows move its ring to each item (Meter Settings,
// Logbook, Reminders, Personalization, Backup and Restore), Return goes to the ringed item's
// screen, and there the keyboard is still in the list, on that item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "EventInjector.h"
#include "MeterEditorRig.h"
#include "NavigationPanel.h"

using vantrel::testing::AppHarness;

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

}  // namespace
