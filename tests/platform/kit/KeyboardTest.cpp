// The keyboard user's and the input method's ways into the test window: Tab and Shift+Tab reach
// every control in one loop in reading order, Space and Return act on the control that has the
// keyboard, the keys scroll a scrolled area, Return and Escape reach a window's default and
// cancel buttons, Alt and a menu's letter open it in a window that shows the menu bar, and text
// an input method composes shows as pre-edit and commits through the fields' own limits.
#include <algorithm>
#include <functional>

#include "CommaLocale.h"
#include "EventInjector.h"
#include "FilePanel.h"
#include "Menu.h"
#include "ScrollView.h"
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
  // Row by row from the top, each row from the left; the scrolled area (a document taller than
  // it) is a stop of its own.
  const std::vector<View*> expected = {w.push.get(), w.toggle.get(), w.check.get(), w.radios->cellAtIndex(0),
                                       w.radios->cellAtIndex(1), w.radios->cellAtIndex(2), w.amount.get(),
                                       w.name.get(), w.combo.get(), w.time.get(), w.slider.get(), w.scroll.get()};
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

// A popup, sheet or modal window opened from a control gives that control the keyboard back
// when it goes, whichever way it goes, also when the control's own action disabled it while
// the window was up (as a tile's edit link is); Tab then goes on from there. A control the
// program gave the keyboard meanwhile keeps it.
TEST_F(KeyboardTest, AWindowOpenedFromAControlGivesItTheKeyboardBackWhenItGoes) {
  enum class Shown { Modal, Sheet };
  struct Case {
    const char* how;
    Shown shown;
    bool disablesOpener;
    std::function<void(std::unique_ptr<Window>& popup, Button& cancel)> close;
    bool movedMeanwhile = false;
  };
  const auto key = [](Key k) { return [k](std::unique_ptr<Window>& popup, Button&) { EventInjector::pressKey(*popup, k); }; };
  const auto clickCancel = [](std::unique_ptr<Window>&, Button& cancel) { EventInjector::click(cancel); };
  const auto destroy = [](std::unique_ptr<Window>& popup, Button&) { popup.reset(); };
  const Case cases[] = {
      {"modal, Escape", Shown::Modal, true, key(Key::Escape)},
      {"modal, Return on Done", Shown::Modal, true, key(Key::Return)},
      {"modal, Cancel clicked", Shown::Modal, true, clickCancel},
      {"modal, window destroyed", Shown::Modal, true, destroy},
      {"modal, opener left enabled", Shown::Modal, false, key(Key::Escape)},
      {"sheet, Escape", Shown::Sheet, true, key(Key::Escape)},
      {"sheet, Return on Done", Shown::Sheet, true, key(Key::Return)},
      {"modal, the keyboard given elsewhere meanwhile", Shown::Modal, true, key(Key::Escape), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::unique_ptr<Window> popup = std::make_unique<Window>(Rect(300, 300, 200, 100), Window::Titled);
    Window* shown = popup.get();
    const auto close = [&, c] {
      if (!popup) return;
      if (c.shown == Shown::Sheet) win().endSheet(*popup); else popup->close();
      if (Application::shared().modalWindow() == shown) Application::shared().stopModal();
    };
    auto done = std::make_shared<Button>(Rect(10, 10, 80, 30), "Done");
    auto cancel = std::make_shared<Button>(Rect(100, 10, 80, 30), "Cancel");
    done->setKeyEquivalent(Key::Return);
    cancel->setKeyEquivalent(Key::Escape);
    done->setAction([&](Control&) { close(); });
    cancel->setAction([&](Control&) { close(); });
    popup->contentView().addSubview(done);
    popup->contentView().addSubview(cancel);
    w.push->setAction([&, c](Control& opener) {
      if (c.disablesOpener) opener.setEnabled(false);
      if (c.shown == Shown::Sheet) {
        win().beginSheet(*popup, [&opener](int) { opener.setEnabled(true); });
        return;
      }
      Application::performOnMainThread([&, c] {
        if (c.movedMeanwhile) win().makeFirstResponder(w.name.get());
        c.close(popup, *cancel);
      });
      Application::shared().runModalForWindow(*shown);
      opener.setEnabled(true);
    });
    win().makeFirstResponder(w.push.get());
    EventInjector::pressKey(win(), Key::Return);
    if (c.shown == Shown::Sheet) {
      ASSERT_TRUE(popup->isKeyWindow());
      EXPECT_EQ(win().firstResponder(), c.disablesOpener ? nullptr : w.push.get());
      c.close(popup, *cancel);
    }
    EXPECT_FALSE(popup && popup->isVisible()) << "the window is still up";
    EXPECT_TRUE(win().isKeyWindow());
    if (c.movedMeanwhile) {
      EXPECT_EQ(win().firstResponder(), w.name.get());
      continue;
    }
    EXPECT_EQ(win().firstResponder(), w.push.get()) << "the opener lost the keyboard";
    EventInjector::pressKey(win(), Key::Tab);
    EXPECT_EQ(win().firstResponder(), w.toggle.get()) << "Tab does not go on from the opener";
  }
}

// The opener is taken from the event that shows the window, never from an earlier one: a control
// that lost the keyboard before (Save, disabled by its own action) gets nothing back from a
// window another control opened later by a click, which leaves no control the keyboard.
TEST_F(KeyboardTest, AWindowGivesTheKeyboardBackOnlyToTheControlThatHadItAtTheEventThatOpenedIt) {
  w.push->setAction([](Control& save) { save.setEnabled(false); });
  win().makeFirstResponder(w.push.get());
  EventInjector::pressKey(win(), Key::Return);
  ASSERT_EQ(win().firstResponder(), nullptr) << "Save kept the keyboard as it was disabled";
  w.push->setEnabled(true);
  ASSERT_EQ(win().firstResponder(), nullptr);

  std::unique_ptr<Window> popup = std::make_unique<Window>(Rect(300, 300, 200, 100), Window::Titled);
  auto cancel = std::make_shared<Button>(Rect(100, 10, 80, 30), "Cancel");
  cancel->setKeyEquivalent(Key::Escape);
  cancel->setAction([&](Control&) {
    popup->close();
    if (Application::shared().modalWindow() == popup.get()) Application::shared().stopModal();
  });
  popup->contentView().addSubview(cancel);
  View* keyboardAtOpening = w.push.get();
  w.toggle->setAction([&](Control&) {
    keyboardAtOpening = win().firstResponder();
    Application::performOnMainThread([&] { EventInjector::pressKey(*popup, Key::Escape); });
    Application::shared().runModalForWindow(*popup);
  });
  EventInjector::click(*w.toggle);
  ASSERT_EQ(keyboardAtOpening, nullptr) << "the click gave a control the keyboard: the case tests nothing";
  EXPECT_FALSE(popup->isVisible()) << "the window is still up";
  EXPECT_TRUE(win().isKeyWindow());
  EXPECT_NE(win().firstResponder(), w.push.get()) << "Save, which lost the keyboard an event before, got it back";
}

// A file panel opened from a button gives it the keyboard when it is answered, cancelled or
// not, run modally or as a sheet: also when a screen reader pressed the button while the keyboard
// was in a field, and when the button's action disabled it while the panel was up.
TEST_F(KeyboardTest, AFilePanelGivesTheButtonThatOpenedItTheKeyboard) {
  struct Case {
    const char* how;
    bool sheet;
    bool chosen;
    bool byScreenReader;  // else Return with the keyboard on the button
    bool disablesOpener;
  };
  const Case cases[] = {
      {"modal, cancelled, screen reader", false, false, true, false},
      {"modal, file chosen, screen reader", false, true, true, false},
      {"sheet, cancelled, screen reader", true, false, true, false},
      {"sheet, file chosen, Return", true, true, false, false},
      {"modal, cancelled, Return, opener disabled meanwhile", false, false, false, true},
  };
  auto& backend = dynamic_cast<HeadlessBackend&>(Application::shared().backend());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    backend.setPanelHandler([&c](const FilePanelRequest&) { return FilePanelResult{c.chosen, {c.chosen ? "/home/ann/a.pdf" : ""}}; });
    std::string answer = "none";
    w.push->setAction([&, c](Control& opener) {
      FilePanel panel = FilePanel::savePanel();
      if (c.sheet) {
        panel.beginSheetModalForWindow(win(), [&](const FilePanelResult& r) { answer = r.ok ? r.path() : ""; });
        return;
      }
      if (c.disablesOpener) opener.setEnabled(false);
      const FilePanelResult r = panel.runModal();
      answer = r.ok ? r.path() : "";
      opener.setEnabled(true);
    });
    win().makeFirstResponder(c.byScreenReader ? static_cast<View*>(w.name.get()) : w.push.get());
    if (c.byScreenReader) {
      ASSERT_TRUE(w.push->accessibilityPress());
    } else {
      EventInjector::pressKey(win(), Key::Return);
    }
    runPending();
    EXPECT_EQ(answer, c.chosen ? "/home/ann/a.pdf" : "") << "the panel was not answered";
    EXPECT_EQ(win().firstResponder(), w.push.get()) << "the opener has not the keyboard back";
    EventInjector::pressKey(win(), Key::Tab);
    EXPECT_EQ(win().firstResponder(), w.toggle.get()) << "Tab does not go on from the opener";
  }
  backend.setPanelHandler(nullptr);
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

// Added in an order other than the screen's, controls are still reached row by row from the top.
TEST_F(KeyboardTest, TabFollowsTheScreenNotTheOrderTheControlsWereAdded) {
  Window window(Rect(0, 0, 400, 300), Window::Titled);
  auto add = [&](Rect frame, const std::string& title) {
    auto button = std::make_shared<Button>(frame, title);
    window.contentView().addSubview(button);
    return button.get();
  };
  // A status bar at the bottom, a side list at the left beside a panel of two rows, a header on top.
  View* status = add({200, 5, 80, 20}, "status");
  auto panel = std::make_shared<View>(Rect(120, 40, 260, 200));
  window.contentView().addSubview(panel);
  auto inPanel = [&](Rect frame, const std::string& title) {
    auto button = std::make_shared<Button>(frame, title);
    panel->addSubview(button);
    return button.get();
  };
  View* lower = inPanel({10, 20, 80, 20}, "lower");
  View* right = inPanel({140, 150, 80, 20}, "upper right");
  View* left = inPanel({10, 152, 80, 20}, "upper left");
  View* side = add({10, 60, 90, 170}, "side");
  View* header = add({10, 260, 80, 20}, "header");
  EXPECT_EQ(window.keyViewLoop(), (std::vector<View*>{header, side, left, right, lower, status}));
}

TEST_F(KeyboardTest, TheKeysScrollAScrolledArea) {
  ScrollView& scroll = *w.scroll;  // a flipped document 600 points high: its origin is the offset from its top
  ASSERT_TRUE(win().makeFirstResponder(&scroll));
  const double line = scroll.lineScroll(), view = scroll.documentVisibleRect().height;
  const double bottom = 600 - view;
  EXPECT_EQ(scroll.documentVisibleRect().y, 0);
  EventInjector::pressKey(win(), Key::Down);
  EXPECT_NEAR(scroll.documentVisibleRect().y, line, 0.01);
  EventInjector::pressKey(win(), Key::PageDown);  // a view's height less a line
  EXPECT_NEAR(scroll.documentVisibleRect().y, view, 0.01);
  EventInjector::pressKey(win(), Key::End);
  EXPECT_NEAR(scroll.documentVisibleRect().y, bottom, 0.01);
  EventInjector::pressKey(win(), Key::Down);
  EXPECT_NEAR(scroll.documentVisibleRect().y, bottom, 0.01) << "not past the end";
  EventInjector::pressKey(win(), Key::Up);
  EXPECT_NEAR(scroll.documentVisibleRect().y, bottom - line, 0.01);
  EventInjector::pressKey(win(), Key::Home);
  EXPECT_EQ(scroll.documentVisibleRect().y, 0);
  // A document that fits is no stop of the Tab loop.
  scroll.documentView()->setFrameSize({180, 50});
  scroll.tile();
  const auto loop = win().keyViewLoop();
  EXPECT_EQ(std::find(loop.begin(), loop.end(), &scroll), loop.end());
}

// A menu's mnemonics: the letters its titles mark come first; an item whose letter another took,
// or that marks none, gets its first letter or digit nobody has; hidden items have none. Alt and
// a letter open the menu bar's menu of that letter in a window that shows the menu bar only.
TEST_F(KeyboardTest, MenusTakeTheirMarkedLettersAndAltWithOneOpensItsMenu) {
  Menu menu;
  auto item = [&](const std::string& marked) {
    auto made = std::make_shared<MenuItem>("");
    made->setMarkedTitle(marked);
    menu.addItem(made);
    return made;
  };
  auto program = item("Vantrel Obrixa");
  auto file = item("&File");
  auto view = item("&View");
  auto again = item("&Vorschau");   // V is taken: the next free letter
  auto hidden = item("&Hidden");
  hidden->setHidden(true);
  auto accented = item("&\u00DCbersicht && mehr");
  EXPECT_EQ(view->title(), "View");
  EXPECT_EQ(view->mnemonic(), "v");
  EXPECT_EQ(accented->title(), "\u00DCbersicht & mehr");
  EXPECT_EQ(accented->mnemonic(), "\u00FC");
  const std::vector<size_t> offsets = menu.mnemonicOffsets();
  EXPECT_EQ(offsets, (std::vector<size_t>{1, 0, 0, 1, std::string::npos, 0}));  // a, f, v, o, -, ü
  EXPECT_EQ(menu.itemWithMnemonic("V"), view.get());
  EXPECT_EQ(menu.itemWithMnemonic("a"), program.get());
  EXPECT_EQ(menu.itemWithMnemonic("\u00DC"), accented.get());
  EXPECT_EQ(menu.itemWithMnemonic("h"), nullptr) << "a hidden item opens nothing";
  (void)file, (void)again;

  auto bar = std::make_shared<Menu>();
  auto holder = std::make_shared<MenuItem>("");
  holder->setMarkedTitle("&View");
  holder->setSubmenu(std::make_shared<Menu>("View"));
  bar->addItem(holder);
  Application::shared().setMainMenu(bar);
  auto& headless = dynamic_cast<HeadlessBackend&>(Application::shared().backend());
  const size_t before = headless.openedMenus().size();
  EventInjector::pressCharacter(win(), "v", ModifierAlt);
  EXPECT_EQ(headless.openedMenus().size(), before) << "no menu bar in the window";
  win().setShowsMenuBar(true);
  win().makeFirstResponder(w.name.get());
  EventInjector::pressCharacter(win(), "v", ModifierAlt);
  ASSERT_EQ(headless.openedMenus().size(), before + 1);
  EXPECT_EQ(headless.openedMenus().back(), "View");
  EXPECT_EQ(w.name->stringValue(), "Ann") << "the letter opened the menu and typed nothing";
  Application::shared().setMainMenu(nullptr);
}

// A marked letter is lowered by the rules of the language the titles are written in: in a Turkish
// session an English "&Insert" still answers to the "i" key, while a Turkish title keeps its own
// dotted and dotless i.
TEST(MenuMnemonics, AMarkedLetterIsLoweredByTheTitlesLanguageNotTheSessions) {
  vantrel_test::MadeLocaleScope turkish("tr_TR");
  ASSERT_EQ(turkish.error(), "");
  struct Case {
    const char* language;
    const char* marked;
    const char* mnemonic;
  };
  const Case cases[] = {{"EN_US", "&Insert", "i"}, {"DE_DE", "&Info", "i"}, {"TR_TR", "&I\u015F\u0131k", "\u0131"},
                        {"TR_TR", "&\u0130\u00E7e aktar", "i"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.marked);
    MenuItem::setTitleLanguage(c.language);
    Menu menu;
    auto item = std::make_shared<MenuItem>("");
    item->setMarkedTitle(c.marked);
    menu.addItem(item);
    EXPECT_EQ(item->mnemonic(), c.mnemonic);
    EXPECT_EQ(menu.itemWithMnemonic(c.mnemonic), item.get());
  }
  MenuItem::setTitleLanguage("");
}

}  // namespace
