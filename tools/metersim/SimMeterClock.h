#pragma once
// A simulated meter's own clock: once set it runs on, as a meter's clock does, whatever the host
// does meanwhile. Its dates and times are the meter's wall-clock fields (a meter knows no time
// zone); elapsed time is measured on the process's MalClock, so tests can move it.
#include <cstdint>
#include <ctime>
#include <functional>

struct MeterDateTime {
  int year = 2026;  // four digits
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const MeterDateTime&) const = default;
};

class SimMeterClock {
 public:
  // `nowMs`: the clock elapsed time is measured on (the process's MalClock when empty).
  explicit SimMeterClock(std::function<int64_t()> nowMs = {});
  // The meter clock shows `at` from this moment on.
  void set(const MeterDateTime& at);
  MeterDateTime now() const;
  // True for a date and time a clock can show (no 13th month, no hour 24).
  static bool isValid(const MeterDateTime& at);
  // The computer's local time moved by `offsetMinutes` (a meter set off by that much).
  static MeterDateTime computerTime(int offsetMinutes);
  // The fields as seconds since 1970 read as UTC, and back: arithmetic on a meter's wall clock.
  static int64_t secondsOf(const MeterDateTime& at);
  static MeterDateTime fieldsOf(int64_t seconds);

 private:
  int64_t elapsedBaseMs() const;

  std::function<int64_t()> nowMs_;
  time_t base_ = 0;  // the meter clock, as UTC fields, at startMs_
  int64_t startMs_ = 0;
};
