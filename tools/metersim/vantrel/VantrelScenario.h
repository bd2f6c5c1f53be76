#pragma once
// What a simulated Vantrel strip meter holds: its identity, its clock and its stored results.
// Scenario files are JSON with the field names below; a missing key keeps the default. Texts are
// UTF-8 and go out as Windows-1252 (MeterText.h): a character the meter cannot hold is refused.
// "clockOffsetMinutes" and "moveRecords" put the clock at the computer's and move the results
// with it (ScenarioClock.h).
#include <string>
#include <vector>

struct VantrelClock {
  int year = 2026;  // four digits
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

struct VantrelReading {
  std::string value = "100";  // mg/dL, "HI" or "LO" (ketone tests: the meter's ketone number)
  int year = 2026;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  std::string kind = "G";  // "G" glucose, "K" ketone (only models whose serial begins with X)
  int status = 0;          // status bits as the meter sends them
};

struct VantrelScenario {
  std::string serial = "XK1000000001";
  std::string version = "V2.31 A";
  VantrelClock clock;
  std::vector<VantrelReading> results;
  bool checksumPrefix = true;  // the checksum as "0x1A2B", else as "  1A2B"
};

// Reads a scenario file; false with a reason in `error` when it cannot be read or is malformed.
bool loadVantrelScenario(const std::string& path, VantrelScenario& scenario, std::string& error);
bool parseVantrelScenario(const std::string& json, VantrelScenario& scenario, std::string& error);
std::string vantrelScenarioJson(const VantrelScenario& scenario);
