#pragma once
// Run-loop timers of the meter link library and the device server.
#include <cstdint>
#include <memory>
#include <mutex>

struct MALTimer;
typedef void (*MalTimerCallback)(MALTimer* timer, void* user);

struct MALTimer {
  void* userInfoPtr = nullptr;
  MalTimerCallback timerCallback = nullptr;  // cleared when stopped
  uint64_t timer = 0;                        // the run loop's timer id
  class MalRunLoop* loop = nullptr;
  std::mutex lock;
  std::shared_ptr<MALTimer> self;  // the creator's reference, dropped by MalCancelTimer
};

// A timer on the calling thread's run loop: callback(timer, user) every ms (or once).
MALTimer* MalCreateTimer(uint32_t ms, bool repeat, MalTimerCallback callback, void* user);
// Stops the timer and releases it; safe from its own callback and from other threads.
void MalCancelTimer(MALTimer* timer);
// Runs callback(null, user) once, ms later, on a new thread. Returns 0 when the thread started.
int MalTimerNoRunLoop(uint32_t ms, bool repeat, MalTimerCallback callback, void* user);
