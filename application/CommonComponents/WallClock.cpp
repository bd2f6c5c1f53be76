/*
 * Gives the system time until a test stores a fixed moment, held with its flag in atomics.
 */
#include "WallClock.h"

#include <atomic>

namespace {
std::atomic<bool> fixed{false};
std::atomic<time_t> fixedNow{0};
}  // namespace

time_t wallClockNow() { return fixed.load() ? fixedNow.load() : std::time(nullptr); }

void setWallClockForTesting(std::optional<time_t> now) {
  // The moment goes in before the flag, so a reader seeing the flag finds it set.
  if (now) fixedNow.store(*now);
  fixed.store(now.has_value());
}
