#pragma once
// A simulated insulin-calculator meter for end-to-end tests: metersim on a socket-bus folder,
// playing a scenario file, steered through its control lines, its model read back with "dump".
#include <ctime>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DosaltoMeterModel.h"

namespace vantrel_test {

// The default scenario of the source tree.
std::string defaultDosaltoScenario();
// Writes `model` as a scenario file; false when it cannot be written.
bool writeDosaltoScenario(const std::string& path, const DosaltoMeterModel& model);
// The default scenario's meter with first start `firstStart` and its clock showing `clock` as the
// computer's zone shows it; false (with the reason) when the scenario cannot be read.
// Its results keep the dates the scenario gives them.
bool defaultDosaltoMeter(DosaltoMeterModel& model, time_t clock, int firstStart, std::string& error);
// The same with its results moved by whole days with the clock, so that they end as far before
// `clock` as before the scenario's own clock: a meter read on any day holds the scenario's last
// days of readings, as on the day the scenario was written (for a `clock` that is the present).
bool presentDosaltoMeter(DosaltoMeterModel& model, time_t clock, int firstStart, std::string& error);
// Writes the default scenario as a meter that is set up, with a 24-hour clock at the screen
// tests' fixed "now" (12:00, 14 March 2013 UTC); false (with the reason) when it cannot.
bool writeSetUpDosaltoScenario(const std::string& path, std::string& error);
// The same with the meter's clock showing `clock` and its results moved with it
// (presentDosaltoMeter).
bool writeSetUpDosaltoScenarioAt(const std::string& path, time_t clock, std::string& error);

class DosaltoSimMeter {
 public:
  // Starts metersim as meter `name` on the bus folder `bus` with the scenario file and extra
  // options (faults); true when it is plugged in.
  bool start(const std::string& bus, const std::string& name, const std::string& scenario,
             const std::vector<std::string>& extra = {});
  // One control line ("plug", "unplug", "fault ...", "dfault ..."...).
  void control(const std::string& line);
  // Waits for `text` in what the simulator wrote after the last control line.
  bool waitFor(const std::string& text, int timeoutMs = 30000);
  // The meter's model as it stands now; false (with the reason) when no model came back. Then
  // waitFor looks at what the simulator writes after the dump.
  bool model(DosaltoMeterModel& model, std::string& error);
  // Takes the meter off the bus and ends the program; its exit status.
  int quit();
  const std::string& output() const { return process_.output(); }
  pid_t pid() const { return process_.pid(); }

 private:
  ChildProcess process_;
  size_t mark_ = 0;  // output offset when the last control line went out
  bool running_ = false;
};

}  // namespace vantrel_test
