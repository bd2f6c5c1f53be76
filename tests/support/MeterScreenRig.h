#pragma once
// A real devhubd and a simulated insulin-calculator meter beside the in-process application, for
// tests of the meter screens: the server on a free port in its own temporary root, the meter on
// a socket-bus folder in that root, the application launched against the server and the meter
// plugged in and read. What reached the meter is read back from the simulator's model.
//
//   AppHarness app(AppHarness::Options{.virtualClock = false});
//   MeterScreenRig rig(app);
//   ASSERT_EQ(rig.start(model), "");       // the meter is read and its first screen is up
//   ... clicks ...
//   EXPECT_EQ(rig.meterModel().firstName, "Ingrid");
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "AppHarness.h"
#include "DevhubdServer.h"
#include "DosaltoMeterModel.h"
#include "DosaltoSimMeter.h"

namespace vantrel_test {

class MeterScreenRig {
 public:
  static constexpr int kWaitMs = 60000;

  explicit MeterScreenRig(vantrel::testing::AppHarness& app) : app_(app) {}
  ~MeterScreenRig();
  MeterScreenRig(const MeterScreenRig&) = delete;
  MeterScreenRig& operator=(const MeterScreenRig&) = delete;

  // The default scenario's meter with its clock at `clock` (UTC), first start `firstStart`.
  static DosaltoMeterModel defaultMeter(time_t clock, int firstStart);
  // Starts the server, launches the application and plugs in a meter playing `model`; answers
  // "" once the meter is read, else what went wrong.
  std::string start(const DosaltoMeterModel& model);
  // Takes the meter off, ends the meter link and the server; "" or what went wrong.
  std::string stop();

  // The meter's model as it stands now (a failed test when none came back).
  DosaltoMeterModel meterModel();
  // Seconds between the meter's clock and the computer's.
  long meterClockOffset();
  bool readingWindowUp() const;
  // The meter link's state and the screen, for failure messages.
  std::string linkState() const;
  static bool waitFor(const std::function<bool()>& done) { return vantrel::testing::AppHarness::waitUntil(done, kWaitMs); }

  DosaltoSimMeter& meter() { return *meter_; }
  DevhubdServer& server() { return server_; }

 private:
  vantrel::testing::AppHarness& app_;
  DevhubdServer server_;
  std::string bus_;
  std::unique_ptr<DosaltoSimMeter> meter_;
  bool started_ = false;
};

}  // namespace vantrel_test
