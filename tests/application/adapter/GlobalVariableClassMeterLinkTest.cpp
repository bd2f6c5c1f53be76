/*
 * Exercises GlobalVariableClass first without an adapter, where answers come from the shared UI
 * device data and every write is refused, then with one connected to a fake server. Tests without
 * a link build a fresh state object and put their inputs straight into
 * stDeviceObject::sharedDevObj(). That object outlives each test, as does the wall clock override,
 * so what one test leaves there can reach the next. The connected test goes in order through
 * server preferences, reading the meter, login and firmware sending, and stops the adapter last.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "LocalMoment.h"
#include "MalClientTestKit.h"
#include "OQMALClient.h"
#include "VantrelPath.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

using namespace maltest;

// Sets the meter's clock in the UI data to a minute of 2026, with the year held as two digits. No
// seconds are written, so a case gets its odd seconds from the computer's side: 11:59:59 against a
// meter at 12:05 is 301 s.
void setMeterClock(int month, int day, int hour, int minute) {
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nYear_$date = 26, ui.nMonth_$date = month, ui.nDate_$date = day;
  ui.nHour_$time = hour, ui.nMinutes_$time = minute;
}

// The meter shows the computer's wall clock or it does not, whatever the zone: the cases hold in
// every zone, and the days of 2026 on which Europe (29 March, 25 October) and North America
// (8 March, 1 November) change their clocks put a change inside the data of either side. A
// meter left on the old time after a change shows another hour than the computer.
TEST(GlobalVariableClassMeterLinkTest, MeterClockMoreThanFiveMinutesOffIsOutOfStep) {
  GlobalVariableClass state;  // no adapter: the checks read the UI copy only
  struct Case {
    const char* what;
    int month, day, hour, minute, second;  // the computer's wall clock
    bool later;                            // the second of two alike
    // The meter takes its month and day from the computer's side, so no case has the two clocks on
    // different dates.
    int meterHour, meterMinute;
    bool outOfStep;
  } cases[] = {
      {"300 s ahead", 3, 10, 12, 0, 0, false, 12, 5, false},
      {"300 s behind", 3, 10, 12, 0, 0, false, 11, 55, false},
      {"301 s ahead", 3, 10, 11, 59, 59, false, 12, 5, true},
      {"360 s behind", 3, 10, 12, 0, 0, false, 11, 54, true},
      {"the same minute", 3, 10, 12, 0, 0, false, 12, 0, false},
      {"an hour ahead", 3, 10, 12, 0, 0, false, 13, 0, true},
      {"Europe's spring change: in step", 3, 29, 3, 30, 0, false, 3, 30, false},
      {"Europe's spring change: the meter not moved on", 3, 29, 3, 30, 0, false, 2, 30, true},
      {"Europe's autumn change: in step before it", 10, 25, 2, 30, 0, false, 2, 30, false},
      {"Europe's autumn change: in step after it", 10, 25, 2, 30, 0, true, 2, 30, false},
      {"Europe's autumn change: the meter an hour behind", 10, 25, 2, 30, 0, true, 1, 30, true},
      {"America's spring change: in step", 3, 8, 3, 30, 0, false, 3, 30, false},
      {"America's spring change: the meter not moved on", 3, 8, 3, 30, 0, false, 2, 30, true},
      {"America's autumn change: in step before it", 11, 1, 1, 30, 0, false, 1, 30, false},
      {"America's autumn change: in step after it", 11, 1, 1, 30, 0, true, 1, 30, false},
      {"America's autumn change: the meter an hour behind", 11, 1, 1, 30, 0, true, 0, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const time_t now = vantrel_test::localMoment(2026, c.month, c.day, c.hour, c.minute, c.second, c.later);
    ASSERT_NE(now, -1);
    // The check takes no arguments, so both clocks have to be in place before it is called.
    setWallClockForTesting(now);
    setMeterClock(c.month, c.day, c.meterHour, c.meterMinute);
    EXPECT_EQ(state.TimeDifferenceOfSystem_Meter(), c.outOfStep);
  }
  // Gives up the pinned time, or later tests in this process would run at the last case's moment.
  setWallClockForTesting(std::nullopt);
}

// One result below 4 is enough wherever it stands: {6, 0} counts as data although its first kind
// does not, while {4, 5, 6} and an empty list do not.
TEST(GlobalVariableClassMeterLinkTest, MeterHasDataOnlyWithResultsBelowKindFour) {
  GlobalVariableClass state;
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  struct Case {
    std::vector<int32_t> kinds;
    bool hasData;
  } cases[] = {{{}, false}, {{3}, true}, {{4, 5, 6}, false}, {{6, 0}, true}};
  for (const Case& c : cases) {
    // Entries of earlier cases are not cleared. {6, 0} still has the 6 of {4, 5, 6} behind it, and
    // the count of 2 keeps that out.
    ui.nRecordCnt = static_cast<int32_t>(c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) ui.nRecordType_$result[i] = c.kinds[i];
    EXPECT_EQ(state.meterHasData(), c.hasData) << c.kinds.size();
  }
  ui.nRecordCnt = 0;
}

// HideInsulinCalcInfo is more than a query: when it answers true it also writes 0 to the
// calculator's status, and when it answers false the status of 2 stays.
TEST(GlobalVariableClassMeterLinkTest, HiddenCalculatorSwitchesItsStatusOff) {
  GlobalVariableClass state;
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nInsCalIconStatus_$inslock = 1;
  ui.nStatusInsulinCalculator_$insenbl = 2;
  EXPECT_FALSE(state.HideInsulinCalcInfo());
  EXPECT_EQ(ui.nStatusInsulinCalculator_$insenbl, 2);
  ui.nInsCalIconStatus_$inslock = 0;
  EXPECT_TRUE(state.HideInsulinCalcInfo());
  EXPECT_EQ(ui.nStatusInsulinCalculator_$insenbl, 0);
}

TEST(GlobalVariableClassMeterLinkTest, WithoutAnAdapterEveryOperationIsANoOpAndEveryWriteFails) {
  GlobalVariableClass state;
  const int kNoLink = GlobalVariableClass::kNoMeterLink;
  // Both values of the flag are tried, as a missing link has to give the same answer for either.
  for (bool send : {false, true}) {
    EXPECT_EQ(state.writeTimeDate(send), kNoLink);
    EXPECT_EQ(state.writeNotes(send), kNoLink);
    EXPECT_EQ(state.writeMeterSettings(send), kNoLink);
    EXPECT_EQ(state.writeMeterProfile(send), kNoLink);
    EXPECT_EQ(state.writeFrststrt(send), kNoLink);
  }
  EXPECT_EQ(state.writeWktrend(), kNoLink);
  EXPECT_EQ(state.writeInsDose(), kNoLink);
  EXPECT_EQ(state.writeLogbook(), kNoLink);
  EXPECT_EQ(state.writeReminders(), kNoLink);
  EXPECT_EQ(state.writePersonalization(), kNoLink);
  EXPECT_EQ(state.restoreMeter(), kNoLink);
  // Refused writes are not counted as finished.
  EXPECT_EQ(state.writesFinished(), 0u);
  // These two return nothing to compare; the test only needs them to come back without an adapter.
  state.updateTimeDate();
  state.queryUserRsp(1);
  EXPECT_FALSE(state.getAuto());
  EXPECT_FALSE(state.isLegacy());
  EXPECT_EQ(state.getLegacyMeterFamily(), -1);
  EXPECT_EQ(state.getMalUUID(), "");
  EXPECT_EQ(state.updateFirmware("/nowhere"), -1);
  EXPECT_EQ(state.malClient(), nullptr);
}

// The state object and its adapter live as long as the program, as in the application.
GlobalVariableClass& connectedState() {
  // Created on the first call and never deleted, so its destructor does not run at exit.
  static GlobalVariableClass* state = new GlobalVariableClass();
  return *state;
}

TEST(GlobalVariableClassMeterLinkTest, ReadMeterDataConnectsOnceAndFirmwareComesOnlyFromTheWorkFolder) {
  TempRoot root;
  FakeMalServer server;
  // The port has to be in the preferences before readMeterData creates the adapter that connects
  // to it.
  root.writeServerPrefs(server.port());
  GlobalVariableClass& state = connectedState();
  stDeviceObject* device = state.readMeterData();
  OQMALClient* adapter = state.malClient();
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(state.readMeterData(), device);
  EXPECT_EQ(state.malClient(), adapter) << "no second adapter";
  server.serveLogin({{0xC000, "DOS1"}}, kTestReadWriteKey, "server-uuid-1");
  // Takes the one expected connect request off the stream, so a second one, caused by the repeated
  // readMeterData, would break the 200 ms of quiet.
  server.expectFrame(kServerCmmdConnectReq);
  EXPECT_TRUE(server.quietFor(200)) << "one connection, one connect request";
  EXPECT_EQ(state.getMalUUID(), "server-uuid-1");

  ASSERT_TRUE(vantrel::makeFolders(vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/SoftwareUpdate"), 0700));
  std::string inside = vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/SoftwareUpdate/meter.bin");
  std::string outside = vantrel::rootPath("/meter.bin");
  // Both files exist with the same bytes, so the outside one is refused for where it lies, not for
  // being missing or empty.
  for (const std::string& path : {inside, outside}) std::ofstream(path, std::ios::binary) << "IMAGE-BYTES";
  EXPECT_EQ(state.updateFirmware(outside), -1);
  {
    // The lock covers just this read and is released before updateFirmware is called again.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    EXPECT_EQ(device->m_bUpdateFirmware, kFirmwareUpdateFailed);
  }
  EXPECT_EQ(state.updateFirmware(vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/SoftwareUpdate/../../../meter.bin")), -1)
      << "a path that leaves the work folder is refused";
  EXPECT_EQ(state.updateFirmware(inside), 0);
  MalFrame frame = server.expectFrame(kServerCmmdFirmwareUpdate);
  // "IMAGE-BYTES" is 11 bytes and follows two others, 13 in all. The size is asserted first
  // because the next line steps two bytes into the payload.
  ASSERT_EQ(frame.payload.size(), 2 + 11u);
  EXPECT_EQ(std::string(frame.payload.begin() + 2, frame.payload.end()), "IMAGE-BYTES");
  // The adapter outlives this test, but the server and the temporary root are locals, so it is
  // stopped before they are destroyed.
  adapter->stopMAL();
}

}  // namespace
