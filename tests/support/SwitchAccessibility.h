#pragma once
// What a screen reader makes of an on/off switch of the editors: a toggle button named by what it
// switches, whose state (checked or not) tells whether it is on; its name is never its state.
#include <gtest/gtest.h>

#include <string>

#include "AccessibleName.h"
#include "Button.h"

namespace vantrel_test {

inline ::testing::AssertionResult isSwitchNamed(kit::Button& button, const std::string& name, bool on) {
  const std::string told = kit::AccessibleName::of(button);
  if (button.accessibilityRole() != kit::AccessibilityRole::ToggleButton) {
    return ::testing::AssertionFailure() << "\"" << told << "\" is not a toggle button";
  }
  if (told != name) return ::testing::AssertionFailure() << "the switch is called \"" << told << "\", not \"" << name << "\"";
  if ((button.state() == 1) != on) return ::testing::AssertionFailure() << "\"" << told << "\" is " << (on ? "off" : "on");
  return ::testing::AssertionSuccess();
}

}  // namespace vantrel_test
