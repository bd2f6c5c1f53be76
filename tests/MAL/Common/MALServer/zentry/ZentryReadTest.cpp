// The Zentry driver against the simulated meter: the full read into the collection, the glucose
// unit, the clock set, the clock poll and the sleep sequence, and the ways a meter is given up
// (no answer, NAK past the limit, unplug mid-read, another model, another serial number), each
// read or write completing exactly once, on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "ZentryRig.h"

namespace {

// Runs the driver against the simulated meter on a virtual clock and checks what ends up in the
// collection and how often the read reports a result. A scenario sets the meter's serial number,
// events and faults; the rig joins it to the driver, starts the read and advances time. One mixed
// set of events serves several tests, so different framings and a recovered checksum error must
// give the same table. The failure tests keep the clock running after the read has ended, to catch
// a second completion.
ZentryEvent event(int type, const char* date, const char* time, int value, int flag = 0, int valid = 1) {
  ZentryEvent e;
  e.type = type;
  e.valid = valid;
  e.date = date;
  e.time = time;
  e.value = value;
  e.flag = flag;
  return e;
}

// Ten events, of which eight become results. Types 1 and 3 are glucose and glucose control, 4 and
// 5 ketone and ketone control; types 0 and 2 leave no result. Flags 1 and 2 mark readings below
// and above the range, sent with value 0, and the last event has an invalid date and time.
ZentryScenario mixedScenario() {
  ZentryScenario s;
  s.serialNumber = "ZGA0412345";
  s.clock = "2026-12-14 08:30:10";
  s.events = {
      event(1, "2026-12-01", "07:05", 112),     event(0, "2026-12-01", "09:00", 0),  // time change: skipped
      event(3, "2026-12-02", "10:15", 121),     event(4, "2026-12-03", "08:02", 6),
      event(5, "2026-12-03", "09:40", 9),       event(2, "2026-12-04", "14:00", 1),  // alarm: skipped
      event(1, "2026-12-05", "15:20", 0, 2),    event(4, "2026-12-05", "15:25", 0, 2),
      event(1, "2026-12-06", "03:12", 0, 1),    event(1, "2026-12-07", "23:59", 250, 0, 0),
  };
  return s;
}

// Only the fields that differ between results; those that are the same for all are checked in the
// loop.
struct ExpectedResult {
  uint8_t month, day, hour, minute;
  uint8_t ketone, control;
  uint16_t value;
  uint8_t valid;
};

void expectMixedResults(MeterCollection* data) {
  // Out-of-range readings get a substitute value: flag 2 gives 501 for glucose and 145 for ketone,
  // flag 1 gives 19 for glucose. The event of 2 December, type 3 with value 121, becomes a control
  // result with ketone 0 and control 1.
  const ExpectedResult expected[] = {
      {12, 1, 7, 5, 0, 0, 112, 1},  {12, 2, 10, 15, 0, 1, 121, 1}, {12, 3, 8, 2, 1, 0, 6, 1},
      {12, 3, 9, 40, 1, 1, 9, 1},   {12, 5, 15, 20, 0, 0, 501, 1}, {12, 5, 15, 25, 1, 0, 145, 1},
      {12, 6, 3, 12, 0, 0, 19, 1},  {12, 7, 23, 59, 0, 0, 250, 0},
  };
  // Must stop the function on a mismatch, since the loop below relies on that many results being
  // there.
  ASSERT_EQ(std::size(expected), data->meterTop->resultCount);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const MeterResult& r = data->results[i];
    const ExpectedResult& e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(kMeterResultSize, r.head.size);
    EXPECT_EQ(kMeterResultRecord, r.head.type);
    // Records are numbered after the skipping, without gaps: the third event becomes record 2.
    EXPECT_EQ(i + 1, r.recordNumber);
    EXPECT_EQ(0, r.kind);
    // Years are stored as an offset from 2000.
    EXPECT_EQ(26, r.year);
    EXPECT_EQ(e.month, r.month);
    EXPECT_EQ(e.day, r.day);
    EXPECT_EQ(e.hour, r.hour);
    EXPECT_EQ(e.minute, r.minute);
    EXPECT_EQ(e.valid, r.dateTimeValid);
    EXPECT_EQ(e.ketone, r.data.test.ketoneFlag);
    EXPECT_EQ(e.control, r.data.test.controlSolution);
    EXPECT_EQ(e.value, r.data.test.value);
    EXPECT_EQ(0, r.data.test.tagMask);
  }
}

// How the meter frames its replies must not change what is read.
struct Framing {
  bool padSerial;
  bool etxEachFrame;
};
class ZentryFullRead : public ::testing::TestWithParam<Framing> {};

TEST_P(ZentryFullRead, FillsTheCollectionFromTheMeter) {
  ZentryScenario scenario = mixedScenario();
  scenario.padSerial = GetParam().padSerial;
  scenario.etxEachFrame = GetParam().etxEachFrame;
  ZentryRig rig(scenario);
  rig.attachAndRead();
  rig.run(1000);
  ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
  EXPECT_EQ(1, rig.server.attached);
  MeterCollection* data = rig.data();
  ASSERT_NE(nullptr, data);
  MeterTop* top = data->meterTop;
  // The meter may pad its serial number with spaces to 13 characters; the stored one must hold
  // just these ten.
  EXPECT_STREQ("ZGA0412345", top->serialNumber);
  EXPECT_EQ(3, top->legacyFamily);
  EXPECT_EQ(kMeterTypeLegacyZentry, top->meterType);
  EXPECT_EQ(kMeterCapabilitiesLegacy, top->capabilities);
  EXPECT_EQ(26, top->year);
  EXPECT_EQ(12, top->month);
  EXPECT_EQ(14, top->day);
  EXPECT_EQ(8, top->hour);
  EXPECT_EQ(30, top->minute);
  EXPECT_EQ(1, top->dateFormat);
  EXPECT_EQ(0u, top->changeMask);
  expectMixedResults(data);
  EXPECT_EQ(1, data->meterSecond->glucoseUnits);  // mg/dL
  EXPECT_EQ(1, data->meterSecond->firstStartDone);
  EXPECT_EQ(1, data->meterSecond->languageCount);
  EXPECT_TRUE(rig.driver()->readCompleted());
  EXPECT_TRUE(rig.driver()->hasClockTimer());
  // No unit query appears, because the serial number already settles the unit.
  EXPECT_EQ((std::vector<std::string>{"ID", "GET_METER", "GET_EVENTS"}), rig.meter_.commands());
  EXPECT_EQ(0, rig.server.notResponding);
}

INSTANTIATE_TEST_SUITE_P(Framings, ZentryFullRead,
                         ::testing::Values(Framing{true, false}, Framing{false, false}, Framing{true, true},
                                           Framing{false, true}));

TEST(ZentryRead, TheGlucoseUnitComesFromTheSerialNumberOrTheMeter) {
  // ZGA and ZGM serial numbers fix the unit without a query. Their unitsValue is chosen to mean
  // the opposite unit, so a driver that used it would fail. For the others the meter is asked, and
  // 1 gives mmol/L while 0 and 2 give mg/dL.
  struct Case {
    const char* serial;
    int unitsValue;
    uint8_t units;  // 0 mmol/L, 1 mg/dL
    bool asked;
  } cases[] = {
      {"ZGA0000001", 1, 1, false}, {"ZGM0000002", 0, 0, false}, {"ZCA0000003", 1, 0, true},
      {"ZCA0000004", 0, 1, true},  {"ZCM0000005", 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    ZentryScenario scenario;
    scenario.serialNumber = c.serial;
    scenario.unitsValue = c.unitsValue;
    ZentryRig rig(scenario);
    rig.attachAndRead();
    ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
    EXPECT_EQ(c.units, rig.data()->meterSecond->glucoseUnits);
    const auto& commands = rig.meter_.commands();
    // !160C80 is the unit query; it must be sent exactly when the case says so.
    EXPECT_EQ(c.asked, std::find(commands.begin(), commands.end(), "!160C80") != commands.end());
  }
}

TEST(ZentryRead, ABadChecksumIsRecoveredByTheResentFrame) {
  ZentryScenario scenario = mixedScenario();
  // Three bad checksums stay below the six NAKs at which the meter gives up a frame. The full
  // comparison then shows that no event was lost or stored twice.
  scenario.faults.badChecksum = 3;
  ZentryRig rig(scenario);
  rig.attachAndRead();
  rig.run(1000);
  ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
  expectMixedResults(rig.data());
}

TEST(ZentryRead, OnlyTheResultTableIsFilledWhenTheMeterHoldsMore) {
  ZentryScenario scenario;
  // Twenty events more than the table holds. The surplus must be dropped without writing past the
  // table, and the read must still succeed.
  for (int i = 0; i < kStandardResults + 20; ++i) scenario.events.push_back(event(1, "2026-12-01", "07:05", 100 + i % 50));
  ZentryRig rig(scenario);
  rig.attachAndRead();
  rig.run(2000);
  ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
  EXPECT_EQ(static_cast<uint32_t>(kStandardResults), rig.data()->meterTop->resultCount);
  EXPECT_TRUE(rig.driver()->readCompleted());
}

TEST(ZentryRead, AnUnsupportedModelIsGivenUpAndTheReadFailsOnce) {
  ZentryScenario scenario;
  scenario.serialNumber = "QQQ1234567";
  ZentryRig rig(scenario);
  rig.attachAndRead();
  // Long enough for a retry or a second completion to show up.
  rig.run(20000);
  EXPECT_EQ(std::vector<bool>{false}, rig.readResults);
  EXPECT_EQ(1, rig.server.notResponding);
  // The driver object is still there after the give-up, only marked as leaving.
  EXPECT_TRUE(rig.driver()->leaving());
  EXPECT_EQ(std::vector<std::string>{"ID"}, rig.meter_.commands()) << "nothing is asked after the give-up";
}

struct FaultCase {
  const char* name;
  // A plain function pointer, so the lambdas passed for it cannot capture anything.
  void (*apply)(ZentryFaults&);
  int64_t withinMs;  // the read has failed by then
};

class ZentryLinkFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ZentryLinkFault, EndsTheReadWithAFailureExactlyOnce) {
  ZentryScenario scenario = mixedScenario();
  GetParam().apply(scenario.faults);
  ZentryRig rig(scenario);
  rig.attachAndRead();
  rig.run(GetParam().withinMs);
  ASSERT_EQ(std::vector<bool>{false}, rig.readResults);
  // Nothing more happens however long the port stays.
  rig.run(120000);
  EXPECT_EQ(std::vector<bool>{false}, rig.readResults);
}

// The name function turns each case name into part of the test's name, so the names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, ZentryLinkFault,
    ::testing::Values(
        // A silent meter: no good frame within 15 seconds.
        FaultCase{"NoAnswer", [](ZentryFaults& f) { f.noAnswer = true; }, 16000},
        // Every frame refused: each attempt ends at the NAK limit, then the retries run out.
        FaultCase{"NakForever", [](ZentryFaults& f) { f.nakForever = true; }, 1000},
        // Wrong checksums without end: the meter itself gives up each frame after 6 NAKs.
        FaultCase{"BadChecksumForever", [](ZentryFaults& f) { f.badChecksum = 1000000; }, 60000},
        FaultCase{"UnplugMidRead", [](ZentryFaults& f) { f.unplugAfterFrames = 3; }, 1000}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(ZentryRead, UnplugMidReadDetachesTheDriver) {
  ZentryScenario scenario = mixedScenario();
  scenario.faults.unplugAfterFrames = 2;
  ZentryRig rig(scenario);
  rig.attachAndRead();
  // Checked without running the clock further: the unplug already falls within attachAndRead,
  // which must report the failure and drop the driver.
  EXPECT_EQ(std::vector<bool>{false}, rig.readResults);
  EXPECT_EQ(1, rig.server.detached);
  EXPECT_EQ(nullptr, rig.driver());
}

}  // namespace
