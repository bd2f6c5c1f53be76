#pragma once
// Reads a simulated meter into the application's UI device data the way the application does:
// a device server of the test's own on a free port and a temporary root, metersim playing the
// scenario file on a socket bus, and a meter link client that waits (with a generous deadline)
// for the full read. The server and the simulator keep running for the caller to stop.
#include <gtest/gtest.h>

#include <string>

#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"

namespace vantrel_test {

::testing::AssertionResult readScenarioMeter(DevhubdServer& server, DosaltoSimMeter& sim,
                                             const std::string& scenarioFile);

}  // namespace vantrel_test
