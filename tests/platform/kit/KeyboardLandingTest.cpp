// The keyboard when a press changes what the window shows: a window of page tabs, a Help button
// and a screen below them that Next swaps for another. The keyboard lands on the first control of
// the new screen that assistive tools see, in Tab order, whichever way the change came; a control
// the new screen gives the keyboard keeps it; an alert or sheet opened from the press keeps the
// keyboard while it is up; a keyboard that was nowhere stays nowhere.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccessibleName.h"
#include "Button.h"
#include "EventInjector.h"
#include "KitTestSupport.h"
#include "Label.h"
#include "TextField.h"

using namespace kit;
using kittest::KitTest;

namespace {

// A view that takes the keyboard but is nothing to assistive tools (a drawing's own focus).
class PlainFocusView : public View {
 public:
  using View::View;
  bool acceptsFirstResponder() const override { return true; }
};

// What a screen holds, top down: fields, buttons, a plain view that takes the keyboard, labels.
enum class Kind { Field, Button, Plain, Label };
struct Item {
  Kind kind;
  const char* name;
};

// The cases' steps reach the window's parts through the fixture: they are open to them.
class KeyboardLandingTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    build();
  }

  // The window afresh: tabs, Help, no screen yet, key.
  void build() {
    screen_.reset();
    tabs_.reset();
    named_.clear();
    window_ = std::make_unique<Window>(Rect(40, 40, 600, 400), Window::Titled);
    window_->setTitle("Landing");
    addTabs();
    help_ = std::make_shared<Button>(Rect(480, 362, 100, 30), "Help");
    window_->contentView().addSubview(help_);
    window_->makeKeyAndOrderFront();
  }

  // Page tabs across the top, as the window's header shows them.
  void addTabs() {
    if (tabs_) tabs_->removeFromSuperview();
    tabs_ = std::make_shared<View>(Rect(20, 360, 240, 34));
    tabs_->setAccessibilityRole(AccessibilityRole::PageTabList);
    for (const char* title : {"Meter", "Reports"}) {
      auto tab = std::make_shared<Button>(Rect(tabs_->subviews().empty() ? 0 : 120, 0, 120, 34), title, ButtonType::Toggle);
      tab->setAccessibilityRole(AccessibilityRole::PageTab);
      tabs_->addSubview(tab);
    }
    window_->contentView().addSubview(tabs_);
  }

  // A screen of `items` from its top, Back and Next at its bottom; each item is kept by its name.
  std::shared_ptr<View> screen(const std::vector<Item>& items) {
    auto root = std::make_shared<View>(Rect(0, 0, 600, 340));
    double top = 300;
    for (const Item& item : items) {
      std::shared_ptr<View> view;
      const Rect frame(40, top, 200, 26);
      switch (item.kind) {
        case Kind::Field: view = std::make_shared<TextField>(frame); break;
        case Kind::Button: view = std::make_shared<Button>(frame, item.name); break;
        case Kind::Plain: view = std::make_shared<PlainFocusView>(frame); break;
        case Kind::Label: view = std::make_shared<Label>(frame, item.name); break;
      }
      view->setAccessibilityLabel(item.name);
      root->addSubview(view);
      named_[item.name] = view;
      top -= 40;
    }
    for (const char* title : {"Back", "Next"}) {
      auto button = std::make_shared<Button>(Rect(std::string(title) == "Back" ? 380 : 490, 10, 100, 30), title);
      button->setAction([this](Control& pressed) { pressedNext(pressed); });
      root->addSubview(button);
      named_[title] = button;
    }
    return root;
  }

  // Shows `next` in place of the screen on show.
  void show(const std::shared_ptr<View>& next) {
    if (screen_) screen_->removeFromSuperview();
    screen_ = next;
    window_->contentView().addSubview(screen_);
  }

  View* named(const std::string& name) { return named_.at(name).get(); }

  // The name of what has the keyboard in the window, "(nothing)" for nothing.
  std::string keyboard() const {
    View* responder = window_->firstResponder();
    return responder ? AccessibleName::of(*responder) : "(nothing)";
  }

  void pressedNext(Control& pressed) {
    if (onNext_) onNext_(pressed);
  }

  // An alert with one button, "OK", which has the keyboard; OK or Return ends it.
  std::unique_ptr<Window> alert() {
    auto window = std::make_unique<Window>(Rect(200, 200, 240, 100), Window::Titled);
    window->setTitle("Alert");
    auto ok = std::make_shared<Button>(Rect(130, 10, 90, 30), "OK");
    ok->setKeyEquivalent(Key::Return);
    Window* shown = window.get();
    ok->setAction([shown](Control&) {
      if (shown->isSheet() && shown->parentWindow()) shown->parentWindow()->endSheet(*shown);
      shown->close();
      if (Application::shared().modalWindow() == shown) Application::shared().stopModal();
    });
    window->contentView().addSubview(ok);
    window->setInitialFirstResponder(ok.get());
    return window;
  }

  std::unique_ptr<Window> window_;
  std::shared_ptr<View> tabs_, screen_;
  std::shared_ptr<Button> help_;
  std::map<std::string, std::shared_ptr<View>> named_;
  std::function<void(Control&)> onNext_;
};

// The second screen: a plain view that takes the keyboard but is nothing to a screen reader comes
// first, then the time frame's list (a button here) and a field.
const std::vector<Item> kTimeFrame = {{Kind::Label, "Choose the time frame"}, {Kind::Plain, "decoration"},
                                      {Kind::Button, "Time frame"}, {Kind::Field, "Start date"}};

// Next pressed from the keyboard swaps the screen, in each of the ways a program changes one; the
// keyboard lands where a person would go on.
TEST_F(KeyboardLandingTest, ANextThatSwapsTheScreenLeavesTheKeyboardOnTheNewScreensFirstControl) {
  struct Case {
    const char* how;
    std::function<void(KeyboardLandingTest&)> next;  // what Next does
    const char* landing;                               // where the keyboard is once the press is over
  };
  const Case cases[] = {
      {"the screen swapped", [](KeyboardLandingTest& t) { t.show(t.screen(kTimeFrame)); }, "Time frame"},
      {"the new screen gives its field the keyboard",
       [](KeyboardLandingTest& t) {
         t.show(t.screen(kTimeFrame));
         t.window_->makeFirstResponder(t.named("Start date"));
       },
       "Start date"},
      {"the page tabs drawn again after the screen",
       [](KeyboardLandingTest& t) {
         t.show(t.screen(kTimeFrame));
         t.addTabs();
       },
       "Time frame"},
      {"Next taken into the new screen itself",
       [](KeyboardLandingTest& t) {
         auto next = t.named_.at("Next");
         next->setAccessibilityLabel("Next, the one pressed");
         auto swapped = t.screen(kTimeFrame);
         swapped->addSubview(next);
         t.show(swapped);
       },
       "Next, the one pressed"},
      {"a screen of words alone: the window's first control after the tabs",
       [](KeyboardLandingTest& t) {
         auto words = std::make_shared<View>(Rect(0, 0, 600, 340));
         words->addSubview(std::make_shared<Label>(Rect(40, 300, 300, 26), "Nothing to choose here"));
         t.show(words);
       },
       "Help"},
      {"the window's whole content replaced",
       [](KeyboardLandingTest& t) {
         auto content = std::make_shared<View>();
         content->addSubview(t.screen(kTimeFrame));
         t.window_->setContentView(content);
       },
       "Time frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    build();
    show(screen({{Kind::Field, "First name"}, {Kind::Field, "Last name"}}));
    onNext_ = [&](Control&) { c.next(*this); };
    ASSERT_TRUE(window_->makeFirstResponder(named("Next")));
    ASSERT_TRUE(EventInjector::pressKey(*window_, Key::Return));
    EXPECT_EQ(keyboard(), c.landing);
    // Tab goes on from there.
    ASSERT_TRUE(EventInjector::pressKey(*window_, Key::Tab));
    EXPECT_NE(keyboard(), "(nothing)");
  }
}

// Changes that come from elsewhere than the window's own event: a screen reader's press, a
// timer or the loop's posted work, or a window that was not key when its screen changed (another
// window, or a popup opened from the control that went, which has nothing to give the keyboard
// back to when it closes). Each lands once the code that made it is over, or once the window is
// key again.
TEST_F(KeyboardLandingTest, AScreenChangedOutsideAnEventLandsOnTheNextPassOrWhenTheWindowIsKeyAgain) {
  enum class Other { None, MadeKeyAgain, PopupClosed };
  struct Case {
    const char* how;
    Other other;
  };
  for (const Case& c : {Case{"changed by posted work", Other::None}, Case{"changed while another window was key", Other::MadeKeyAgain},
                        Case{"changed while a popup of the field that went was up", Other::PopupClosed}}) {
    SCOPED_TRACE(c.how);
    show(screen({{Kind::Field, "First name"}}));
    ASSERT_TRUE(window_->makeFirstResponder(named("First name")));
    Window other(Rect(300, 100, 200, 100), Window::Titled);
    if (c.other != Other::None) other.makeKeyAndOrderFront();
    Application::performOnMainThread([this] { show(screen(kTimeFrame)); });
    runPending();
    if (c.other != Other::None) {
      EXPECT_EQ(keyboard(), "(nothing)") << "the window took the keyboard while another was key";
      if (c.other == Other::MadeKeyAgain) window_->makeKeyWindow(); else other.close();
      runPending();
    }
    EXPECT_EQ(keyboard(), "Time frame");
    other.close();
  }
}

// An alert or a sheet opened by the press, after the screen changed, keeps the keyboard while it
// is up: the window behind takes it only once the alert is gone, on the new screen.
TEST_F(KeyboardLandingTest, AnAlertOpenedFromThePressKeepsTheKeyboardAndTheNewScreenGetsItAfter) {
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "sheet" : "modal alert");
    show(screen({{Kind::Field, "First name"}}));
    std::unique_ptr<Window> shown = alert();
    std::string whileUp;
    onNext_ = [&](Control&) {
      show(screen(kTimeFrame));
      if (sheet) {
        window_->beginSheet(*shown);
        return;
      }
      Application::performOnMainThread([&] {
        runPending();  // what the change posted runs while the alert is up
        whileUp = AccessibleName::of(*shown->firstResponder()) + " / " + keyboard();
        EventInjector::pressKey(*shown, Key::Return);
      });
      Application::shared().runModalForWindow(*shown);
    };
    ASSERT_TRUE(window_->makeFirstResponder(named("Next")));
    ASSERT_TRUE(EventInjector::pressKey(*window_, Key::Return));
    if (sheet) {
      runPending();
      ASSERT_TRUE(shown->isKeyWindow());
      whileUp = AccessibleName::of(*shown->firstResponder()) + " / " + keyboard();
      ASSERT_TRUE(EventInjector::pressKey(*shown, Key::Return));
    }
    EXPECT_EQ(whileUp, "OK / (nothing)") << "the alert's keyboard / the window's, while the alert is up";
    runPending();
    EXPECT_TRUE(window_->isKeyWindow());
    EXPECT_EQ(keyboard(), "Time frame");
  }
}

// The press alone does not move a keyboard that was nowhere: a click on Next with the mouse while
// no control had the keyboard leaves it nowhere; and a control that lost the keyboard to its own
// action (Save, disabled while it saves) does not hand it on when nothing left the screen.
TEST_F(KeyboardLandingTest, AKeyboardThatWasNowhereOrLostWithoutAChangeStaysNowhere) {
  show(screen({{Kind::Field, "First name"}}));
  onNext_ = [this](Control&) { show(screen(kTimeFrame)); };
  ASSERT_EQ(window_->firstResponder(), nullptr);
  ASSERT_TRUE(EventInjector::click(*named_.at("Next")));
  runPending();
  EXPECT_EQ(keyboard(), "(nothing)") << "a mouse click moved a keyboard that was nowhere";

  onNext_ = [](Control& pressed) { pressed.setEnabled(false); };
  ASSERT_TRUE(window_->makeFirstResponder(named("Next")));
  ASSERT_TRUE(EventInjector::pressKey(*window_, Key::Return));
  runPending();
  EXPECT_EQ(keyboard(), "(nothing)") << "the keyboard moved with nothing changed on the screen";
}

// A window coming on screen with no view on the keyboard gives it to its first control in Tab
// order that assistive tools see and that takes it now (here past the page tabs, Help, the
// screen's plain view and a disabled button); a view that has the keyboard keeps it.
TEST_F(KeyboardLandingTest, AWindowComingOnScreenGivesTheKeyboardToItsFirstControl) {
  tabs_->removeFromSuperview();
  help_->removeFromSuperview();
  show(screen({{Kind::Label, "Dates"}, {Kind::Plain, "decoration"}, {Kind::Button, "Off"}, {Kind::Field, "Start date"},
               {Kind::Button, "Done"}}));
  static_cast<Button*>(named("Off"))->setEnabled(false);
  ASSERT_EQ(window_->firstResponder(), nullptr);
  EXPECT_TRUE(window_->giveKeyboardToFirstControl());
  EXPECT_EQ(keyboard(), "Start date");

  ASSERT_TRUE(window_->makeFirstResponder(named("Done")));
  EXPECT_TRUE(window_->giveKeyboardToFirstControl());
  EXPECT_EQ(keyboard(), "Done") << "the keyboard was taken from where it was";

  // Nothing that may take it: the keyboard stays nowhere.
  build();
  tabs_->removeFromSuperview();
  help_->removeFromSuperview();
  show(screen({{Kind::Label, "Nothing to use"}, {Kind::Plain, "decoration"}}));
  for (const char* name : {"Back", "Next"}) static_cast<Button*>(named(name))->setEnabled(false);
  EXPECT_FALSE(window_->giveKeyboardToFirstControl());
  EXPECT_EQ(keyboard(), "(nothing)");
}

}  // namespace
