/*
 * Turns the JSON text of a scenario into a checked VantrelScenario and back into JSON. The load
 * function reads the file and hands its text to the parse function, which builds a local copy,
 * places its clock and results in time, and then checks sizes and texts. The first failure ends
 * the work with a reason in the error string, and the caller's scenario is replaced only when the
 * whole copy has passed.
 */
#include "VantrelScenario.h"

#include <nlohmann/json.hpp>

#include "MeterText.h"
#include "ScenarioClock.h"
#include "VantrelPath.h"

// The member names listed here are also the JSON keys, so renaming a member changes the file
// format. A value of the wrong type throws a json exception, which the parse function turns into
// an error text.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VantrelClock, year, month, day, hour, minute, second)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VantrelReading, value, year, month, day, hour, minute, kind, status)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VantrelScenario, serial, version, clock, results, checksumPrefix)

namespace {
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;
constexpr size_t kMaxResults = 1024;
constexpr size_t kMaxSerial = 13;

// Characters as the meter counts them: one byte each on its link.
size_t characters(const std::string& text) { return meterBytes(text).size(); }

// The clock where the scenario puts it, and the results moved with it (ScenarioClock.h).
bool placeOnClock(const nlohmann::json& parsed, VantrelScenario& s, std::string& error) {
  ScenarioClock clock;
  VantrelClock& c = s.clock;
  if (!clock.read(parsed, {c.year, c.month, c.day, c.hour, c.minute, c.second}, error)) return false;
  const MeterDateTime& at = clock.start();
  c = {at.year, at.month, at.day, at.hour, at.minute, at.second};
  for (size_t i = 0; i < s.results.size(); ++i) {
    VantrelReading& r = s.results[i];
    // A reading has no seconds, so it enters the move with 0 and only the fields down to the
    // minute are written back.
    MeterDateTime when{r.year, r.month, r.day, r.hour, r.minute, 0};
    if (!clock.move(when, "results[" + std::to_string(i) + "]", error)) return false;
    r.year = when.year, r.month = when.month, r.day = when.day, r.hour = when.hour, r.minute = when.minute;
  }
  return true;
}
}  // namespace

bool parseVantrelScenario(const std::string& json, VantrelScenario& scenario, std::string& error) {
  try {
    const nlohmann::json parsed = nlohmann::json::parse(json);
    VantrelScenario loaded = parsed.get<VantrelScenario>();
    if (!placeOnClock(parsed, loaded, error)) return false;
    if (loaded.results.size() > kMaxResults) {
      error = "more than 1024 results";
      return false;
    }
    // Each text goes out on a line of its own: no line ends, and only characters the meter holds.
    if (!checkMeterText("serial", loaded.serial, error) || !checkMeterText("version", loaded.version, error)) {
      return false;
    }
    if (loaded.serial.empty() || characters(loaded.serial) > kMaxSerial) {
      error = "serial: the serial number must be 1 to 13 characters";
      return false;
    }
    for (size_t i = 0; i < loaded.results.size(); ++i) {
      const VantrelReading& reading = loaded.results[i];
      std::string field = "results[" + std::to_string(i) + "]";
      if (!checkMeterText(field + ".value", reading.value, error) ||
          !checkMeterText(field + ".kind", reading.kind, error)) {
        return false;
      }
      // The value is measured in meter bytes, but the kind in UTF-8 bytes, so a letter outside
      // ASCII fails as a kind.
      if (reading.value.empty() || characters(reading.value) > 3 || reading.kind.size() != 1) {
        error = field + ": a result value is 1 to 3 characters and its kind one letter";
        return false;
      }
    }
    scenario = std::move(loaded);
    return true;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }
}

bool loadVantrelScenario(const std::string& path, VantrelScenario& scenario, std::string& error) {
  std::string text;
  if (!vantrel::readSmallFile(path, text, kMaxScenarioBytes)) {
    error = "cannot read " + path;
    return false;
  }
  return parseVantrelScenario(text, scenario, error);
}

// Only the struct's members are written: the clock and results appear as already placed, without
// the keys that moved them.
std::string vantrelScenarioJson(const VantrelScenario& scenario) { return nlohmann::json(scenario).dump(1); }
