// The legacy probe and the Zentry driver together, with the simulated meter behind a bridge that
// passes bytes only at 9600 baud: the probe's ENQ finds the meter, the ACK drives the driver's
// link into the full read, and a meter given up goes back to the probe, which searches again.
#include <gtest/gtest.h>

#include <algorithm>

#include "ZentryRig.h"

namespace {

// The port's probe: the driver's parent while a driver holds the port, else the port's driver.
LegacySerialDriver* probe(ZentryRig& rig) {
  if (LegacyZentryDriver* driver = rig.driver()) return static_cast<LegacySerialDriver*>(driver->parentProbe);
  return dynamic_cast<LegacySerialDriver*>(MeterDriver::FindMeter(&rig.transport, ZentryRig::kPort));
}

TEST(ZentryViaProbe, TheProbesEnqFindsTheMeterAndTheDriverReadsIt) {
  ZentryScenario scenario;
  scenario.events = {ZentryEvent{}, ZentryEvent{}};
  ZentryRig rig(scenario, true);
  rig.attachAndRead();
  rig.run(400);
  ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
  EXPECT_EQ(1, rig.server.attached);
  ASSERT_NE(nullptr, rig.driver());
  EXPECT_EQ(2u, rig.data()->meterTop->resultCount);
  EXPECT_STREQ("ZGA0412345", rig.data()->meterTop->serialNumber);
  LegacySerialDriver* parent = probe(rig);
  ASSERT_NE(nullptr, parent);
  EXPECT_EQ(LegacySerialDriver::Query_Zentry, parent->queryStatus());
  EXPECT_EQ(parent, rig.driver()->parentProbe);
  EXPECT_EQ(9600, rig.transport.baudRates.back());
}

TEST(ZentryViaProbe, AnUnsupportedMeterGoesBackToTheProbeWhichFindsItAgain) {
  ZentryScenario scenario;
  scenario.serialNumber = "QQQ1234567";
  ZentryRig rig(scenario, true);
  rig.attachAndRead();
  rig.run(400);
  EXPECT_GE(rig.server.detached, 1);
  EXPECT_GE(rig.server.attached, 2) << "the probe found the meter again";
  EXPECT_EQ(static_cast<size_t>(rig.server.attached), rig.readResults.size()) << "each driver's read ends once";
  for (bool ok : rig.readResults) EXPECT_FALSE(ok);
}

TEST(ZentryViaProbe, AMeterThatFallsSilentIsGivenUpAndTheProbeKeepsSearching) {
  ZentryRig rig(ZentryScenario{}, true);
  rig.attachAndRead();
  ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
  rig.meter_.faults().noAnswer = true;
  rig.run(60000);
  EXPECT_EQ(1, rig.server.attached);
  EXPECT_EQ(1, rig.server.detached);
  EXPECT_EQ(nullptr, rig.driver());
  LegacySerialDriver* parent = probe(rig);
  ASSERT_NE(nullptr, parent);
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, parent->queryStatus());
  // The probe alternates its ENQ at 9600 baud and its memory command at 19200.
  std::vector<int> lastRates(rig.transport.baudRates.end() - 4, rig.transport.baudRates.end());
  EXPECT_EQ(2, std::count(lastRates.begin(), lastRates.end(), 9600));
  EXPECT_EQ(2, std::count(lastRates.begin(), lastRates.end(), 19200));
  // Once the meter answers again, it is found and read again.
  rig.meter_.faults().noAnswer = false;
  rig.run(10000);
  EXPECT_EQ(2, rig.server.attached);
  EXPECT_EQ((std::vector<bool>{true, true}), rig.readResults);
}

}  // namespace
