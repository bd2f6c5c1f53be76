/*
 * Holds the process's one replaceable clock and tells a single listener when that clock is
 * replaced or a virtual clock is advanced.
 */
#include "MalClock.h"

#include <mutex>
#include <time.h>

namespace {
std::mutex clockMutex;
std::atomic<void (*)()> changeListener{nullptr};
// Never destroyed: a meter link's thread may still ask the time while the program's statics go.
std::shared_ptr<MalClock>& clockSlot() {
  static auto* clock = new std::shared_ptr<MalClock>(std::make_shared<MalRealClock>());
  return *clock;
}
}  // namespace

std::shared_ptr<MalClock> MalClock::instance() {
  std::lock_guard<std::mutex> guard(clockMutex);
  return clockSlot();
}

void MalClock::setInstance(std::shared_ptr<MalClock> clock) {
  {
    std::lock_guard<std::mutex> guard(clockMutex);
    clockSlot() = clock ? std::move(clock) : std::make_shared<MalRealClock>();
  }
  // Done after the lock is released: a listener that calls instance() would otherwise block on
  // clockMutex, held by this same thread.
  notifyChange();
}

void MalClock::setChangeListener(void (*listener)()) { changeListener = listener; }

void MalClock::notifyChange() {
  if (void (*listener)() = changeListener.load()) listener();
}

int64_t MalRealClock::nowMs() const {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345678901 ns give 12345; the rest of the millisecond is cut off, not rounded.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t MalVirtualClock::nowMs() const { return now_.load(); }

void MalVirtualClock::advance(int64_t ms) {
  now_ += ms;
  notifyChange();
}
