#pragma once
// A legacy Vantrel meter read into the application for report tests: devhubd in a temporary
// root, metersim playing the meter behind a serial bridge on its socket bus, and the
// application's own meter link, whose data become the reports' device data. The link stays up,
// so the application state tells the meter's family (legacy, ketones) as it would while the
// user looks at the reports. (A meter whose family does not matter is read with
// readScenarioMeter.)
#include <string>

#include "ChildProcess.h"
#include "DevhubdServer.h"

namespace vantrel_test {

class ReportMeterRig {
 public:
  ReportMeterRig() = default;
  ~ReportMeterRig();
  ReportMeterRig(const ReportMeterRig&) = delete;
  ReportMeterRig& operator=(const ReportMeterRig&) = delete;

  // Starts devhubd and points the application (VANTREL_ROOT, the bus) at it; false with the
  // server's log in `error`.
  bool start(std::string& error);
  // Plugs a meter playing the scenario file; false with the simulator's output in `error`.
  bool plugVantrel(const std::string& scenario, std::string& error);
  // Reads the plugged meter through the application's meter link (within a minute) and copies
  // its data into the UI device data; false when the read did not finish.
  bool readIntoApplication(std::string& error);

  const std::string& root() const { return server_.root(); }

 private:
  DevhubdServer server_;
  ChildProcess bridge_;
  std::string bus_;
};

}  // namespace vantrel_test
