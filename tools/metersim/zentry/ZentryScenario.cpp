/*
 * Reads and writes the JSON scenarios of the Zentry meter and supplies the date parser that the
 * meter model also uses. Loading passes the file's text to parsing, which fills a local copy,
 * checks texts, clock, time-out and events, and only then moves the clock and events to their
 * place in time. That order matters because the moving step relies on dates already checked. A
 * failure leaves the caller's scenario as it was and puts the reason in the error string.
 */
#include "ZentryScenario.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "MeterText.h"
#include "ScenarioClock.h"
#include "VantrelPath.h"

// Member names serve as JSON keys, here and in the meter's dump, so renaming one affects both.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ZentryEvent, type, valid, date, time, value, flag)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ZentryFaults, noAnswer, nakForever, badChecksum, unplugAfterFrames)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ZentryScenario, serialNumber, meterName, clock, unitsValue, padSerial,
                                                etxEachFrame, enqAtPowerUp, enqTimeoutMs, events, faults)

namespace {
constexpr size_t kMaxScenarioBytes = 4 * 1024 * 1024;
constexpr size_t kMaxEvents = 4096;
constexpr size_t kMaxSerial = 13;
}  // namespace

bool parseZentryDateTime(const std::string& date, const std::string& time, int* year, int* month, int* day,
                         int* hour, int* minute, int* second) {
  char extra = 0;
  *second = 0;
  // The last conversion catches text after the day: "2026-12-01x" yields four fields instead of
  // three and is refused. Values read before a failure stay in the caller's variables.
  if (sscanf(date.c_str(), "%4d-%2d-%2d%c", year, month, day, &extra) != 3) return false;
  int fields = sscanf(time.c_str(), "%2d:%2d:%2d%c", hour, minute, second, &extra);
  if (fields != 2 && fields != 3) return false;
  return *year >= 2000 && *year <= 2099 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31 && *hour >= 0 &&
         *hour <= 23 && *minute >= 0 && *minute <= 59 && *second >= 0 && *second <= 59;
}

namespace {
std::string dateText(const MeterDateTime& at) {
  char text[48];
  snprintf(text, sizeof text, "%04d-%02d-%02d", at.year, at.month, at.day);
  return text;
}
std::string timeText(const MeterDateTime& at, bool seconds) {
  char text[48];
  if (seconds) {
    snprintf(text, sizeof text, "%02d:%02d:%02d", at.hour, at.minute, at.second);
  } else {
    snprintf(text, sizeof text, "%02d:%02d", at.hour, at.minute);
  }
  return text;
}

// The clock where the scenario puts it, and the events moved with it (ScenarioClock.h). The
// dates and times are checked before.
bool placeOnClock(const nlohmann::json& parsed, ZentryScenario& s, std::string& error) {
  MeterDateTime written;
  // Needs the length check made by the parse function: substr throws when the clock text is
  // shorter than 11 characters.
  parseZentryDateTime(s.clock.substr(0, 10), s.clock.substr(11), &written.year, &written.month, &written.day,
                      &written.hour, &written.minute, &written.second);
  ScenarioClock clock;
  if (!clock.read(parsed, written, error)) return false;
  // Written back with seconds even if the file left them out, so the text has the full 19
  // characters.
  s.clock = dateText(clock.start()) + " " + timeText(clock.start(), true);
  for (size_t i = 0; i < s.events.size(); ++i) {
    ZentryEvent& event = s.events[i];
    MeterDateTime at;
    parseZentryDateTime(event.date, event.time, &at.year, &at.month, &at.day, &at.hour, &at.minute, &at.second);
    if (!clock.move(at, "event " + std::to_string(i), error)) return false;
    event.date = dateText(at);
    // Keeps the form the event was written in: "07:30" has 5 characters and stays without seconds,
    // "07:30:15" keeps them.
    event.time = timeText(at, event.time.size() > 5);
  }
  return true;
}
}  // namespace

bool parseZentryScenario(const std::string& json, ZentryScenario& scenario, std::string& error) {
  try {
    const nlohmann::json parsed = nlohmann::json::parse(json);
    ZentryScenario loaded = parsed.get<ZentryScenario>();
    int y, mo, d, h, mi, s;
    // Both travel in a frame's tab-separated fields: only characters the meter holds, no tab.
    if (!checkMeterText("serialNumber", loaded.serialNumber, error) ||
        !checkMeterText("meterName", loaded.meterName, error)) {
      return false;
    }
    // The limit is on meter bytes, not UTF-8 bytes, so an accented letter counts once.
    if (loaded.serialNumber.empty() || meterBytes(loaded.serialNumber).size() > kMaxSerial) {
      error = "serialNumber must be 1 to 13 characters";
      return false;
    }
    // The length test must come first, as it guards both substr calls: 10 characters of date, a
    // separator and at least 5 of time.
    if (loaded.clock.size() < 16 || !parseZentryDateTime(loaded.clock.substr(0, 10), loaded.clock.substr(11), &y, &mo,
                                                         &d, &h, &mi, &s)) {
      error = "clock is not \"YYYY-MM-DD HH:MM:SS\"";
      return false;
    }
    if (loaded.enqTimeoutMs < 1 || loaded.enqTimeoutMs > 600000) {
      error = "enqTimeoutMs must be 1 to 600000";
      return false;
    }
    if (loaded.events.size() > kMaxEvents) {
      error = "more than 4096 events";
      return false;
    }
    for (size_t i = 0; i < loaded.events.size(); ++i) {
      const ZentryEvent& event = loaded.events[i];
      // The parsed numbers are thrown away here; only the verdict counts, and placeOnClock()
      // parses the texts again.
      if (!parseZentryDateTime(event.date, event.time, &y, &mo, &d, &h, &mi, &s) || event.value < 0 ||
          event.value > 65535) {
        error = "event " + std::to_string(i) + " has a bad date, time or value";
        return false;
      }
    }
    // Runs after the checks because it ignores the parser's result and would otherwise move
    // half-read dates.
    if (!placeOnClock(parsed, loaded, error)) return false;
    scenario = std::move(loaded);
    return true;
  } catch (const nlohmann::json::exception& e) {
    // Broken JSON and a key with a value of the wrong type both end here, with the library's own
    // message as the reason.
    error = e.what();
    return false;
  }
}

bool loadZentryScenario(const std::string& path, ZentryScenario& scenario, std::string& error) {
  std::string text;
  if (!vantrel::readSmallFile(path, text, kMaxScenarioBytes)) {
    error = "cannot read " + path;
    return false;
  }
  return parseZentryScenario(text, scenario, error);
}

// The meter model parses this text again for its dump, so it has to remain a JSON object.
std::string zentryScenarioJson(const ZentryScenario& scenario) { return nlohmann::json(scenario).dump(2); }
