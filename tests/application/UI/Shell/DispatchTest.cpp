// Screen dispatch: the veto and tear-down passes of the Controller, the action tables of the three
// categories (which screen, which parts in which order, which navigation items), the pending
// navigation.
#include <gtest/gtest.h>

#include <ctime>

#include "ActionMap.h"
#include "AppHarness.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "PelloraView.h"
#include "ReportViewerScreenModel.h"
#include "ScreenOperations.h"
#include "ShellTestPieces.h"
#include "ShellUpdateState.h"
#include "StandInScreen.h"
#include "UIRenderer.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using shelltest::RecordingPiece;

namespace {

// Shared ground for the dispatch tests. A test prepares the singletons (meter data, update flag,
// application mode), calls Controller::execute(category, tag) and then reads the result back from
// UIRenderer's list of current pieces and from the main window's subviews. Both are needed: the
// list tells which pieces exist, the subviews tell in which order they were added.
class DispatchTest : public ::testing::Test {
 protected:
  // Each case starts from fresh application state, whatever ran before it in this process.
  void SetUp() override {
    AppHarness::resetApplicationState();
    // The main window comes from this object, so it has to exist before window() or showPieces()
    // is used. It is created after the reset, so it starts on the fresh state.
    pellora_ = std::make_unique<PelloraView>();
  }
  void TearDown() override {
    // The update flag is put back to 0 explicitly, because two of the tests raise it. The view is
    // then destroyed by hand instead of by the fixture's destructor, so that the last reset runs
    // with the window already gone.
    ShellUpdateState::setFlag(0);
    pellora_.reset();
    AppHarness::resetApplicationState();
  }

  // Puts `pieces` on display as the current screen.
  void showPieces(const std::vector<std::shared_ptr<RecordingPiece>>& pieces) {
    // This is the renderer's own list, not a copy, so execute() finds the pieces here when it asks
    // them or tears them down. Pieces are appended, so their order in `pieces` is the order in
    // which they are asked. The list shares ownership with the test's own pointers.
    auto& list = UIRenderer::sharedUIRenderer().currentViewsInWindowArray();
    for (const auto& piece : pieces) {
      list.push_back(piece);
      piece->render(window());
    }
  }
  kit::Window& window() { return pellora_->applicationMainWindow(); }
  static stDeviceObject& ui() { return stDeviceObject::sharedDevObj(); }
  static GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
  // Sets the UI copy's meter clock to the computer's (or `offsetMinutes` away from it).
  static void setMeterClock(int offsetMinutes) {
    // The offset is in minutes and time_t counts seconds: -30 gives a clock 1800 seconds behind
    // kFixedNow, 6 gives one 360 seconds ahead.
    time_t now = AppHarness::kFixedNow + offsetMinutes * 60;
    struct tm local {};
    localtime_r(&now, &local);
    // tm_year counts from 1900 while this field counts from 2000, so a tm_year of 125 becomes 25.
    // tm_mon starts at 0 for January, hence the + 1 for the month.
    ui().nYear_$date = local.tm_year + 1900 - 2000;
    ui().nMonth_$date = local.tm_mon + 1;
    ui().nDate_$date = local.tm_mday;
    ui().nHour_$time = local.tm_hour;
    // Seconds are dropped, so the meter clock can lie up to 59 seconds earlier than the offset
    // asks for. An offset of 6 minutes still leaves at least 301 seconds, just over the
    // five-minute limit.
    ui().nMinutes_$time = local.tm_min;
  }
  // The navigation items the current screen's panel selected (empty without a panel).
  static std::vector<int> selectedNavigation() {
    // An empty result has two meanings: the screen has no panel, or it has one with nothing
    // selected. Where the difference matters, check selectedNavigationPanel() as well.
    for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
      if (auto* nav = dynamic_cast<NavigationController*>(piece.get())) return nav->selectedTags();
    }
    return {};
  }
  static std::vector<NavigationController*> selectedNavigationPanel() {
    // Collects every panel instead of stopping at the first, so that a test can tell exactly one
    // from none or from a duplicate. The pointers are borrowed from the renderer's list and must
    // not be kept across the next execute(), which tears the screen down.
    std::vector<NavigationController*> panels;
    for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
      if (auto* nav = dynamic_cast<NavigationController*>(piece.get())) panels.push_back(nav);
    }
    return panels;
  }
  static MyStatusBar* statusBar() {
    for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
      if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) return bar;
    }
    return nullptr;
  }
  // The parts of the current screen in the order they were added to the window (below the
  // header bar), named "navigation", "status bar", the stand-in's part or "view" for a screen's
  // own main view.
  std::vector<std::string> windowParts() {
    std::vector<std::string> names;
    const auto& subviews = window().contentView().subviews();
    // Index 0 is the header bar, which stays in the window across screen changes, so the walk
    // starts at 1.
    for (size_t i = 1; i < subviews.size(); ++i) {
      kit::View* v = subviews[i].get();
      // A subview that no current piece accounts for keeps this name, so a stray or left-over view
      // makes the comparison with the expected parts fail instead of going unnoticed.
      std::string name = "?";
      for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
        if (auto* nav = dynamic_cast<NavigationController*>(piece.get()); nav && &nav->panel() == v) name = "navigation";
        if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get()); bar && &bar->Footerbar() == v) name = "status bar";
        if (auto* view = dynamic_cast<StandInScreenView*>(piece.get()); view && view == v) {
          name = view->part();
        } else if (auto* main = dynamic_cast<ScreenMainView*>(piece.get()); main && main == v) {
          name = "view";
        }
        if (auto* viewer = dynamic_cast<PrintController*>(piece.get()); viewer && viewer == v) name = "viewer";
      }
      names.push_back(name);
    }
    return names;
  }

  // Declared before pellora_, so it is constructed first and destroyed last.
  AppHarness app_;
  std::unique_ptr<PelloraView> pellora_;
};

TEST_F(DispatchTest, WithoutAMeterNoPieceIsAskedAndTheScreenIsTornDown) {
  std::vector<std::string> log;
  auto first = std::make_shared<RecordingPiece>("first", log);
  auto second = std::make_shared<RecordingPiece>("second", log);
  // With no meter connected this refusal must have no effect: execute() returns true and the log
  // holds no isValidate. The updateReportObject offered by the first piece is not called either.
  second->valid = false;
  second->offersCleanUp = true;
  first->offersUpdateReportObject = true;
  showPieces({first, second});
  std::weak_ptr<RecordingPiece> gone = second;

  EXPECT_TRUE(Controller::sharedController().execute(1, 15));
  // Each piece is finished before the next one starts, and its timers stop before it leaves the
  // window. cleanUpViews comes between the two, and only for the piece that offers it.
  EXPECT_EQ(log, (std::vector<std::string>{"first stopScreenTimers", "first removeFromWindow", "second stopScreenTimers",
                                           "second cleanUpViews", "second removeFromWindow"}));
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  // The test's own pointers must go first, since either would keep its piece alive. After that,
  // the weak pointer expires only if the renderer has let go of the piece too.
  first.reset();
  second.reset();
  EXPECT_TRUE(gone.expired()) << "a torn-down piece is released";
}

TEST_F(DispatchTest, WithAMeterTheSecondPiecesVetoStopsTheChangeAfterTheFirstSavedItsSettings) {
  // The connected meter is what brings in the veto pass; without it the pieces are torn down
  // unasked.
  ui().m_nIsDeviceConnected = 1;
  std::vector<std::string> log;
  auto first = std::make_shared<RecordingPiece>("first", log);
  auto second = std::make_shared<RecordingPiece>("second", log);
  auto third = std::make_shared<RecordingPiece>("third", log);
  first->valid = true;
  first->offersUpdateReportObject = true;
  second->valid = false;
  third->offersUpdateReportObject = true;
  showPieces({first, second, third});
  const int changes = Controller::sharedController().executedCount();

  EXPECT_FALSE(Controller::sharedController().execute(1, 15)) << "the caller is told of the refusal";
  // Asking and saving alternate piece by piece: the first is validated and saves before the second
  // is asked. A refusal therefore does not undo what earlier pieces saved, and the third piece is
  // neither asked nor saved. No tear-down call appears in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"first isValidate", "first updateReportObject", "second isValidate"}));
  EXPECT_EQ(Controller::sharedController().executedCount(), changes);
  EXPECT_EQ(UIRenderer::sharedUIRenderer().currentViews().size(), 3u);
  EXPECT_EQ(second->window(), &window()) << "the screen stays in place";
}

TEST_F(DispatchTest, CategoriesAndTagsWithoutAScreenLeaveAnEmptyWindow) {
  ActionMap& map = ActionMap::sharedActionMap();
  EXPECT_EQ(map.getAction(3), nullptr);
  EXPECT_EQ(map.getAction(-1), nullptr);
  // Asking twice for a category must give the same object, while different categories have
  // different ones.
  EXPECT_EQ(map.getAction(1), map.getAction(1));
  EXPECT_NE(map.getAction(0), map.getAction(2));
  for (auto [category, tag] : std::vector<std::pair<int, int>>{{3, 1}, {1, 10}, {1, 17}, {2, 17}, {2, -1}, {0, 3}}) {
    // A real screen is put up before each pair, so that the empty window afterwards proves the old
    // screen was torn down even where there is nothing to build, as for category 3, which has no
    // action at all.
    Controller::sharedController().execute(1, 15);
    ASSERT_FALSE(UIRenderer::sharedUIRenderer().currentViews().empty());
    Controller::sharedController().execute(category, tag);
    EXPECT_TRUE(UIRenderer::sharedUIRenderer().currentViews().empty()) << category << "/" << tag;
    EXPECT_EQ(window().contentView().subviews().size(), 1u) << "only the header bar stays; " << category << "/" << tag;
  }
}

TEST_F(DispatchTest, MeterActionBuildsEachScreenCleanInMeterMode) {
  struct Case {
    int tag;
    const char* model;
    std::vector<int> navigation;
    bool clearsDirty;
    std::vector<std::string> parts;
  };
  const std::vector<std::string> navStatusView{"navigation", "status bar", "view"};
  const Case cases[] = {
      {1, "EnterYourNameScreenModel", {}, false, navStatusView},
      {2, "TimeDateLanguageScreenModel", {}, false, navStatusView},
      {3, "ReadyToSaveScreenModel", {}, false, navStatusView},
      {5, "ProfileScreenModel", {0}, true, navStatusView},
      {6, "SettingsScreenModel", {1}, true, navStatusView},
      {7, "InsulinSettingScreenModel", {2, 300}, true, navStatusView},
      {8, "NotesComponentScreenModel", {2, 301}, true, navStatusView},
      {9, "ReminderComponentScreenModel", {3}, true, navStatusView},
      {11, "WeeklyPatternScreenModel", {4, 501}, true, navStatusView},
      {12, "InsulinCalculatorScreenModal", {4, 502}, true, navStatusView},
      {13, "BackUpScreenViewModel", {5}, true, {"navigation", "view", "status bar"}},
      {14, "PersonalizationScreenModel", {4, 500}, true, {"navigation", "view", "status bar"}},
      {15, "NoMeterConnectedModel", {}, false, navStatusView},
      {16, "MeterHasBeenUpdatedScreenModel", {}, false, navStatusView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // All three values start opposite to what a clean screen leaves, so a dispatch that skips its
    // reset shows up. Mode and guided flag must be reset for every tag; dirty must survive on the
    // rows with clearsDirty false.
    state().dirty = true;
    state().setIApplicationMode(1);
    state().setBGuidedMeterMode(true);
    Controller::sharedController().execute(1, c.tag);
    EXPECT_EQ(AppHarness::screenModelName(), c.model);
    EXPECT_EQ(selectedNavigation(), c.navigation);
    EXPECT_EQ(state().dirty, !c.clearsDirty);
    EXPECT_EQ(state().iApplicationMode(), 0);
    EXPECT_FALSE(state().bGuidedMeterMode());
    EXPECT_EQ(windowParts(), c.parts);
  }
}

TEST_F(DispatchTest, ReportActionBuildsEachReportScreen) {
  setMeterClock(0);
  struct Case {
    int tag;
    const char* model;
    std::vector<int> navigation;
    NavigationController::Menu menu;
    const char* statusPicture;
  };
  using Menu = NavigationController::Menu;
  const Case cases[] = {
      {0, "ReadyToCreateReportsViewModel", {}, Menu::None, "meter_connected.png"},
      {6, "ReadyToCreateScreenModel", {}, Menu::None, "meter_connected.png"},
      {8, "CreateReportsModel", {0}, Menu::Report, "meter_connected.png"},
      {9, "ReportSetModel", {1, 200}, Menu::Report, "meter_connected.png"},  // item 1 brings its first sub-item
      {10, "TimeFramePreferenceModel", {1, 201}, Menu::Report, "meter_connected.png"},
      {11, "GlucoseTargetPreferenceModel", {1, 202}, Menu::Report, "meter_connected.png"},
      {12, "MeterConnectedUpdatedAvailableModel", {}, Menu::Meter, "MeterSyncProblem.png"},
      {13, "ReportHomeModel", {}, Menu::Report, "meter_connected.png"},
      {14, "AutoSavePreferenceModel", {1, 203}, Menu::Report, "meter_connected.png"},
      {15, "PrintColorModel", {1, 204}, Menu::Report, "meter_connected.png"},
      {16, "QuickPrintModel", {1, 205}, Menu::Report, "meter_connected.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Controller::sharedController().execute(2, c.tag);
    EXPECT_EQ(AppHarness::screenModelName(), c.model);
    EXPECT_EQ(selectedNavigation(), c.navigation);
    // Checked apart from the tags, because rows such as 0 and 13 expect no selection and would
    // also pass with no panel at all. Tag 7 is left out of the table for this reason.
    ASSERT_EQ(selectedNavigationPanel().size(), 1u);
    EXPECT_EQ(selectedNavigationPanel().front()->menu(), c.menu);
    ASSERT_NE(statusBar(), nullptr);
    EXPECT_EQ(statusBar()->statusPictureName(), c.statusPicture);
  }
  // The viewer has no navigation panel.
  Controller::sharedController().execute(2, 7);
  EXPECT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
  EXPECT_TRUE(selectedNavigationPanel().empty());
  EXPECT_EQ(windowParts(), (std::vector<std::string>{"status bar", "viewer"}));
  // Reports home tells of a meter clock more than five minutes off.
  setMeterClock(6);
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(statusBar()->statusTextId(), 1279);
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 13));
}

TEST_F(DispatchTest, WelcomeActionFollowsTheMetersSetUpUpdateAndClock) {
  struct Case {
    int firstStart;
    int clockOffsetMinutes;
    int updateFlag;
    const char* model;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {0, 0, 0, "MeterGuidedWelcomeScreenModel", {"navigation", "view", "status bar"}},
      {1, 10, 0, "MeterOutOfSyncViewModel", {"navigation", "status bar", "view"}},
      {1, 4, 0, "MeterReadyToUseScreenModel", {"navigation", "status bar", "view"}},  // its meter box lies in its view
      {1, 0, 1, "MeterConnectedUpdatedAvailableModel", {"navigation", "view", "status bar"}},  // the same
      {2, 0, 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // The meter's fields are set anew for every row, since a screen built by an earlier row can
    // overwrite the UI copy. The once-displayed mark is cleared too, or the update row could be
    // passed over.
    ui().nFrstStrtUpSeq_$frststrt = c.firstStart;
    setMeterClock(c.clockOffsetMinutes);
    ShellUpdateState::setFlag(c.updateFlag);
    state().setBUpdateAvailableOnceDisplayed(false);
    Controller::sharedController().execute(0, 1);
    EXPECT_EQ(AppHarness::screenModelName(), c.model);
    EXPECT_EQ(windowParts(), c.parts);
  }
  // The update screen is shown once; then the meter's own screen.
  ui().nFrstStrtUpSeq_$frststrt = 1;
  setMeterClock(0);
  ShellUpdateState::setFlag(1);
  state().setBUpdateAvailableOnceDisplayed(false);
  Controller::sharedController().execute(0, 1);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterConnectedUpdatedAvailableModel");
  // Its meter box took the meter link's (empty) data over the UI copy: the clock is set again.
  setMeterClock(0);
  ui().nFrstStrtUpSeq_$frststrt = 1;
  Controller::sharedController().execute(0, 1);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterReadyToUseScreenModel");
  Controller::sharedController().execute(0, 2);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterOutOfSyncViewModel");
}

TEST_F(DispatchTest, MeterHomeShowsTheUpdateScreenOnceThenClearsTheAvailableFlag) {
  ui().nFrstStrtUpSeq_$frststrt = 1;
  setMeterClock(0);
  ShellUpdateState::setFlag(1);
  Controller::sharedController().execute(1, 4);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterConnectedUpdatedAvailableModel");
  EXPECT_EQ(ShellUpdateState::flag(), 0);
  EXPECT_TRUE(state().bUpdateAvailableOnceDisplayed());
  Controller::sharedController().execute(1, 4);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterReadyToUseScreenModel");
  EXPECT_EQ(windowParts(), (std::vector<std::string>{"navigation", "status bar", "view"}));
  // A meter clock that is behind counts as out of sync just like one that is ahead, which the
  // welcome test covers with 10 minutes.
  setMeterClock(-30);
  Controller::sharedController().execute(1, 4);
  EXPECT_EQ(AppHarness::screenModelName(), "MeterOutOfSyncViewModel");
}

TEST_F(DispatchTest, PendingNavigationStartsAtMeterCategoryTagZeroAndResetsToNone) {
  MeterNavigationID& pending = MeterNavigationID::sharedManager();
  EXPECT_EQ(pending.executeID(), 1);
  EXPECT_EQ(pending.actionTagID(), 0);
  pending.setActionTagID(9);
  // Carries out the pending pair, here category 1 with tag 9, so it must lead to the same screen
  // as execute(1, 9).
  ScreenOperations::saveToMeter_buttonAction();
  EXPECT_EQ(AppHarness::screenModelName(), "ReminderComponentScreenModel");
  ScreenOperations::resetMeterNavigationID();
  EXPECT_EQ(pending.actionTagID(), -1);
  // The reminder screen is still up at this point. With the tag at -1 it is torn down and nothing
  // replaces it.
  ScreenOperations::handleUIStatusBar();
  EXPECT_TRUE(UIRenderer::sharedUIRenderer().currentViews().empty()) << "no pending screen: nothing is built";
  EXPECT_TRUE(state().bViewCanChange());
}

}  // namespace
