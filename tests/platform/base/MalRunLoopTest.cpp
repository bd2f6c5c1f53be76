/*
 * Drives timers, posted work and stop requests through a run loop and checks what ran, in which
 * order and on which thread. Under the virtual clock time stands still until a test advances it,
 * so the usual steps are to add timers, advance, run until idle and compare. Tests with a worker
 * thread have it obtain its own loop from MalRunLoop::current() and publish that before the test
 * thread goes on. The installed clock is shared by the threads, so each test that sets one puts
 * nullptr back at its end.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "MALTimer.h"
#include "MalClock.h"
#include "MalRunLoop.h"

namespace {

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
  }
  void TearDown() override { MalClock::setInstance(nullptr); }
  std::shared_ptr<MalVirtualClock> clock_;
};

TEST_F(VirtualClockTest, DueTimersFireInOrderOfDueTimeThenCreation) {
  MalRunLoop loop;
  std::vector<std::string> fired;
  loop.addTimer(300, false, [&] { fired.push_back("c300"); });
  loop.addTimer(100, false, [&] { fired.push_back("a100"); });
  loop.addTimer(100, false, [&] { fired.push_back("b100"); });
  loop.addTimer(5000, false, [&] { fired.push_back("late"); });
  loop.runUntilIdle();
  EXPECT_TRUE(fired.empty()) << "nothing is due before the clock moves";

  // All three come due in this one step: c300 was added first yet fires last, and the tie at 100
  // is settled by creation order.
  clock_->advance(300);
  loop.runUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"a100", "b100", "c300"}));
  EXPECT_EQ(loop.timerCount(), 1u);
}

TEST_F(VirtualClockTest, RepeatingTimerFiresOncePerIntervalPassed) {
  MalRunLoop loop;
  int ticks = 0;
  auto id = loop.addTimer(60000, true, [&] { ++ticks; });
  clock_->advance(59999);
  loop.runUntilIdle();
  EXPECT_EQ(ticks, 0);
  clock_->advance(1);
  loop.runUntilIdle();
  EXPECT_EQ(ticks, 1);
  // From 60000 this goes to 240010, past the due times 120000, 180000 and 240000, so one run of
  // the loop owes three more ticks: 1 + 3 = 4.
  clock_->advance(3 * 60000 + 10);
  loop.runUntilIdle();
  EXPECT_EQ(ticks, 4);
  loop.cancelTimer(id);
  clock_->advance(600000);
  loop.runUntilIdle();
  EXPECT_EQ(ticks, 4);
}

TEST_F(VirtualClockTest, TimerFiresOnTheLoopOfItsOwnThread) {
  MalRunLoop* workerLoop = nullptr;
  std::atomic<bool> ready{false};
  std::atomic<bool> fired{false};
  std::thread::id firedOn;
  std::thread worker([&] {
    workerLoop = &MalRunLoop::current();
    workerLoop->addTimer(1500, false, [&] {
      firedOn = std::this_thread::get_id();
      fired = true;
      workerLoop->stop();
    });
    // Set only after the timer was added at time 0. Were the clock advanced first, the timer would
    // be due at 3000, the loop would never stop and the join would hang.
    ready = true;
    workerLoop->run();
  });
  while (!ready) std::this_thread::yield();
  clock_->advance(1500);  // wakes the worker's loop, which is blocked in run()
  worker.join();
  EXPECT_TRUE(fired);
  EXPECT_NE(firedOn, std::this_thread::get_id());
}

struct CountingUser {
  int calls = 0;
  bool cancelInside = false;
};

void countTick(MALTimer* timer, void* user) {
  auto* counting = static_cast<CountingUser*>(user);
  ++counting->calls;
  if (counting->cancelInside) MalCancelTimer(timer);
}

TEST_F(VirtualClockTest, MalTimerOneShotRepeatAndCancelFromItsOwnCallback) {
  MalRunLoop& loop = MalRunLoop::current();
  CountingUser once, repeating, selfCancel;
  selfCancel.cancelInside = true;
  MALTimer* oneShot = MalCreateTimer(1500, false, countTick, &once);
  MALTimer* rep = MalCreateTimer(1000, true, countTick, &repeating);
  // The handle isn't kept, because the callback cancels this timer on its first tick.
  MalCreateTimer(1000, true, countTick, &selfCancel);
  clock_->advance(1499);
  loop.runUntilIdle();
  EXPECT_EQ(once.calls, 0);
  clock_->advance(1);
  loop.runUntilIdle();
  EXPECT_EQ(once.calls, 1);
  // The clock goes from 1500 to 11500: the repeating timer, which ticked once at 1000, now ticks
  // at 2000 to 11000, ten more.
  clock_->advance(10000);
  loop.runUntilIdle();
  EXPECT_EQ(once.calls, 1);
  EXPECT_EQ(repeating.calls, 11);
  EXPECT_EQ(selfCancel.calls, 1) << "a timer cancelled from its own callback never fires again";
  MalCancelTimer(rep);
  MalCancelTimer(oneShot);  // a fired one-shot timer is still the caller's to release
  clock_->advance(10000);
  loop.runUntilIdle();
  EXPECT_EQ(repeating.calls, 11);
}

TEST(MalRunLoopTest, PostRunsWorkOnTheTargetThreadInOrder) {
  MalRunLoop* workerLoop = nullptr;
  std::atomic<bool> ready{false};
  std::vector<int> order;
  std::thread::id ranOn;
  std::thread worker([&] {
    workerLoop = &MalRunLoop::current();
    ready = true;
    workerLoop->run();
  });
  while (!ready) std::this_thread::yield();
  for (int i = 0; i < 100; ++i) workerLoop->post([&order, i] { order.push_back(i); });
  // Posted last, so the stop runs behind the hundred others; the join then makes order and ranOn
  // readable here.
  workerLoop->post([&] {
    ranOn = std::this_thread::get_id();
    workerLoop->stop();
  });
  worker.join();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

// A thread's loop is destroyed when the thread ends. A post or stop from another thread that
// lets the loop end must not touch it (or its wake-up descriptor) afterwards; work still queued
// when a loop goes is dropped unrun, and what its captures post while they go is refused.
TEST(MalRunLoopTest, PostAndStopRaceTheLoopThreadEnding) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<MalRunLoop*> workerLoop{nullptr};
    // The loop is published before run() is entered, so a stop may arrive first; the join relies
    // on such a stop being remembered.
    std::thread worker([&] {
      MalRunLoop& loop = MalRunLoop::current();
      workerLoop = &loop;
      loop.run();
    });
    while (workerLoop.load() == nullptr) std::this_thread::yield();
    MalRunLoop* loop = workerLoop.load();
    // Even rounds stop from work on the loop's own thread, odd ones straight from this thread.
    if (round % 2 == 0) {
      EXPECT_TRUE(loop->post([loop] { loop->stop(); }));
    } else {
      loop->stop();
    }
    worker.join();
  }
}

// A stop that comes before run() (a quit signal, or another thread racing the loop's start) is not
// lost: that run ends at once, and the next run runs again until its own stop.
TEST(MalRunLoopTest, AStopBeforeRunEndsThatRunOnly) {
  MalRunLoop loop;
  loop.stop();
  loop.run();
  bool ran = false;
  ASSERT_TRUE(loop.post([&] {
    ran = true;
    loop.stop();
  }));
  loop.run();
  EXPECT_TRUE(ran);
}

TEST(MalRunLoopTest, WorkQueuedWhenTheLoopGoesIsDroppedAndLaterPostsAreRefused) {
  // Posts from its destructor, so that the attempt falls in the moment the loop lets go of its
  // queued work.
  struct PostsWhenDropped {
    PostsWhenDropped(MalRunLoop* loop, bool* ran, bool* refused) : loop(loop), ran(ran), refused(refused) {}
    ~PostsWhenDropped() { *refused = !loop->post([ran = ran] { *ran = true; }); }
    MalRunLoop* loop;
    bool* ran;
    bool* refused;
  };
  bool ran = false;
  bool refused = false;
  {
    MalRunLoop loop;
    auto guard = std::make_shared<PostsWhenDropped>(&loop, &ran, &refused);
    ASSERT_TRUE(loop.post([guard, &ran] { ran = true; }));
    // Leaves the queued work holding the last reference, so the destructor runs as the loop goes
    // at the end of this block.
    guard.reset();
  }
  EXPECT_FALSE(ran) << "queued work ran on a loop being destroyed";
  EXPECT_TRUE(refused);
}

TEST(MalRunLoopTest, RealClockTimerWaitsAboutItsInterval) {
  MalRunLoop loop;
  MalRealClock real;
  int64_t start = real.nowMs();
  int64_t firedAt = 0;
  loop.addTimer(150, false, [&] { firedAt = real.nowMs(); });
  ASSERT_TRUE(loop.runUntil([&] { return firedAt != 0; }, 30000));
  // Only the lower bound is checked, since a busy machine may fire the timer late.
  EXPECT_GE(firedAt - start, 150);
}

TEST(MalRunLoopTest, TimerCancelledFromAnotherThreadDoesNotFire) {
  auto clock = std::make_shared<MalVirtualClock>();
  MalClock::setInstance(clock);
  MalRunLoop loop;
  int fired = 0;
  auto id = loop.addTimer(100, true, [&] { ++fired; });
  // Joined at once, so the cancel is complete before the clock passes ten intervals.
  std::thread([&] { loop.cancelTimer(id); }).join();
  clock->advance(1000);
  loop.runUntilIdle();
  EXPECT_EQ(fired, 0);
  MalClock::setInstance(nullptr);
}

}  // namespace

namespace {
// A modal window opened from a timer runs a loop inside the timer's callback: work posted and
// timers that come due meanwhile must still run.
TEST_F(VirtualClockTest, NestedLoopInsideATimerRunsPostedWorkAndTimers) {
  MalRunLoop loop;
  std::vector<std::string> fired;
  loop.addTimer(100, false, [&] {
    fired.push_back("outer");
    loop.post([&] { fired.push_back("posted"); });
    loop.addTimer(50, false, [&] { fired.push_back("inner timer"); });
    // Nobody else moves the clock while this callback runs: the inner timer, added at 100, is due
    // at 150 and would otherwise never fire.
    clock_->advance(50);
    bool done = loop.runUntil([&] { return fired.size() == 3; }, 30000);
    EXPECT_TRUE(done);
  });
  clock_->advance(100);
  loop.runUntilIdle();
  EXPECT_EQ(fired, (std::vector<std::string>{"outer", "posted", "inner timer"}));
}
}  // namespace
