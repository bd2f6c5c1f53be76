#include "VantrelScenario.h"

#include <nlohmann/json.hpp>

#include "VantrelPath.h"

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VantrelClock, year, month, day, hour, minute, second)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VantrelReading, value, year, month, day, hour, minute, kind, status)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VantrelScenario, serial, version, clock, results, checksumPrefix)

namespace {
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;
constexpr size_t kMaxResults = 1024;
constexpr size_t kMaxSerial = 13;

// A text the meter puts on a line of its own: no line ends or other control characters.
bool oneLine(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}
}  // namespace

bool parseVantrelScenario(const std::string& json, VantrelScenario& scenario, std::string& error) {
  try {
    VantrelScenario loaded = nlohmann::json::parse(json).get<VantrelScenario>();
    if (loaded.results.size() > kMaxResults) {
      error = "more than 1024 results";
      return false;
    }
    if (loaded.serial.empty() || loaded.serial.size() > kMaxSerial || !oneLine(loaded.serial) ||
        !oneLine(loaded.version)) {
      error = "the serial number must be 1 to 13 characters on one line, the version one line";
      return false;
    }
    for (const VantrelReading& reading : loaded.results) {
      if (reading.value.empty() || reading.value.size() > 3 || !oneLine(reading.value) || reading.kind.size() != 1) {
        error = "a result value is 1 to 3 characters and its kind one letter";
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

std::string vantrelScenarioJson(const VantrelScenario& scenario) { return nlohmann::json(scenario).dump(1); }
