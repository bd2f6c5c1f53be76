/*
 * Run-loop timers whose MALTimer keeps itself alive through self until MalCancelTimer lets go,
 * even after a single firing, plus a one-shot that sleeps on a detached thread instead.
 */
#include "MALTimer.h"

#include <thread>

#include "MalRunLoop.h"
#include "fileio.h"

MALTimer* MalCreateTimer(uint32_t ms, bool repeat, MalTimerCallback callback, void* user) {
  auto timer = std::make_shared<MALTimer>();
  timer->userInfoPtr = user;
  timer->timerCallback = callback;
  timer->loop = &MalRunLoop::current();
  timer->self = timer;
  std::weak_ptr<MALTimer> weak = timer;
  // A weak reference, so that a firing already on its way finds nothing once the timer is
  // released.
  timer->timer = timer->loop->addTimer(ms, repeat, [weak]() {
    std::shared_ptr<MALTimer> alive = weak.lock();
    if (!alive) return;
    MalTimerCallback call;
    {
      std::lock_guard<std::mutex> guard(alive->lock);
      call = alive->timerCallback;
    }
    // Called without the lock, because the callback may cancel its own timer, which takes that
    // lock.
    if (call != nullptr) call(alive.get(), alive->userInfoPtr);
  });
  return timer.get();
}

void MalCancelTimer(MALTimer* timer) {
  if (timer == nullptr) return;
  std::shared_ptr<MALTimer> keep;
  {
    std::lock_guard<std::mutex> guard(timer->lock);
    timer->timerCallback = nullptr;
    // From here keep holds the object until cancelTimer() has returned.
    keep.swap(timer->self);
  }
  if (keep) timer->loop->cancelTimer(timer->timer);
}

int MalTimerNoRunLoop(uint32_t ms, bool /*repeat*/, MalTimerCallback callback, void* user) {
  try {
    std::thread([ms, callback, user]() {
      MalSleep(ms);
      if (callback != nullptr) callback(nullptr, user);
    }).detach();
    return 0;
  } catch (const std::system_error& error) {
    eprintf(1, "MalTimerNoRunLoop - thread failed (%d)\n", error.code().value());
    return -1;
  }
}
