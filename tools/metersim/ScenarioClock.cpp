/*
 * Turns a scenario's clock settings into a start time and one shift in whole minutes, then applies
 * that shift to records. read() resets to the written clock, takes the start from the offset if
 * there is one, and calls place() last, because the shift depends on the final start. move() uses
 * the stored shift; until read() or place() has run, that shift is 0 and records stay as they are.
 */
#include "ScenarioClock.h"

#include <nlohmann/json.hpp>

namespace {
constexpr int kMaxClockOffsetMinutes = 10 * 366 * 24 * 60;

// Both clocks' fields as one count of minutes (UTC arithmetic: a meter knows no time zone).
int64_t minutesOf(const MeterDateTime& at) { return SimMeterClock::secondsOf(at) / 60; }
int64_t daysOf(const MeterDateTime& at) { return SimMeterClock::secondsOf({at.year, at.month, at.day}) / 86400; }
}  // namespace

void ScenarioClock::place(const MeterDateTime& written, const MeterDateTime& start, Move how) {
  start_ = start;
  // Written 2024-03-01 08:00 and start 2024-03-04 07:00 give 3 * 1440 = 4320 minutes for Days, but
  // 4260 for Exact, as the start is an hour earlier in its day.
  shiftMinutes_ = how == Move::Days    ? (daysOf(start) - daysOf(written)) * 24 * 60
                  : how == Move::Exact ? minutesOf(start) - minutesOf(written)
                                       : 0;
}

bool ScenarioClock::read(const nlohmann::json& scenario, const MeterDateTime& written, std::string& error) {
  place(written, written, Move::None);
  if (!scenario.is_object()) return true;
  if (scenario.contains("clockOffsetMinutes")) {
    const nlohmann::json& offset = scenario.at("clockOffsetMinutes");
    if (!offset.is_number_integer() || offset.get<int64_t>() < -kMaxClockOffsetMinutes ||
        offset.get<int64_t>() > kMaxClockOffsetMinutes) {
      error = "clockOffsetMinutes must be a whole number of minutes within ten years";
      return false;
    }
    start_ = SimMeterClock::computerTime(offset.get<int>());
  }
  const nlohmann::json how = scenario.value("moveRecords", nlohmann::json("none"));
  const std::string kind = how.is_string() ? how.get<std::string>() : "";
  if (kind != "days" && kind != "exact" && kind != "none") {
    error = "moveRecords must be \"days\", \"exact\" or \"none\"";
    return false;
  }
  place(written, start_, kind == "days" ? Move::Days : kind == "exact" ? Move::Exact : Move::None);
  return true;
}

bool ScenarioClock::move(MeterDateTime& at, const std::string& what, std::string& error) const {
  if (shiftMinutes_ == 0) return true;
  const MeterDateTime moved = SimMeterClock::fieldsOf(SimMeterClock::secondsOf(at) + shiftMinutes_ * 60);
  if (moved.year < 2000 || moved.year > 2099) {
    error = what + " moved with the clock leaves the years 2000-2099";
    return false;
  }
  // Assigned after the range check, so a refused record keeps its old date.
  at = moved;
  return true;
}
