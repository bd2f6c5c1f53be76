/*
 * Compares what the mouse can use in a window with what the Tab key reaches. mouseControls gathers
 * the visible, usable views, tabRound records where the focus goes, and unreached names the
 * difference. The rounds press real keys through EventInjector, so they leave the focus moved.
 */
#include "KeyboardReach.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "AppHarness.h"
#include "Application.h"
#include "Button.h"
#include "ComboBox.h"
#include "ControlMap.h"
#include "EventInjector.h"
#include "Label.h"
#include "MyReportImageView.h"
#include "NavigationPanel.h"
#include "PrintController.h"
#include "ScrollView.h"
#include "TextField.h"

namespace vantrel::testing {

// The special views decide for themselves before the general test for an enabled control, which
// would turn away a view that is no kit::Control.
bool KeyboardReach::usableByMouse(kit::View& view) {
  if (auto* tile = dynamic_cast<MyReportImageView*>(&view)) return !tile->bSetDisabled();
  if (auto* panel = dynamic_cast<NavigationPanel*>(&view)) return !panel->accessibilityElements().empty();
  if (auto* scroll = dynamic_cast<kit::ScrollView*>(&view)) {
    // Only height counts: a document 500 high with 300 visible needs scrolling, while one that is
    // merely too wide does not.
    return scroll->documentView() && scroll->documentView()->frame().height > scroll->documentVisibleRect().height;
  }
  auto* control = dynamic_cast<kit::Control*>(&view);
  if (control == nullptr || !control->isEnabled()) return false;
  if (auto* field = dynamic_cast<kit::TextField*>(&view)) return field->acceptsFirstResponder();
  if (auto* label = dynamic_cast<kit::Label*>(&view)) return label->hasAction();
  return dynamic_cast<kit::Button*>(&view) != nullptr || dynamic_cast<kit::ComboBox*>(&view) != nullptr;
}

std::vector<kit::View*> KeyboardReach::mouseControls(kit::Window& window) {
  std::vector<kit::View*> found;
  AppHarness::visit(window.contentView(), [&](kit::View& v) {
    if (!v.isHiddenOrHasHiddenAncestor() && usableByMouse(v)) found.push_back(&v);
  });
  return found;
}

// The accessibility label wins over the fixed names, and the view's text is the last resort.
std::string KeyboardReach::nameOf(kit::View* view) {
  if (view == nullptr) return "(nothing)";
  if (!view->accessibilityLabel().empty()) return view->accessibilityLabel();
  if (dynamic_cast<NavigationPanel*>(view)) return "navigation";
  if (dynamic_cast<PrintController*>(view)) return "viewer";
  std::string text = kit::ControlMap::textOf(*view);
  // Text of blanks alone becomes empty, since find_first_not_of then returns npos and erase takes
  // everything.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::vector<std::string> KeyboardReach::namesOf(const std::vector<kit::View*>& views) {
  std::vector<std::string> names;
  for (kit::View* v : views) names.push_back(nameOf(v));
  return names;
}

// The round starts with the view after the present focus and ends when that first view has the
// focus again. The limit of 200 presses ends a round that never returns to it, such as one caught
// in a smaller loop further on.
std::vector<kit::View*> KeyboardReach::tabRound(kit::Window& window) {
  std::vector<kit::View*> order;
  for (int i = 0; i < 200; ++i) {
    if (!kit::EventInjector::pressKey(window, kit::Key::Tab)) break;
    if (!order.empty() && window.firstResponder() == order.front()) break;
    order.push_back(window.firstResponder());
  }
  return order;
}

std::vector<std::string> KeyboardReach::unreached(kit::Window& window) {
  const std::vector<kit::View*> round = tabRound(window);
  std::vector<std::string> missed;
  for (kit::View* control : mouseControls(window)) {
    if (std::find(round.begin(), round.end(), control) == round.end()) missed.push_back(nameOf(control));
  }
  return missed;
}

// Looks before each press, so a view that already has the focus is found without a key. Where
// several views share a name, the first one met ends the search.
bool KeyboardReach::tabTo(kit::Window& window, const std::string& name) {
  for (int i = 0; i < 200; ++i) {
    if (nameOf(window.firstResponder()) == name) return true;
    if (!kit::EventInjector::pressKey(window, kit::Key::Tab)) return false;
  }
  return false;
}

void KeyboardReach::inModal(std::function<void(kit::Window&)> steps) {
  // The popup is looked up when the block runs and not when inModal is called. steps is moved into
  // the block, which may outlive this call.
  kit::Application::performOnMainThread([steps = std::move(steps)] {
    kit::Window* popup = kit::Application::shared().modalWindow();
    if (popup == nullptr) {
      ADD_FAILURE() << "no popup runs";
      return;
    }
    steps(*popup);
    // steps has to close the popup itself. One left open counts as a failure, and Escape is
    // pressed so that it does not stay up and hold the test.
    if (popup->isVisible()) {
      ADD_FAILURE() << "the popup is still open";
      kit::EventInjector::pressKey(*popup, kit::Key::Escape);
    }
  });
}

}  // namespace vantrel::testing
