/*
 * Exercises the two operations of DelayedCall: start() returns 0 for a call it takes and -1 after
 * cancel(), and cancel() returns how many waiting calls it dropped. A call already running is not
 * counted but waited for. The flags are atomic because the calls set them on another thread.
 */
#include "DelayedCall.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Eventually.h"
#include "ThreadWait.h"

namespace {

using vantrel_test::eventually;

// Ten minutes, so a cancel() that sat out the delay would be plain to see.
constexpr unsigned kNeverDuringTheTestMs = 600000;

TEST(DelayedCallTest, CallRunsOnItsOwnThreadAndMayStartAnother) {
  DelayedCall delayed;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere{false};
  std::atomic<int> ran{0};
  ASSERT_EQ(delayed.start(10,
                          [&] {
                            // Set before ran is raised, so it is valid once the test has seen ran
                            // reach 2.
                            elsewhere = std::this_thread::get_id() != caller;
                            ++ran;
                            EXPECT_EQ(delayed.start(0, [&] { ++ran; }), 0);
                          }),
            0);
  ASSERT_TRUE(eventually([&] { return ran == 2; }));
  EXPECT_TRUE(elsewhere);
  // Also waits for the outer call, which may still be checking its start() when ran reaches 2,
  // before the captured locals go.
  EXPECT_EQ(delayed.cancel(), 0) << "nothing was left waiting";
}

// The owner going inside the delay: the call never runs and nothing it holds is left behind.
TEST(DelayedCallTest, CancelInsideTheDelayDropsTheCallAndLetsGoOfIt) {
  auto held = std::make_shared<int>(0);
  std::atomic<bool> ran{false};
  {
    DelayedCall delayed;
    ASSERT_EQ(delayed.start(kNeverDuringTheTestMs, [held, &ran] { ran = true; }), 0);
    ASSERT_EQ(delayed.start(kNeverDuringTheTestMs, [held, &ran] { ran = true; }), 0);
    // One reference is the test's own and two belong to the waiting calls.
    EXPECT_EQ(held.use_count(), 3);
    EXPECT_EQ(delayed.cancel(), 2);
    EXPECT_EQ(held.use_count(), 1) << "a dropped call's thread still holds it";
    EXPECT_EQ(delayed.start(0, [held, &ran] { ran = true; }), -1) << "no start after cancel";
    EXPECT_EQ(held.use_count(), 1);
  }
  EXPECT_FALSE(ran);
}

// A call that already runs is waited for: what it uses is still there until it ends.
TEST(DelayedCallTest, CancelWaitsForARunningCall) {
  DelayedCall delayed;
  std::atomic<bool> entered{false}, release{false}, ended{false}, returned{false}, sawEnded{false};
  ASSERT_EQ(delayed.start(0,
                          [&] {
                            entered = true;
                            ASSERT_TRUE(eventually([&] { return release.load(); }));
                            ended = true;
                          }),
            0);
  ASSERT_TRUE(eventually([&] { return entered.load(); }));
  std::thread canceller([&] {
    // The name is how blocked() finds this thread; Linux allows at most 15 characters.
    pthread_setname_np(pthread_self(), "test-canceller");
    EXPECT_EQ(delayed.cancel(), 0);
    sawEnded = ended.load();
    returned = true;
  });
  auto blocked = [] {
    std::optional<vantrel_test::ThreadWait> wait = vantrel_test::threadWait("test-canceller");
    return wait && wait->number == SYS_futex;
  };
  // Waits until cancel() has either returned or is blocked in a futex wait; otherwise the next
  // check could pass merely because the thread had not got that far.
  ASSERT_TRUE(eventually([&] { return returned || blocked(); }));
  EXPECT_FALSE(returned) << "cancel returned while the call still ran";
  // Has to come before join(): the canceller waits for the call, and the call waits for this flag.
  release = true;
  canceller.join();
  EXPECT_TRUE(sawEnded);
}

}  // namespace
