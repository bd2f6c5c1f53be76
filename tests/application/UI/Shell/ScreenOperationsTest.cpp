// The screen operations the screens share: whether the application may quit, the status bar's
// Cancel, the tabs' state; and screen changes that happen while a piece's own handler runs (its
// own click, an alert it shows) leave nothing freed in use.
#include <gtest/gtest.h>

#include <functional>

#include "AppHarness.h"
#include "ApplicationMenus.h"
#include "Button.h"
#include "Controller.h"
#include "CustomTabFromButton.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "ScreenOperations.h"
#include "ShellTestPieces.h"
#include "UIRenderer.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using shelltest::RecordingPiece;

namespace {

// Returns a reference to the one shared object, so a flag a test sets through it is the same flag
// the operations under test read and change.
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

class ScreenOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
  }
  // The screen change comes first because it takes down whatever was showing; pieces added before
  // it would go with the old screen. Each piece then joins the renderer's list, which shares
  // ownership of it, and is drawn into the main window. The list order is the order given here,
  // and the Escape test relies on it.
  void showPieces(const std::vector<std::shared_ptr<RecordingPiece>>& pieces) {
    Controller::sharedController().execute(1, 10);  // an empty screen
    for (const auto& piece : pieces) {
      UIRenderer::sharedUIRenderer().currentViewsInWindowArray().push_back(piece);
      piece->render(app_.mainWindow());
    }
  }
  // Takes the first piece of the current screen that is a status bar, or null when there is none.
  // The pointer belongs to the screen, so it must be fetched again after a screen change, as the
  // Cancel test does, and not kept.
  MyStatusBar* statusBar() {
    for (const auto& piece : AppHarness::currentScreen()) {
      if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) return bar;
    }
    return nullptr;
  }

  AppHarness app_;
};

TEST_F(ScreenOperationsTest, QuitDecisionFollowsModeFlagsAndTheUnsavedChangesAnswer) {
  // valid and entriesValid go to the piece as they are, and an empty one means that the piece does
  // not offer that check at all, which is different from answering false. alertCancels has a
  // meaning only when alertOffered is set.
  struct Case {
    const char* what;
    bool connected;
    int mode;
    bool canClose, canCloseInMeterMode, dirty;
    std::optional<bool> valid, entriesValid;
    bool alertOffered, alertCancels;
    bool expected;
  };
  // Several rows set values that must not matter. The first has unsaved changes and an alert that
  // would cancel, yet expects true, because report mode with canClose set decides alone. In
  // "entries invalid" the alert would let the user go on, yet the false from validateEntries still
  // blocks quitting.
  const Case cases[] = {
      {"report mode, may close: the unsaved flag is not looked at", true, 1, true, true, true, true, {}, true, true, true},
      {"report mode, may not close", false, 1, false, true, false, {}, {}, false, false, false},
      {"meter mode, may not close there", false, 0, true, false, false, {}, {}, false, false, false},
      {"meter mode, nothing unsaved", false, 0, true, true, false, {}, {}, true, true, true},
      {"a connected screen refuses to be left", true, 0, true, true, false, false, {}, false, false, false},
      {"unsaved, alert answered to go on", false, 0, true, true, true, {}, true, true, false, true},
      {"unsaved, alert cancelled", false, 0, true, true, true, {}, true, true, true, false},
      {"unsaved, entries invalid", false, 0, true, true, true, {}, false, true, false, false},
      {"unsaved, no piece has an alert", false, 0, true, true, true, {}, {}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    auto piece = std::make_shared<RecordingPiece>("editor", log);
    piece->valid = c.valid;
    piece->entriesValid = c.entriesValid;
    piece->offersTerminateFlag = true;
    if (c.alertOffered) {
      // Stands in for the user's answer: the alert reports a cancel only through the shared flag,
      // while its own return value says just that it ran.
      piece->unsavedChangesAlert = [&] { state().setBCanceledOperation(c.alertCancels); };
    }
    showPieces({piece});
    // The state is written after the pieces are shown, so nothing the screen change in showPieces
    // does to these flags can reach the check.
    stDeviceObject::sharedDevObj().m_nIsDeviceConnected = c.connected ? 1 : 0;
    state().setIApplicationMode(c.mode);
    state().setBCanApplicationClose(c.canClose);
    state().setBApplicationCanCloseInMeterMode(c.canCloseInMeterMode);
    state().dirty = c.dirty;
    EXPECT_EQ(ScreenOperations::bApplicationShouldClose(), c.expected);
    // This has force in the row with the cancelled alert, where the flag was set to true during
    // the check. Left set, it would look like a cancel to whoever reads it next.
    EXPECT_FALSE(state().bCanceledOperation()) << "a cancelled alert's flag is cleared";
    stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  }
}

TEST_F(ScreenOperationsTest, CancelOnADirtyScreenShowsSavingCancelledAndMovesOnASecondLater) {
  // Tag 5 is the navigation left pending, and it is where Cancel goes in the second half: screen 5
  // of group 1 is the profile screen. The test itself starts on screen 15, the one without a
  // meter.
  MeterNavigationID::sharedManager().setActionTagID(5);
  Controller::sharedController().execute(1, 15);
  // Set to false first, so that finding it true afterwards can only come from the call below.
  state().setBCanChangeLeftNavigation(false);
  ScreenOperations::cancelChanges_buttonAction();  // nothing unsaved
  EXPECT_TRUE(state().bCanChangeLeftNavigation());
  EXPECT_EQ(statusBar()->statusTextId(), 1568);
  // Two seconds is well past the one-second delay of the dirty case, so a move wrongly scheduled
  // by the clean Cancel would show up here.
  app_.advanceSeconds(2);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");

  state().dirty = true;
  state().setBCanChangeLeftNavigation(false);
  ScreenOperations::cancelChanges_buttonAction();
  EXPECT_FALSE(state().dirty);
  EXPECT_TRUE(state().bCanChangeLeftNavigation());
  EXPECT_EQ(statusBar()->statusPictureName(), "MeterSavingCanceled.png");
  EXPECT_EQ(statusBar()->statusTextId(), 1747);
  // The two steps bracket the delay: at 0.9 s the old screen must still be there, and at 0.9 + 0.2
  // = 1.1 s the pending navigation must have run.
  app_.advanceSeconds(0.9);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  app_.advanceSeconds(0.2);
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel");
}

TEST_F(ScreenOperationsTest, TabsStateSelectsATabAndTheMode) {
  CustomTabFromButton& tabs = app_.delegate().pelloraView()->newBar()->objCustomTabFromButton();
  // The argument is true for the meter tab, while the mode counts the other way: false gives
  // second tab on and mode 1, true gives first tab on and mode 0. Asking for false first makes
  // both calls change something.
  ScreenOperations::setTabsState(false);
  EXPECT_EQ(tabs.firstTab().state(), 0);
  EXPECT_EQ(tabs.secondTab().state(), 1);
  EXPECT_EQ(state().iApplicationMode(), 1);
  ScreenOperations::setTabsState(true);
  EXPECT_EQ(tabs.firstTab().state(), 1);
  EXPECT_EQ(tabs.secondTab().state(), 0);
  EXPECT_EQ(state().iApplicationMode(), 0);
}

// A screen that refuses to be left only when the Controller asks it (its validation sets no
// flag of the app-wide state): the tab clicked or the View menu's item showed the new mode
// ahead, and everything goes back; once the screen lets go, the same click switches.
TEST_F(ScreenOperationsTest, ASwitchOfModeTheScreenRefusesLeavesTabsMenuChecksAndModeWhereTheyWere) {
  CustomTabFromButton& tabs = app_.delegate().pelloraView()->newBar()->objCustomTabFromButton();
  ApplicationMenus& menus = app_.delegate().menus();
  struct Case {
    const char* what;
    int mode;  // in force before the switch
    std::function<void()> ask;
  };
  // Each direction is asked for twice, by the tab and by the menu item, since both routes must
  // undo their early display of the new mode. The mode in each row is the opposite of the one its
  // request asks for.
  const Case cases[] = {
      {"meter tab", 1, [&] { AppHarness::click(tabs.firstTab()); }},
      {"View, Meter Mode", 1, [&] { menus.meterMenuItem()->performAction(); }},
      {"report tab", 0, [&] { AppHarness::click(tabs.secondTab()); }},
      {"View, Report Mode", 0, [&] { menus.reportMenuItem()->performAction(); }},
  };
  // Checks the five places that show the mode together, so that none is left behind. For mode 0
  // the first tab and the meter item are 1 and the second tab and the report item are 0; mode 1 is
  // the reverse.
  const auto showsMode = [&](int mode) {
    EXPECT_EQ(tabs.firstTab().state(), mode == 0 ? 1 : 0);
    EXPECT_EQ(tabs.secondTab().state(), mode == 0 ? 0 : 1);
    EXPECT_EQ(app_.delegate().meterMenuState(), mode == 0 ? 1 : 0);
    EXPECT_EQ(app_.delegate().reportMenuState(), mode == 0 ? 0 : 1);
    EXPECT_EQ(state().iApplicationMode(), mode);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    auto piece = std::make_shared<RecordingPiece>("editor", log);
    // With the device connected and the view flag below set to true, this answer is the only thing
    // set up here to hold the screen back.
    piece->valid = false;
    showPieces({piece});
    stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 1;
    state().setBViewCanChange(true);
    state().setBGuidedReportCompleted(true);
    // Puts the row's starting mode in force, since the row before ended in the other one: "meter
    // tab" ends in mode 0, but "View, Meter Mode" has to start from mode 1 again.
    ScreenOperations::keepMode({c.mode, MeterNavigationID::sharedManager()});
    // Values to recognise afterwards: a refused request that had overwritten the pending
    // navigation without restoring it would no longer show 7 and 9.
    MeterNavigationID::sharedManager().setExecuteID(7);
    MeterNavigationID::sharedManager().setActionTagID(9);
    // Read after the set-up, because showPieces makes a screen change of its own that must not be
    // counted.
    const int changes = Controller::sharedController().executedCount();

    c.ask();
    EXPECT_EQ(Controller::sharedController().executedCount(), changes) << "the screen stays";
    EXPECT_EQ(piece->window(), &app_.mainWindow());
    showsMode(c.mode);
    EXPECT_EQ(MeterNavigationID::sharedManager().executeID(), 7) << "the pending navigation stays";
    EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), 9);

    piece->valid = true;  // mended
    c.ask();
    EXPECT_EQ(Controller::sharedController().executedCount(), changes + 1) << "the next request switches";
    // The modes are 0 and 1, so 1 - mode is the other one.
    showsMode(1 - c.mode);
    stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  }
}

TEST_F(ScreenOperationsTest, EscapeInTheMainWindowClosesTheReportScreensPopUps) {
  std::vector<std::string> log;
  showPieces({std::make_shared<RecordingPiece>("report set", log), std::make_shared<RecordingPiece>("status", log)});
  AppHarness::pressKey(app_.mainWindow(), kit::Key::Escape);
  // The whole log is compared, so the test also shows that Escape reaches the pieces in screen
  // order and neither stops their timers nor removes them.
  EXPECT_EQ(log, (std::vector<std::string>{"report set removeCalenderAndGlucoseTargetWindows",
                                           "status removeCalenderAndGlucoseTargetWindows"}));
}

// A navigation panel dispatches a screen change from its own mouse-down, which tears down the
// screen the panel belongs to, then goes on with its own state.
class SelfDispatchingPanel : public ScreenMainView {
 public:
  using ScreenMainView::ScreenMainView;
  // Eighty characters are more than a string keeps inside itself, so the text lies on the heap.
  // Reading it from a destroyed panel would touch freed memory, which a memory checker reports,
  // instead of passing by luck.
  std::string selection = std::string(80, 's');
  std::string* report = nullptr;
  void mouseDown(const kit::Event&) override {
    // This drops the renderer's hold on the panel while its own handler is still running, so
    // whoever delivers the click has to keep the panel alive until mouseDown returns.
    Controller::sharedController().execute(1, 5);
    *report = selection;  // the panel is still alive here
  }
};

TEST_F(ScreenOperationsTest, ScreenChangeFromThePanelsOwnClickFinishesOnALivePanel) {
  Controller::sharedController().execute(1, 10);
  std::weak_ptr<SelfDispatchingPanel> weak;
  std::string reported;
  {
    // The local pointer ends with this block, which leaves the application as the panel's owner
    // and lets the weak pointer tell when it is destroyed. The panel covers x 0 to 178 and y 40 to
    // 686, so the click at (80, 300) lands on it.
    auto panel = std::make_shared<SelfDispatchingPanel>(kit::Rect(0, 40, 178, 646));
    panel->report = &reported;
    weak = panel;
    UIRenderer::sharedUIRenderer().currentViewsInWindowArray().push_back(panel);
    panel->render(app_.mainWindow());
  }
  AppHarness::click(app_.mainWindow(), {80, 300});
  EXPECT_EQ(reported, std::string(80, 's'));
  EXPECT_TRUE(weak.expired()) << "the old screen's panel goes once its click is over";
  EXPECT_EQ(AppHarness::screenModelName(), "ProfileScreenModel");
}

TEST_F(ScreenOperationsTest, AlertClosingItselfWhileTheScreenChangesUnderTheQuitCheck) {
  std::vector<std::string> log;
  auto editor = std::make_shared<RecordingPiece>("editor", log);
  auto later = std::make_shared<RecordingPiece>("later", log);
  later->offersTerminateFlag = true;
  bool okPressed = false;
  editor->unsavedChangesAlert = [&] {
    // The unsaved-changes alert: a window whose OK button ends and releases it. While it runs,
    // the meter watch changes the screen (posted work runs in every mode), then the user
    // answers.
    auto alert = std::make_unique<kit::Window>(kit::Rect(400, 300, 300, 120), kit::Window::Borderless);
    auto ok = std::make_shared<kit::Button>(kit::Rect(200, 20, 80, 30), "OK");
    ok->setAction([&](kit::Control&) {
      okPressed = true;
      // The modal loop is told to stop while the window still exists; the next line then destroys
      // that window from inside the click of its own button, with the modal loop still on the
      // stack.
      kit::Application::shared().stopModal();
      alert.reset();
    });
    alert->contentView().addSubview(ok);
    kit::Window* raw = alert.get();
    // Both pieces of work are posted before the modal loop starts, because the call below does not
    // return until OK is pressed. The screen change comes first, so the editor's screen is gone
    // before the alert is answered. The click at (240, 35) is the centre of the button.
    kit::Application::performOnMainThread([] { Controller::sharedController().execute(1, 15); });
    kit::Application::performOnMainThread([raw] { AppHarness::click(*raw, {240, 35}); });
    kit::Application::shared().runModalForWindow(*alert);
  };
  showPieces({editor, later});
  std::weak_ptr<RecordingPiece> weakEditor = editor;
  // With the test's own pointers gone, the screen change can really free both pieces in the middle
  // of the quit check; holding on to them here would hide a use after release.
  editor.reset();
  later.reset();
  state().dirty = true;
  EXPECT_TRUE(ScreenOperations::bApplicationShouldClose());
  EXPECT_TRUE(okPressed);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  EXPECT_TRUE(weakEditor.expired());
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  // Leaving the modal loop must restore the default run loop mode too, even though its window was
  // destroyed before the loop returned.
  EXPECT_EQ(kit::Application::shared().currentMode(), kit::DefaultRunLoopMode);
}

}  // namespace
