// The keyboard user's and the input method's ways into the test window: Tab and Shift+Tab reach
// every control in one loop, Space and Return act on the control that has the keyboard, Return
// and Escape reach a window's default and cancel buttons, and text an input method composes
// shows as pre-edit and commits through the fields' own limits.
#include <functional>

#include "EventInjector.h"
#include "HeadlessBackend.h"
#include "KitTestWindow.h"

using namespace kit;
using kittest::KitTest;
using kittest::KitTestWindow;

namespace {

class KeyboardTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    w.window->makeKeyAndOrderFront();
  }
  Window& win() { return *w.window; }
  int beeps() { return dynamic_cast<HeadlessBackend&>(Application::shared().backend()).beeps(); }
  KitTestWindow w;
};

// Stands in for the desktop's input method: a dead key opens a pre-edit, the next letter commits
// the composed character, as a dead-key keyboard layout does.
class FakeInputMethod {
 public:
  explicit FakeInputMethod(Window& window) : window_(window) {}
  void deadKey(const std::string& accent) {
    pending_ = accent;
    window_.setMarkedTextFromInputMethod(pending_, pending_.size());
  }
  bool letter(const std::string& composed) {
    pending_.clear();
    window_.setMarkedTextFromInputMethod("", 0);
    return window_.insertTextFromInputMethod(composed);
  }

 private:
  Window& window_;
  std::string pending_;
};

TEST_F(KeyboardTest, TabReachesEveryControlInOneLoopAndShiftTabGoesBack) {
  const std::vector<View*> loop = win().keyViewLoop();
  const std::vector<View*> expected = {w.push.get(), w.toggle.get(), w.check.get(), w.radios->cellAtIndex(0),
                                       w.radios->cellAtIndex(1), w.radios->cellAtIndex(2), w.amount.get(),
                                       w.name.get(), w.combo.get(), w.time.get(), w.slider.get()};
  EXPECT_EQ(loop, expected);
  // Tab walks it from the start and comes round; Shift+Tab walks it backwards.
  std::vector<View*> forward, backward;
  for (size_t i = 0; i <= expected.size(); ++i) {
    EventInjector::pressKey(win(), Key::Tab);
    forward.push_back(win().firstResponder());
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    EventInjector::pressKey(win(), Key::Tab, ModifierShift);
    backward.push_back(win().firstResponder());
  }
  std::vector<View*> round = expected;
  round.push_back(expected.front());
  EXPECT_EQ(forward, round);
  std::vector<View*> reversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(backward, reversed);
  // A disabled control is passed over.
  w.toggle->setEnabled(false);
  win().makeFirstResponder(w.push.get());
  EventInjector::pressKey(win(), Key::Tab);
  EXPECT_EQ(win().firstResponder(), w.check.get());
  EventInjector::pressKey(win(), Key::Backtab);
  EXPECT_EQ(win().firstResponder(), w.push.get());
}

TEST_F(KeyboardTest, SpaceAndReturnActOnTheFocusedControlAndAClickLeavesTheFieldTheKeyboard) {
  auto press = [&](bool space) {
    if (space) {
      EventInjector::typeText(win(), " ");
    } else {
      EventInjector::pressKey(win(), Key::Return);
    }
  };
  const std::pair<Button*, std::string> cases[] = {
      {w.push.get(), "push"}, {w.toggle.get(), "toggle"}, {w.check.get(), "check"}, {w.radios->cellAtIndex(2), "radio"}};
  for (bool space : {true, false}) {
    for (const auto& [control, action] : cases) {
      SCOPED_TRACE(action + (space ? " by Space" : " by Return"));
      w.actions.clear();
      ASSERT_TRUE(win().makeFirstResponder(control));
      press(space);
      ASSERT_EQ(w.actions.size(), 1u);
      EXPECT_EQ(w.actions[0].substr(0, w.actions[0].find(' ')), action);
    }
    w.toggle->setState(0);
    w.check->setState(0);
    w.radios->selectCellAtIndex(0);
  }
  // Space gives the check box its mark and Return takes it off again.
  win().makeFirstResponder(w.check.get());
  EventInjector::typeText(win(), " ");
  EXPECT_EQ(w.check->state(), 1);
  EventInjector::pressKey(win(), Key::Return);
  EXPECT_EQ(w.check->state(), 0);
  EXPECT_EQ(w.radios->selectedIndex(), 0);
  win().makeFirstResponder(w.radios->cellAtIndex(1));
  EventInjector::typeText(win(), " ");
  EXPECT_EQ(w.radios->selectedIndex(), 1);
  // A click on a button leaves the keyboard with the field being edited.
  EventInjector::click(*w.name);
  EventInjector::click(*w.push);
  EXPECT_EQ(win().firstResponder(), w.name.get());
}

TEST_F(KeyboardTest, TheFocusedControlShowsARing) {
  const Point edge = {w.push->frame().x + 1.5, w.push->frame().midY()};
  const auto before = kittest::pixelAt(*win().snapshot(), edge.x, edge.y);
  win().makeFirstResponder(w.push.get());
  const auto focused = kittest::pixelAt(*win().snapshot(), edge.x, edge.y);
  EXPECT_GT(focused.b - focused.r, 80) << "before " << before << ", focused " << focused;
  win().makeFirstResponder(nullptr);
  EXPECT_EQ(kittest::pixelAt(*win().snapshot(), edge.x, edge.y), before);
}

TEST_F(KeyboardTest, ReturnAndEscapeReachTheDefaultAndCancelButtons) {
  auto cancel = std::make_shared<Button>(Rect(160, 20, 100, 30), "Cancel");
  cancel->setAction([&](Control&) { w.actions.push_back("cancel"); });
  win().contentView().addSubview(cancel);
  win().setDefaultButton(w.push);
  win().setCancelButton(cancel);
  EventInjector::pressKey(win(), Key::Return);
  EventInjector::pressKey(win(), Key::Escape);
  EXPECT_EQ(w.actions, (std::vector<std::string>{"push", "cancel"}));
  // A field takes Return itself; a focused button answers for itself; a disabled default or a
  // hidden cancel button does nothing.
  w.actions.clear();
  win().makeFirstResponder(w.check.get());
  EventInjector::pressKey(win(), Key::Return);
  w.push->setEnabled(false);
  cancel->setHidden(true);
  win().makeFirstResponder(nullptr);
  EventInjector::pressKey(win(), Key::Return);
  EventInjector::pressKey(win(), Key::Escape);
  EXPECT_EQ(w.actions, (std::vector<std::string>{"check 1"}));
}

// Sheets and modal windows mark their buttons where they build them: the window finds the one
// that shows and is enabled when Return or Escape reaches it, also after a panel of the window
// was swapped for another.
TEST_F(KeyboardTest, ButtonsMarkedWithReturnOrEscapeAnswerThoseKeysWhileTheyShow) {
  auto button = [&](const std::string& title, Key key, double x) {
    auto b = std::make_shared<Button>(Rect(x, 20, 80, 30), title);
    b->setAction([&, title](Control&) { w.actions.push_back(title); });
    b->setKeyEquivalent(key);
    win().contentView().addSubview(b);
    return b;
  };
  auto install = button("Install", Key::Return, 160);
  auto cancel = button("Cancel", Key::Escape, 250);
  auto done = button("Done", Key::Return, 340);
  done->setHidden(true);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"both shown", [] {}, {"Install", "Cancel"}},
      // The first panel hides, the second shows its own default button; no cancel button left.
      {"panel swapped", [&] { install->setHidden(true), cancel->setHidden(true), done->setHidden(false); }, {"Done"}},
      {"default disabled", [&] { done->setEnabled(false); }, {}},
      // A default button set on the window wins over a marked one.
      {"set default first", [&] { done->setEnabled(true), win().setDefaultButton(w.push); }, {"push"}},
  };
  for (const Case& c : cases) {
    c.change();
    w.actions.clear();
    win().makeFirstResponder(nullptr);
    EventInjector::pressKey(win(), Key::Return);
    EventInjector::pressKey(win(), Key::Escape);
    EXPECT_EQ(w.actions, c.expected) << c.what;
  }
  // A focused field keeps Return for itself.
  w.actions.clear();
  win().setDefaultButton(nullptr);
  win().makeFirstResponder(w.name.get());
  EventInjector::pressKey(win(), Key::Return);
  EXPECT_EQ(w.actions, std::vector<std::string>{}) << "Return in a field";
}

TEST_F(KeyboardTest, InputMethodPreEditShowsInTheFieldAndItsCommitIsTyped) {
  FakeInputMethod im(win());
  EventInjector::click(*w.name);
  EventInjector::pressKey(win(), Key::End);
  const auto plain = w.name->snapshot();
  im.deadKey("\u00B4");
  // The pre-edit shows at the caret but is not yet the field's text.
  EXPECT_EQ(w.name->markedText(), "\u00B4");
  EXPECT_EQ(w.name->stringValue(), "Ann");
  const auto withPreEdit = w.name->snapshot();
  EXPECT_TRUE(im.letter("\u00E9"));
  im.deadKey("\u00A8");
  EXPECT_TRUE(im.letter("\u00FC"));
  EXPECT_EQ(w.name->stringValue(), "Ann\u00E9\u00FC");
  EXPECT_EQ(w.name->markedText(), "");
  // The pre-edit was drawn: the field looked different while it showed.
  bool differs = false;
  for (double x = 1; x < w.name->frame().width && !differs; x += 1) {
    for (double y = 4; y < 20 && !differs; y += 1) differs = kittest::pixelAt(*withPreEdit, x, y) != kittest::pixelAt(*plain, x, y);
  }
  EXPECT_TRUE(differs);
}

TEST_F(KeyboardTest, InputMethodTextMeetsTheFieldsLimitsAndOnlyFieldsTakeIt) {
  FakeInputMethod im(win());
  EventInjector::click(*w.amount);
  int before = beeps();
  im.deadKey("\u00B4");
  EXPECT_FALSE(im.letter("\u00E9"));  // digits only
  EXPECT_EQ(w.amount->stringValue(), "");
  EXPECT_EQ(w.amount->markedText(), "");
  EXPECT_TRUE(im.letter("12"));
  EXPECT_FALSE(im.letter("34"));  // three digits at most
  EXPECT_EQ(w.amount->stringValue(), "12");
  EXPECT_EQ(beeps(), before + 2);
  // A button with the keyboard takes no text; a field that cannot be edited neither.
  win().makeFirstResponder(w.push.get());
  EXPECT_EQ(win().textInputClient(), nullptr);
  EXPECT_FALSE(win().insertTextFromInputMethod("x"));
  w.name->setEditable(false);
  win().makeFirstResponder(w.name.get());
  EXPECT_EQ(win().textInputClient(), nullptr);
  EXPECT_EQ(w.name->stringValue(), "Ann");
}

}  // namespace
