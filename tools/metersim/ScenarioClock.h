#pragma once
// Where a scenario puts its meter's clock and its stored records. Every family's scenario file
// may give, beside its own clock fields:
//   "clockOffsetMinutes": N   the clock starts at the computer's local time moved by N minutes
//                             (0: a meter whose clock is right), not at the clock fields;
//   "moveRecords": "days"     every record moves by the whole days from the date of the clock
//                             fields to the date the meter's clock starts at, its time of day kept;
//   "moveRecords": "exact"    every record moves by the exact time between the two clocks.
// Without "moveRecords" (or with "none") the records keep the dates the file gives them. So a
// scenario written on one day, with its records ending before its clock, keeps them ending as far
// before the meter's present clock on any later day.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "SimMeterClock.h"

class ScenarioClock {
 public:
  enum class Move { None, Days, Exact };

  // The meter starts at `start`; records written for a clock at `written` move as `how` says.
  void place(const MeterDateTime& written, const MeterDateTime& start, Move how);
  // Reads the two keys from a parsed scenario whose clock fields say `written`; false with a
  // reason in `error` for a malformed value.
  bool read(const nlohmann::json& scenario, const MeterDateTime& written, std::string& error);

  // The clock the meter starts with.
  const MeterDateTime& start() const { return start_; }
  // The record `what` at `at` moved as the scenario says; false, with the reason in `error`, when
  // it would leave the years a meter shows (2000-2099).
  bool move(MeterDateTime& at, const std::string& what, std::string& error) const;

 private:
  MeterDateTime start_;
  int64_t shiftMinutes_ = 0;
};
