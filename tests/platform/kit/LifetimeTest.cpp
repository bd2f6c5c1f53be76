// Views and windows released by their own handlers: a screen change from a view's own click, an
// alert window released by its own button, a combo box whose choice changes the screen, and a
// screen change between a button's press and its release. Under the address sanitizer a use of
// anything freed fails the test.
#include <memory>
#include <string>

#include "Button.h"
#include "ComboBox.h"
#include "EventInjector.h"
#include "KitTestSupport.h"

using namespace kit;
using kittest::KitTest;

namespace {

class LifetimeTest : public KitTest {};

bool isOpenWindow(const Window* window) {
  for (Window* w : Application::shared().windows()) {
    if (w == window) return true;
  }
  return false;
}

// A panel that tears the screen down from its own mouse-down (what a navigation panel does when
// it dispatches a screen change), then goes on using its own members.
struct SelfRemovingPanel : View {
  using View::View;
  std::string label = std::string(64, 'x');  // heap storage, freed with the panel
  std::string seen;
  std::string* report = nullptr;
  void mouseDown(const Event&) override {
    window()->contentView().removeAllSubviews();
    seen = label;
    *report = seen;
  }
};

TEST_F(LifetimeTest, ViewRemovingTheScreenInItsOwnMouseDownFinishesOnALiveObject) {
  Window window(Rect(0, 0, 200, 100), Window::Titled);
  std::string reported;
  std::weak_ptr<View> weak;
  {
    auto panel = std::make_shared<SelfRemovingPanel>(Rect(0, 0, 200, 100));
    panel->report = &reported;
    weak = panel;
    window.contentView().addSubview(panel);
  }
  window.makeKeyAndOrderFront();
  EXPECT_TRUE(EventInjector::click(window, {50, 50}));
  EXPECT_EQ(reported, std::string(64, 'x'));
  EXPECT_TRUE(window.contentView().subviews().empty());
  EXPECT_TRUE(weak.expired()) << "the panel must go once its event is over";
}

TEST_F(LifetimeTest, WindowReleasedByItsOwnButtonGoesWithoutTouchingFreedMemory) {
  auto alert = std::make_unique<Window>(Rect(0, 0, 300, 120), Window::Borderless);
  Window* raw = alert.get();
  int pressed = 0;
  auto ok = std::make_shared<Button>(Rect(200, 20, 80, 30), "OK");
  ok->setAction([&](Control&) {
    ++pressed;
    alert.reset();  // the alert is done: release it
  });
  alert->contentView().addSubview(ok);
  ok.reset();
  alert->makeKeyAndOrderFront();
  EventInjector::click(*raw, {240, 35});
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(alert, nullptr);
  EXPECT_FALSE(isOpenWindow(raw));
  EXPECT_EQ(Application::shared().keyWindow(), nullptr);
  // The button's press entered the tracking mode; its release ended it although the window went.
  EXPECT_EQ(Application::shared().currentMode(), DefaultRunLoopMode);
}

TEST_F(LifetimeTest, WindowHandedToReleaseLaterOutlivesTheEventThatEndsIt) {
  auto alert = std::make_unique<Window>(Rect(0, 0, 300, 120), Window::Borderless);
  Window* raw = alert.get();
  bool aliveAfterAction = false;
  auto ok = std::make_shared<Button>(Rect(200, 20, 80, 30), "OK");
  ok->setAction([&](Control& sender) {
    Application::releaseLater(std::move(alert));
    aliveAfterAction = sender.window() == raw && isOpenWindow(raw);
  });
  alert->contentView().addSubview(ok);
  alert->makeKeyAndOrderFront();
  EventInjector::click(*raw, {240, 35});
  EXPECT_TRUE(aliveAfterAction);
  EXPECT_TRUE(isOpenWindow(raw)) << "released only after the event";
  runPending();
  EXPECT_FALSE(isOpenWindow(raw));
}

TEST_F(LifetimeTest, ComboBoxWhoseChoiceChangesTheScreenLeavesNoDanglingList) {
  Window window(Rect(100, 100, 400, 300), Window::Titled);
  std::weak_ptr<View> weakCombo;
  std::string chosen;
  {
    auto combo = std::make_shared<ComboBox>(Rect(20, 200, 200, 26));
    combo->addItems({"one", "two", "three"});
    combo->setAction([&](Control& sender) {
      chosen = static_cast<ComboBox&>(sender).selectedTitle();
      window.contentView().removeAllSubviews();  // the screen changes
    });
    weakCombo = combo;
    window.contentView().addSubview(combo);
  }
  window.makeKeyAndOrderFront();
  auto combo = std::static_pointer_cast<ComboBox>(weakCombo.lock());
  EventInjector::click(*combo);
  Window* list = combo->popupWindow();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isVisible());
  double row = combo->rowHeight();
  combo.reset();
  EventInjector::click(*list, {10, list->contentRect().height - row * 1.5});  // the second row
  EXPECT_EQ(chosen, "two");
  EXPECT_TRUE(weakCombo.expired());
  runPending();
  EXPECT_FALSE(isOpenWindow(list)) << "the box's list window goes with the box";
  EXPECT_TRUE(window.isKeyWindow());
}

TEST_F(LifetimeTest, ScreenChangedBetweenPressAndReleaseEndsTheTrackingWithoutAction) {
  Window window(Rect(0, 0, 300, 200), Window::Titled);
  int pressed = 0;
  {
    auto button = std::make_shared<Button>(Rect(100, 80, 100, 30), "Save");
    button->setAction([&](Control&) { ++pressed; });
    window.contentView().addSubview(button);
  }
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(EventInjector::mouseDown(window, {150, 95}));
  EXPECT_EQ(Application::shared().currentMode(), EventTrackingRunLoopMode);
  window.contentView().removeAllSubviews();  // a timer changes the screen meanwhile
  EventInjector::mouseUp(window, {150, 95});
  EXPECT_EQ(pressed, 0) << "a button that left its window does not act";
  EXPECT_EQ(Application::shared().currentMode(), DefaultRunLoopMode);
}

}  // namespace
