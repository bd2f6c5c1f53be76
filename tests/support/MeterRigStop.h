#pragma once
// The end of a test's meter rig: the simulated meter quits, a device server still running must
// stop cleanly (its log shown when not), and the variables that pointed the test's clients at
// them are cleared for the next test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"

namespace vantrel_test {

inline void stopMeterRig(DosaltoSimMeter& sim, DevhubdServer& server) {
  sim.quit();
  if (server.running()) {
    EXPECT_EQ(0, server.stop()) << server.log();
  }
  unsetenv("VANTREL_ROOT");
  unsetenv("VANTREL_USB_BUS");
}

}  // namespace vantrel_test
