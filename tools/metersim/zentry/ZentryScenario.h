#pragma once
// Scenario files of simulated Zentry meters: JSON with the meter's serial number, its clock at
// power-up, its glucose unit and stored events, how it frames its replies and which faults it
// plays. A missing key keeps the default below. Texts are UTF-8 and go out as Windows-1252
// (MeterText.h): a character the meter cannot hold is refused. "clockOffsetMinutes" and
// "moveRecords" put the clock at the computer's and move the events with it (ScenarioClock.h).
#include <string>
#include <vector>

// One stored event. Types 1 (glucose), 3 (glucose control), 4 (ketone) and 5 (ketone control)
// are test results; others (0 time change, 2 alarm, ...) are not.
struct ZentryEvent {
  int type = 1;
  int valid = 1;
  std::string date = "2026-12-01";  // YYYY-MM-DD
  std::string time = "07:30";       // HH:MM
  int value = 100;                  // mg/dL, or the ketone value
  int flag = 0;                     // 0 in range, 1 LO, 2 HI
};

struct ZentryFaults {
  bool noAnswer = false;       // the meter never answers anything
  bool nakForever = false;     // every frame of the host is refused
  int badChecksum = 0;         // this many reply frames go out with a wrong checksum
  int unplugAfterFrames = -1;  // the meter is unplugged after this many event frames (-1 never)
};

struct ZentryScenario {
  std::string serialNumber = "ZGA0412345";
  std::string meterName = "ZENTRY";
  std::string clock = "2026-12-14 08:30:00";  // the meter clock at power-up
  int unitsValue = 0;         // the value byte of the unit answer: bit 0 set is mmol/L
  bool padSerial = true;      // serial fields are padded with blanks to 13 characters
  bool etxEachFrame = false;  // each event frame ends with ETX instead of ETB
  bool enqAtPowerUp = false;  // the meter sends ENQ when the bridge comes up
  int enqTimeoutMs = 15000;   // how long the meter's ENQ waits for an answer before it gives up
  std::vector<ZentryEvent> events;
  ZentryFaults faults;
};

// Reads a scenario file; false with a reason in `error` when it cannot be read or is malformed.
bool loadZentryScenario(const std::string& path, ZentryScenario& scenario, std::string& error);
bool parseZentryScenario(const std::string& json, ZentryScenario& scenario, std::string& error);
std::string zentryScenarioJson(const ZentryScenario& scenario);
// "YYYY-MM-DD" and "HH:MM[:SS]" as numbers; false when they are not a valid date and time.
bool parseZentryDateTime(const std::string& date, const std::string& time, int* year, int* month, int* day,
                         int* hour, int* minute, int* second);
