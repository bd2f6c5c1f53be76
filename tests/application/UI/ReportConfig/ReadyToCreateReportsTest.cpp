// The ready-to-create-reports screen as report action 0 builds it: its texts and parts, the meter
// box's state for the meter's clock and set-up, Create reports, and Meter details switching the
// application to meter mode on the right meter screen.
#include <gtest/gtest.h>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ReadyToCreateReportsView.h"
#include "ScreenOperations.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

// Looks up the wording under its id in the application's own configuration, so the tests fix which
// entry a control shows and not the words themselves.
std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

class ReadyToCreateReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.launch();
    app_.skipSplash();
    // The shared device object outlives a test, and the Meter details test sets this flag to 0, so
    // every test starts again from 1, the meter that is set up.
    stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = 1;
  }
  // Gives null when the screen did not open, so each caller asserts the pointer first. Callers
  // take a new pointer after every call instead of keeping the one from an earlier screen.
  ReadyToCreateReportsView* show() {
    Controller::sharedController().execute(2, 0);
    return AppHarness::currentPiece<ReadyToCreateReportsView>();
  }
  AppHarness app_;
};

TEST_F(ReadyToCreateReportsTest, ShowsItsPartsAndTheMeterBoxFollowsTheMetersClock) {
  struct Case {
    int clockOffsetSeconds;
    int boxStatus;
  };
  // The offsets cover both directions: 360 is six minutes one way, -600 ten minutes the other, and
  // both must give the out-of-sync box. The exact limit between 0 and 360 is not fixed here.
  for (const Case c : {Case{0, MeterControl::kNormal}, Case{360, MeterControl::kClockOutOfSync},
                       Case{-600, MeterControl::kClockOutOfSync}}) {
    SCOPED_TRACE(c.clockOffsetSeconds);
    AppHarness::setMeterClock(c.clockOffsetSeconds);
    ReadyToCreateReportsView* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(AppHarness::screenModelName(), "ReadyToCreateReportsViewModel");
    EXPECT_EQ(view->meterView()->shownStatus(), c.boxStatus);
    // Compares addresses: the last piece of the current screen must be the very box the view
    // holds, not a second one that looks the same.
    EXPECT_EQ(AppHarness::currentScreen().back().get(), view->meterView().get()) << "the box's clock stops with the screen";
  }
  // The loop's pointer is out of scope here. The screen looked at from now on is the one from the
  // last case, with the clock 600 seconds off.
  ReadyToCreateReportsView* view = AppHarness::currentPiece<ReadyToCreateReportsView>();
  EXPECT_EQ(view->headerTextField().stringValue(), text(1226));
  EXPECT_EQ(view->subHeaderTextField().stringValue(), text(1562));
  EXPECT_EQ(view->customMessage().stringValue(), text(1358));
  EXPECT_EQ(view->createReports_button().title(), text(1062));
  EXPECT_EQ(view->meterDetails_button().title(), text(1174));
  EXPECT_EQ(view->meterDetails_button().frame().x,
            view->createReports_button().frame().maxX() + state().twentyPixelMeasure());
  NavigationController* nav = AppHarness::currentPiece<NavigationController>();
  ASSERT_NE(nav, nullptr);
  // Two forms count as no entry: no labels at all, or a first label holding a single blank.
  EXPECT_TRUE(nav->labelSet().empty() || nav->labelSet()[0]->stringValue() == " ") << "the panel shows no entry";
  ASSERT_NE(AppHarness::currentPiece<MyStatusBar>(), nullptr);
  // rfind with position 0 matches only at the very start, so this refuses texts that begin with
  // "ID:" and lets one pass that has it further in.
  for (const std::string& shown : AppHarness::labelTexts(app_.mainWindow().contentView()))
    EXPECT_EQ(shown.rfind("ID:", 0), std::string::npos) << shown;
  AppHarness::writePNG(app_.mainWindow(), "ready-to-create-reports");
}

TEST_F(ReadyToCreateReportsTest, CreateReportsOpensTheCreationScreenAndMarksTheGuideDone) {
  AppHarness::setMeterClock();
  // Cleared before the screen opens, so that the true expected at the end has to be set on the way
  // and cannot be left over from an earlier test.
  state().setBGuidedReportCompleted(false);
  ReadyToCreateReportsView* view = show();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(AppHarness::click(view->createReports_button()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 8));
  EXPECT_TRUE(state().bGuidedReportCompleted());
}

TEST_F(ReadyToCreateReportsTest, MeterDetailsLeadsToTheProfileOrTheSetUpInMeterMode) {
  struct Case {
    int firstStart;
    int tag;
  };
  AppHarness::setMeterClock();
  // A set-up meter (1) leads to tag 5, one before its set-up (0) to tag 1.
  for (const Case c : {Case{1, 5}, Case{0, 1}}) {
    SCOPED_TRACE(c.firstStart);
    stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = c.firstStart;
    ScreenOperations::setTabsState(false);
    // Both menus start in the opposite of the expected end state, so the 1 and 0 checked after the
    // click show a real switch in each round.
    app_.delegate().setReportMenuState(1);
    app_.delegate().setMeterMenuState(0);
    ReadyToCreateReportsView* view = show();
    ASSERT_NE(view, nullptr);
    if (c.firstStart == 0) {
      EXPECT_EQ(view->meterView()->shownStatus(), MeterControl::kNotSetUp);
      // The button object exists even now, and having no superview is what keeps it off the
      // screen.
      EXPECT_EQ(view->meterView()->profile_Button()->superview(), nullptr) << "no box button before the set-up";
    }
    ASSERT_TRUE(AppHarness::click(view->meterDetails_button()));
    // The first number is the mode: 1 here, while show() came in with 2. The second must agree
    // with the tag kept by MeterNavigationID.
    EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, c.tag));
    EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), c.tag);
    EXPECT_EQ(state().iApplicationMode(), 0);
    EXPECT_EQ(app_.delegate().meterMenuState(), 1);
    EXPECT_EQ(app_.delegate().reportMenuState(), 0);
  }
  // The set-up meter's box button does the same.
  stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = 1;
  // The loop ended in meter mode with a meter not set up, so the flag, the tabs and the screen are
  // all put back before the box's own button is tried.
  ScreenOperations::setTabsState(false);
  ReadyToCreateReportsView* view = show();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(AppHarness::click(*view->meterView()->profile_Button()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, 5));
  EXPECT_EQ(state().iApplicationMode(), 0);
}

}  // namespace
