// The application's loop: modes, timers bound to modes, posted work, nested modal loops and
// sessions, termination.
#include <thread>
#include <vector>

#include "Application.h"
#include "Button.h"
#include "EventInjector.h"
#include "HeadlessBackend.h"
#include "KitTestSupport.h"
#include "MalRunLoop.h"
#include "Timer.h"

using namespace kit;
using kittest::KitTest;

namespace {

// A borderless alert with three buttons; each button ends the modal loop with its number.
struct Alert {
  Window window{Rect(350, 50, 400, 150), Window::Borderless};
  std::vector<std::shared_ptr<Button>> buttons;
  Alert() {
    window.setCanBecomeKeyWindow(true);
    for (int i = 1; i <= 3; ++i) {
      // Laid out from the right: button 1 starts at x 255 and button 2 at x 110, which leaves a
      // gap of 15 between them.
      auto b = std::make_shared<Button>(Rect(400 - 145.0 * i, 20, 130, 31), "Button " + std::to_string(i));
      // The number is captured by value because the loop variable is gone by the time a button is
      // pressed.
      b->setAction([i](Control&) {
        Application::shared().stopModalWithCode(i);
      });
      window.contentView().addSubview(b);
      buttons.push_back(b);
    }
  }
};

class RunLoopTest : public KitTest {};

// Both timers are due at 1000 ms and differ only in their mode, so the log shows which mode the
// loop was running in when time passed.
TEST_F(RunLoopTest, DefaultModeTimerWaitsForModalLoopToEndWhileModalPanelTimerFiresInside) {
  Window alert(Rect(0, 0, 200, 100), Window::Titled);
  std::vector<std::string> log;
  auto defaultTimer = Timer::scheduled(1.0, false, [&](Timer&) { log.push_back("default"); });
  auto modalTimer = Timer::scheduled(1.0, false, [&](Timer&) {
    log.push_back("modal");
    Application::shared().stopModal();
  }, ModalPanelRunLoopMode);
  // Posted rather than called, because runModalForWindow blocks: the clock has to jump past both
  // due times from inside the modal loop.
  Application::performOnMainThread([&] { clock_->advance(1500); });
  int response = Application::shared().runModalForWindow(alert);
  EXPECT_EQ(response, ModalResponseStop);
  EXPECT_EQ(log, std::vector<std::string>{"modal"});
  EXPECT_TRUE(defaultTimer->isValid());
  EXPECT_TRUE(defaultTimer->isPending());
  runPending();  // back in the default mode: the late timer fires once
  EXPECT_EQ(log, (std::vector<std::string>{"modal", "default"}));
  EXPECT_FALSE(defaultTimer->isValid());
}

TEST_F(RunLoopTest, CommonModesTimerRepeatsInsideAndOutsideModalLoops) {
  Window panel(Rect(0, 0, 200, 100), Window::Titled);
  int ticks = 0, ticksInModal = 0;
  // Ticks are counted twice, overall and while a modal window is up. One tick before the loop and
  // three inside it give the total of 4 expected below.
  auto timer = Timer::scheduled(1.0, true, [&](Timer&) {
    ++ticks;
    if (Application::shared().modalWindow()) ++ticksInModal;
    if (ticksInModal == 3) Application::shared().stopModal();
  }, CommonRunLoopModes);
  advance(1000);
  EXPECT_EQ(ticks, 1);
  // Inside the loop each posted step moves time one interval on.
  std::function<void()> step = [&] {
    clock_->advance(1000);
    // Posts itself again while the modal window is up, so time keeps moving without a real wait.
    // It refers to step by reference, so step must outlive any posted run.
    if (Application::shared().modalWindow()) Application::performOnMainThread(step);
  };
  Application::performOnMainThread(step);
  Application::shared().runModalForWindow(panel);
  EXPECT_EQ(ticksInModal, 3);
  EXPECT_EQ(ticks, 4);
  // Five more intervals pass after this, and the unchanged count shows that an invalidated timer
  // stays silent.
  timer->invalidate();
  advance(5000);
  EXPECT_EQ(ticks, 4);
}

TEST_F(RunLoopTest, ModalLoopAbortedFromATimer) {
  Window progress(Rect(0, 0, 650, 210), Window::Borderless);
  // The timer is bound to the modal mode so that it can fire inside the loop it has to abort; 0.1
  // s matches the 100 ms posted below.
  auto timer = Timer::scheduled(0.1, false, [](Timer&) { Application::shared().abortModal(); }, ModalPanelRunLoopMode);
  Application::performOnMainThread([&] { clock_->advance(100); });
  EXPECT_EQ(Application::shared().runModalForWindow(progress), ModalResponseAbort);
  EXPECT_EQ(Application::shared().modalWindow(), nullptr);
}

TEST_F(RunLoopTest, ModalAlertReturnsThePressedButtonAndRefusesOtherWindows) {
  Window main(Rect(100, 100, 1024, 746), Window::Titled | Window::Closable);
  int mainClicks = 0;
  auto mainButton = std::make_shared<Button>(Rect(10, 10, 100, 30), "Main");
  mainButton->setAction([&](Control&) { ++mainClicks; });
  main.contentView().addSubview(mainButton);
  main.makeKeyAndOrderFront();

  for (int pressed : {1, 2, 3}) {
    Alert alert;
    Window* seenModal = nullptr;
    // The cast to a reference throws if the back end is not the headless one, which is needed here
    // for its beep count.
    auto& backend = dynamic_cast<HeadlessBackend&>(Application::shared().backend());
    int beepsBefore = backend.beeps();
    // Runs once the modal loop has started. The first click must be refused, and the second
    // presses the button whose code ends the loop; without it runModalForWindow would not return.
    Application::performOnMainThread([&] {
      seenModal = Application::shared().modalWindow();
      EXPECT_FALSE(EventInjector::click(*mainButton));  // refused while the alert runs
      EXPECT_TRUE(EventInjector::click(*alert.buttons[static_cast<size_t>(pressed - 1)]));
    });
    int response = Application::shared().runModalForWindow(alert.window);
    EXPECT_EQ(response, pressed);
    EXPECT_EQ(seenModal, &alert.window);
    // The one extra beep belongs to the refused click on the main window.
    EXPECT_EQ(backend.beeps(), beepsBefore + 1);
    alert.window.orderOut();
  }
  EXPECT_EQ(mainClicks, 0);
  // The same click that was refused three times now goes through, so it was the modal loop that
  // blocked it and not the button.
  EXPECT_TRUE(EventInjector::click(*mainButton));
  EXPECT_EQ(mainClicks, 1);
  EXPECT_EQ(Application::shared().keyWindow(), &main);
}

TEST_F(RunLoopTest, NestedModalLoopsStopInnermostFirst) {
  Window outer(Rect(0, 0, 300, 200), Window::Titled), inner(Rect(0, 0, 200, 100), Window::Titled);
  std::vector<std::string> log;
  // The innermost block is posted before the inner loop starts, so the inner loop is the one that
  // runs it. Code 7 therefore ends the inner loop, control returns here with the outer window
  // modal again, and code 9 ends the outer loop.
  Application::performOnMainThread([&] {
    log.push_back("outer running");
    Application::performOnMainThread([&] {
      EXPECT_EQ(Application::shared().modalWindow(), &inner);
      Application::shared().stopModalWithCode(7);
    });
    log.push_back("inner " + std::to_string(Application::shared().runModalForWindow(inner)));
    EXPECT_EQ(Application::shared().modalWindow(), &outer);
    Application::shared().stopModalWithCode(9);
  });
  log.push_back("outer " + std::to_string(Application::shared().runModalForWindow(outer)));
  EXPECT_EQ(log, (std::vector<std::string>{"outer running", "inner 7", "outer 9"}));
}

TEST_F(RunLoopTest, ModalSessionContinuesUntilStoppedAndRunsModalTimers) {
  Window progress(Rect(0, 0, 650, 210), Window::Borderless);
  int polls = 0;
  auto poll = Timer::scheduled(1.0, true, [&](Timer&) {
    if (++polls == 2) Application::shared().stopModal();
  }, ModalPanelRunLoopMode);
  auto* session = Application::shared().beginModalSession(progress);
  EXPECT_EQ(Application::shared().currentMode(), ModalPanelRunLoopMode);
  int turns = 0, answer = ModalResponseContinue;
  // A session returns after each turn, so the test moves time itself, 500 ms a turn. The second
  // poll is due at 2000 ms, after four moves, and stops the session. The limit of 100 turns keeps
  // a session that never stops from hanging the test.
  while ((answer = Application::shared().runModalSession(session)) == ModalResponseContinue && turns < 100) {
    ++turns;
    clock_->advance(500);
  }
  Application::shared().endModalSession(session);
  poll->invalidate();
  EXPECT_EQ(answer, ModalResponseStop);
  EXPECT_EQ(polls, 2);
  EXPECT_GE(turns, 3);
}

TEST_F(RunLoopTest, WorkPostedFromOtherThreadsRunsInOrderInsideModalLoops) {
  Window panel(Rect(0, 0, 200, 100), Window::Titled);
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) Application::performOnMainThread([&order, i] { order.push_back(i); });
    // Posted last from the same thread, so the loop cannot stop before the 50 numbers have run if
    // order is kept. The vector needs no lock, since the posted blocks that fill it run on the
    // main thread.
    Application::performOnMainThread([] { Application::shared().stopModal(); });
  });
  Application::shared().runModalForWindow(panel);
  poster.join();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(RunLoopTest, ContinuousButtonRepeatsInEventTrackingModeAndHoldsDefaultTimers) {
  Window window(Rect(0, 0, 300, 200), Window::Titled);
  auto arrow = std::make_shared<Button>(Rect(10, 10, 40, 40), ">");
  arrow->setContinuous(true);
  int actions = 0, defaultFired = 0;
  arrow->setAction([&](Control&) { ++actions; });
  window.contentView().addSubview(arrow);
  // Due after 100 ms, but bound to the default mode, so it is held for as long as the button is
  // being tracked and fires once after the release.
  auto defaultTimer = Timer::scheduled(0.1, false, [&](Timer&) { ++defaultFired; });

  Point inside = EventInjector::centerOf(*arrow);
  EventInjector::mouseDown(window, inside);
  EXPECT_EQ(Application::shared().currentMode(), EventTrackingRunLoopMode);
  EXPECT_EQ(actions, 1);  // at once
  advance(400);
  EXPECT_EQ(actions, 1);
  advance(100);
  EXPECT_EQ(actions, 2);  // after the first delay
  // Two separate steps give the loop a run at each 25 ms interval, taking the count from 2 to 3
  // and then to 4.
  advance(25);
  advance(25);
  EXPECT_EQ(actions, 4);  // then at each interval
  EXPECT_EQ(defaultFired, 0);
  // The button covers x and y from 10 to 50, so this point is well outside it while the mouse is
  // still down.
  EventInjector::mouseDrag(window, {200, 150});  // outside: no repeats
  advance(100);
  EXPECT_EQ(actions, 4);
  EventInjector::mouseUp(window, {200, 150});
  EXPECT_EQ(Application::shared().currentMode(), DefaultRunLoopMode);
  runPending();
  EXPECT_EQ(defaultFired, 1);
  advance(1000);
  EXPECT_EQ(actions, 4);
}

// Refuses the first request to terminate and agrees to later ones, counting the calls so that a
// test can check both answers.
class CountingDelegate : public ApplicationDelegate {
 public:
  int launched = 0, asked = 0, willTerminate = 0;
  void applicationDidFinishLaunching() override { ++launched; }
  TerminateReply applicationShouldTerminate() override {
    return ++asked == 1 ? TerminateReply::Cancel : TerminateReply::Now;
  }
  void applicationWillTerminate() override { ++willTerminate; }
};

TEST_F(RunLoopTest, RunEndsWhenTheDelegateAgreesToTerminate) {
  CountingDelegate delegate;
  Application& app = Application::shared();
  app.setDelegate(&delegate);
  Window window(Rect(0, 0, 100, 100), Window::Titled);
  int modalAnswer = 0;
  Application::performOnMainThread([&] {
    app.terminate();  // refused
    EXPECT_EQ(delegate.willTerminate, 0);
    // Posted before the modal loop starts, so the second request arrives inside it. Agreeing has
    // to unwind both loops: the modal one returns the abort code, then run returns.
    Application::performOnMainThread([&] { app.terminate(); });  // accepted inside a modal loop
    modalAnswer = app.runModalForWindow(window);
  });
  app.run();
  // The delegate is a local object and the application is shared between tests, so it must be
  // detached before it goes out of scope.
  app.setDelegate(nullptr);
  EXPECT_EQ(delegate.launched, 1);
  EXPECT_EQ(delegate.asked, 2);
  EXPECT_EQ(delegate.willTerminate, 1);
  EXPECT_EQ(modalAnswer, ModalResponseAbort);
  EXPECT_FALSE(app.isRunning());
}

}  // namespace
