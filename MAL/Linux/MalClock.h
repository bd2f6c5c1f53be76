#pragma once
// The clock that run-loop timers are measured on. Programs use the real monotonic clock;
// tests install a virtual clock and move it forward, so that minute-long timers fire at once.
#include <cstdint>
#include <atomic>
#include <memory>

class MalClock {
 public:
  virtual ~MalClock() = default;
  // Milliseconds on a monotonic scale.
  virtual int64_t nowMs() const = 0;
  // True for a clock that only moves when told to (loops then never sleep for a timer).
  virtual bool isVirtual() const { return false; }

  // The clock in force for every run loop of the process.
  static std::shared_ptr<MalClock> instance();
  // Installs `clock` (null: back to the real clock) and wakes every loop.
  static void setInstance(std::shared_ptr<MalClock> clock);
  // Called whenever the clock in force is replaced or moved: the run loops install their waking
  // here, so that the clock needs nothing of them.
  static void setChangeListener(void (*listener)());
  static void notifyChange();
};

class MalRealClock : public MalClock {
 public:
  int64_t nowMs() const override;
};

class MalVirtualClock : public MalClock {
 public:
  explicit MalVirtualClock(int64_t startMs = 1000000) : now_(startMs) {}
  int64_t nowMs() const override;
  bool isVirtual() const override { return true; }
  // Moves time forward and wakes every loop so that due timers fire on their own threads.
  void advance(int64_t ms);

 private:
  std::atomic<int64_t> now_;
};
