#pragma once
// A budget of log bytes a second with room for a burst (a token bucket). Lines beyond it are held
// back and counted, so that nothing outside the program (a client's requests, its connections)
// can make the program write its log without bound. Not thread-safe: its owner locks.
#include <cstddef>
#include <cstdint>

class LogRate {
 public:
  // The least a line costs of the budget, however short: a reader such as the journal limits
  // the lines (its messages) a program writes, not their bytes.
  static constexpr size_t kLeastLineBytes = 64;

  // A budget of 0 bytes a second has no bound. The budget starts full.
  void set(size_t bytesPerSecond, size_t burstBytes, int64_t nowMs);
  size_t bytesPerSecond() const { return rate_; }

  // Takes `bytes` in `lines` from the budget (each line kLeastLineBytes at least) at `nowMs` (a
  // steady clock). False when they do not fit: the `lines` are then counted as held back.
  bool take(size_t bytes, size_t lines, int64_t nowMs);

  struct Held {
    size_t lines = 0, bytes = 0;
  };
  // True while lines are held back; since when (the first one since the last report).
  bool holding() const { return held_.lines > 0; }
  int64_t holdingSinceMs() const { return sinceMs_; }
  // What was held back since the last call, cleared.
  Held takeHeld();

 private:
  size_t rate_ = 0, burst_ = 0;
  double tokens_ = 0;
  int64_t lastMs_ = 0;
  Held held_;
  int64_t sinceMs_ = 0;
};
