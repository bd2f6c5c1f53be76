#pragma once
// A main-thread timer bound to run-loop modes, measured on MalClock (so tests can use the
// virtual clock). The application keeps a scheduled timer alive until it is invalidated (a
// one-shot timer invalidates itself when it fires).
#include <cstdint>
#include <functional>
#include <memory>

#include "RunLoopMode.h"

namespace kit {

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // Schedules a timer on the main thread's loop, `seconds` from now, in `modes`.
  static std::shared_ptr<Timer> scheduled(double seconds, bool repeats, Callback callback,
                                          unsigned modes = DefaultRunLoopMode);
  ~Timer();

  void invalidate();
  bool isValid() const { return valid_; }
  bool repeats() const { return repeats_; }
  double interval() const { return interval_; }
  unsigned modes() const { return modes_; }
  // Also lets the timer fire in `modes` (added to those it has).
  void addModes(unsigned modes) { modes_ |= modes; }
  // Runs the callback now; a one-shot timer is then invalid.
  void fire();

  // For the application: the loop's timer came due; fires now or waits for an allowed mode.
  void due();
  // For the application: a due timer waiting for its mode.
  bool isPending() const { return pending_; }

  Timer(double seconds, bool repeats, Callback callback, unsigned modes);

 private:
  double interval_;
  bool repeats_;
  Callback callback_;
  unsigned modes_;
  bool valid_ = true;
  bool pending_ = false;
  uint64_t loopTimer_ = 0;
};

}  // namespace kit
