// The save cycle of the meter editors against a scripted meter link and the virtual clock: what
// the status bar shows, when the windows come and go, and what is left behind when a save fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "UIRenderer.h"
#include "WriteBackController.h"

using vantrel::testing::AppHarness;
using Result = WriteBackController::Result;

namespace {

// A meter link whose write ends after `endAfterPolls` polls (never when negative).
class ScriptedLink : public MeterWriteLink {
 public:
  int endAfterPolls = 2;
  bool failedSlot = false;
  int disconnectAfterPolls = -1;
  int polls = 0;
  int cleared = 0;
  bool marked = false;

  void markStart() override { marked = true; }
  Progress progress() override {
    ++polls;
    Progress p;
    p.ended = endAfterPolls >= 0 && polls >= endAfterPolls;
    p.failedSlot = p.ended && failedSlot;
    p.connected = disconnectAfterPolls < 0 || polls < disconnectAfterPolls;
    return p;
  }
  void clearErrorSlots() override { ++cleared; }
  void dropStaged() override { ++dropped; }
  void awaitMeterRecords(int) override {
    if (events != nullptr) *events += "await ";
  }
  int dropped = 0;
  std::string* events = nullptr;  // where the wait for the meter's records is noted
};

// Progress window and alert as a person sees them: the progress window holds a modal session
// (so default-mode timers wait), its completion display lasts a second.
class RecordingWindows : public WriteBackWindows {
 public:
  std::string events;
  std::function<void()> answer;
  int alerts = 0;

  void openProgress() override {
    events += "open ";
    window_ = std::make_unique<kit::Window>(kit::Rect{0, 0, 650, 210}, kit::Window::Borderless);
    session_ = kit::Application::shared().beginModalSession(*window_);
  }
  void completeProgress() override {
    events += "complete ";
    endTimer_ = kit::Timer::scheduled(1.0, false, [this](kit::Timer&) { endSession(); }, kit::CommonRunLoopModes);
  }
  void closeProgress() override {
    events += "close ";
    endSession();
  }
  bool progressOpen() const override { return session_ != nullptr; }
  void showFailureAlert(std::function<void()> answered) override {
    // What a person would see: the alert alone, or the alert over a progress window still up.
    events += progressOpen() ? "alert-over-progress " : "alert ";
    ++alerts;
    answer = std::move(answered);
  }
  void pressAlertButton() {
    auto a = std::move(answer);
    answer = nullptr;
    if (a) a();
  }

 private:
  void endSession() {
    if (session_ == nullptr) return;
    kit::Application::shared().endModalSession(session_);
    session_ = nullptr;
  }
  std::unique_ptr<kit::Window> window_;
  kit::Application::ModalSession* session_ = nullptr;
  std::shared_ptr<kit::Timer> endTimer_;
};

class WriteBackControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    statusBar_ = std::make_shared<MyStatusBar>();
    statusBar_->setMyStatusBarRect({0, 0, 1024, 40});
    statusBar_->createMystatusBar(8);
    UIRenderer::sharedUIRenderer().setCurrentViewsInWindowArray({statusBar_});
    MeterNavigationID::sharedManager().setActionTagID(4);
    NavigationController::setRepeatBlock(4);
  }
  // Starts a save whose write answers `answer`, recording the statuses after each second.
  void save(int answer, double seconds) {
    controller_ = WriteBackController::create(policy_, link_, windows_);
    statuses_ = {statusBar_->status()};
    controller_->start([answer] { return answer; }, [this](Result r) { finished_.push_back(r); });
    statuses_.push_back(statusBar_->status());
    for (double t = 0; t < seconds; t += 0.5) {
      app_.advanceSeconds(0.5);
      if (statuses_.back() != statusBar_->status()) statuses_.push_back(statusBar_->status());
    }
  }
  GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
  void expectKeptOnEditor() {
    EXPECT_TRUE(state().dirty);
    EXPECT_FALSE(state().bCanChangeLeftNavigation());
    EXPECT_TRUE(state().bCanceledOperation());
    EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), policy_.ownTag);
    EXPECT_EQ(NavigationController::repeatBlock(), 0);
    EXPECT_FALSE(windows_->progressOpen());
    EXPECT_EQ(statusBar_->status(), 8) << "back to the editor's own status, never 'saving complete'";
    EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(), 10), 0);
  }

  AppHarness app_;
  WriteBackPolicy policy_{.ownTag = 7};
  std::shared_ptr<ScriptedLink> link_ = std::make_shared<ScriptedLink>();
  std::shared_ptr<RecordingWindows> windows_ = std::make_shared<RecordingWindows>();
  std::shared_ptr<MyStatusBar> statusBar_;
  std::shared_ptr<WriteBackController> controller_;
  std::vector<int> statuses_;
  std::vector<Result> finished_;
};

TEST_F(WriteBackControllerTest, SuccessShowsSavingThenCompleteThenConnectedAfterTheWindowHasGone) {
  save(0, 2.0);
  EXPECT_TRUE(link_->marked);
  EXPECT_EQ(link_->polls, 2);
  EXPECT_EQ(statuses_, (std::vector<int>{8, 2, 10}));
  EXPECT_TRUE(windows_->progressOpen()) << "the completion display is still up";
  // The success pause (0.5 s) has long passed, but it waits for the window's session to end.
  EXPECT_TRUE(finished_.empty());
  app_.advanceSeconds(1.0);
  EXPECT_FALSE(windows_->progressOpen());
  EXPECT_EQ(statusBar_->status(), 5);
  EXPECT_EQ(finished_, std::vector<Result>{Result::Saved});
  EXPECT_EQ(windows_->events, "open complete ");
  EXPECT_FALSE(state().dirty);
  EXPECT_EQ(link_->cleared, 0);
  EXPECT_EQ(controller_->result(), Result::Saved);
}

TEST_F(WriteBackControllerTest, EveryFailureShowsOneAlertAndKeepsTheUserOnTheEditor) {
  struct Case {
    const char* name;
    int answer;               // what the write operations answer
    int endAfterPolls;        // -1: the write never ends
    bool failedSlot;
    int disconnectAfterPolls; // -1: the meter stays
    Result expected;
    double failsAfterSeconds;  // the alert comes up then (0: at once, without a progress window)
  };
  const Case cases[] = {
      {"failed command", 0, 3, true, -1, Result::CommandFailed, 3},
      {"meter pulled", 0, -1, false, 2, Result::Detached, 2},
      {"write refused", -6, 1, false, -1, Result::Refused, 0},
      {"not supported", -8, 1, false, -1, Result::Refused, 0},
      {"no meter link", GlobalVariableClass::kNoMeterLink, 1, false, -1, Result::NoMeterLink, 0},
      {"no answer", 0, -1, false, -1, Result::TimedOut, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    state().dirty = false;
    state().setBCanChangeLeftNavigation(true);
    state().setBCanceledOperation(false);
    link_ = std::make_shared<ScriptedLink>();
    link_->endAfterPolls = c.endAfterPolls;
    link_->failedSlot = c.failedSlot;
    link_->disconnectAfterPolls = c.disconnectAfterPolls;
    windows_ = std::make_shared<RecordingWindows>();
    link_->events = &windows_->events;
    finished_.clear();

    save(c.answer, c.failsAfterSeconds > 0 ? c.failsAfterSeconds - 0.5 : 0);
    if (c.failsAfterSeconds > 0) {
      EXPECT_EQ(windows_->alerts, 0) << "no alert before the end";
      app_.advanceSeconds(0.5);
    }
    ASSERT_EQ(windows_->alerts, 1);
    EXPECT_FALSE(windows_->progressOpen()) << "the progress window has gone before the alert";
    // The windows' events from the wait for the meter's records on (all of them without one).
    auto fromAwait = [this] {
      const std::string& events = windows_->events;
      return events.substr(std::min(events.find("await "), events.size()));
    };
    EXPECT_EQ(fromAwait(), "await close alert ")
        << "the meter's records are awaited with the progress window up, which closes before the alert";
    EXPECT_EQ(statusBar_->status(), kStatusSavingFailed) << "the status bar tells the outcome while the alert is up";
    EXPECT_EQ(statusBar_->meterstatus().stringValue(), AppConfig::sharedConfigFile().getValueOfKey(9620));
    int pollsAtAlert = link_->polls;
    app_.advanceSeconds(5);
    EXPECT_EQ(windows_->alerts, 1) << "the poll stopped before the alert";
    EXPECT_EQ(link_->polls, pollsAtAlert);
    EXPECT_TRUE(finished_.empty()) << "the save ends with the alert's answer";
    EXPECT_EQ(statusBar_->status(), kStatusSavingFailed);

    windows_->pressAlertButton();
    EXPECT_EQ(finished_, std::vector<Result>{c.expected});
    EXPECT_EQ(link_->cleared, 1);
    EXPECT_EQ(link_->dropped, c.answer != 0 ? 1 : 0) << "a write not taken drops what it staged";
    EXPECT_EQ(fromAwait(), "await close alert ") << "nothing more after the answer";
    expectKeptOnEditor();
    app_.advanceSeconds(2);
    EXPECT_EQ(statusBar_->status(), 8);
  }
}

TEST_F(WriteBackControllerTest, ASaveOutlivesItsScreenAndFollowsThePendingNavigationWhenAsked) {
  policy_.followPendingNavigation = true;
  policy_.pollSeconds = 0.5;
  MeterNavigationID::sharedManager().setExecuteID(2);  // a switch to the report tab asked for the save
  int screensBuilt = Controller::sharedController().executedCount();
  save(0, 0);
  // The screen goes: the controller still holds the status bar and itself.
  UIRenderer::sharedUIRenderer().setCurrentViewsInWindowArray({});
  std::weak_ptr<WriteBackController> weak = controller_;
  controller_.reset();
  ASSERT_FALSE(weak.expired());
  app_.advanceSeconds(3);
  EXPECT_EQ(statusBar_->status(), 5);
  EXPECT_EQ(finished_, std::vector<Result>{Result::Saved});
  EXPECT_TRUE(weak.expired()) << "released once its last timer has run";
  EXPECT_EQ(Controller::sharedController().executedCount(), screensBuilt) << "the report tab's navigation is not the meter's";
}

}  // namespace
