#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "MalClientTestKit.h"
#include "OQMALClient.h"
#include "VantrelPath.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

using namespace maltest;

// 2026-03-10 12:00:00 local time (seconds 0).
time_t localNoon() {
  struct tm t {};
  t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 10, t.tm_hour = 12, t.tm_isdst = -1;
  return mktime(&t);
}

void setMeterClock(int hour, int minute) {
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  ui.nYear_$date = 26, ui.nMonth_$date = 3, ui.nDate_$date = 10;
  ui.nHour_$time = hour, ui.nMinutes_$time = minute;
}

TEST(GlobalVariableClassMeterLinkTest, MeterClockMoreThanFiveMinutesOffIsOutOfStep) {
  GlobalVariableClass state;  // no adapter: the checks read the UI copy only
  struct Case {
    int secondsBeforeNoon;
    int hour, minute;
    bool outOfStep;
  } cases[] = {
      {0, 12, 5, false},    // 300 s ahead
      {0, 11, 55, false},   // 300 s behind
      {1, 12, 5, true},     // 301 s ahead
      {0, 11, 54, true},    // 360 s behind
      {0, 12, 0, false},
      {0, 13, 0, true},
  };
  for (const Case& c : cases) {
    setWallClockForTesting(localNoon() - c.secondsBeforeNoon);
    setMeterClock(c.hour, c.minute);
    EXPECT_EQ(state.TimeDifferenceOfSystem_Meter(), c.outOfStep) << c.hour << ":" << c.minute << " -" << c.secondsBeforeNoon;
  }
  setWallClockForTesting(std::nullopt);
}

TEST(GlobalVariableClassMeterLinkTest, MeterHasDataOnlyWithResultsBelowKindFour) {
  GlobalVariableClass state;
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  struct Case {
    std::vector<int32_t> kinds;
    bool hasData;
  } cases[] = {{{}, false}, {{3}, true}, {{4, 5, 6}, false}, {{6, 0}, true}};
  for (const Case& c : cases) {
    ui.nRecordCnt = static_cast<int32_t>(c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) ui.nRecordType_$result[i] = c.kinds[i];
    EXPECT_EQ(state.meterHasData(), c.hasData) << c.kinds.size();
  }
  ui.nRecordCnt = 0;
}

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
  EXPECT_EQ(state.writesFinished(), 0u);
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
  static GlobalVariableClass* state = new GlobalVariableClass();
  return *state;
}

TEST(GlobalVariableClassMeterLinkTest, ReadMeterDataConnectsOnceAndFirmwareComesOnlyFromTheWorkFolder) {
  TempRoot root;
  FakeMalServer server;
  root.writeServerPrefs(server.port());
  GlobalVariableClass& state = connectedState();
  stDeviceObject* device = state.readMeterData();
  OQMALClient* adapter = state.malClient();
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(state.readMeterData(), device);
  EXPECT_EQ(state.malClient(), adapter) << "no second adapter";
  server.serveLogin({{0xC000, "DOS1"}}, kTestReadWriteKey, "server-uuid-1");
  server.expectFrame(kServerCmmdConnectReq);
  EXPECT_TRUE(server.quietFor(200)) << "one connection, one connect request";
  EXPECT_EQ(state.getMalUUID(), "server-uuid-1");

  ASSERT_TRUE(vantrel::makeFolders(vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/SoftwareUpdate"), 0700));
  std::string inside = vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/SoftwareUpdate/meter.bin");
  std::string outside = vantrel::rootPath("/meter.bin");
  for (const std::string& path : {inside, outside}) std::ofstream(path, std::ios::binary) << "IMAGE-BYTES";
  EXPECT_EQ(state.updateFirmware(outside), -1);
  {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    EXPECT_EQ(device->m_bUpdateFirmware, kFirmwareUpdateFailed);
  }
  EXPECT_EQ(state.updateFirmware(vantrel::rootPath("/tmp/Merinth/Vantrel_Obrixa/SoftwareUpdate/../../../meter.bin")), -1)
      << "a path that leaves the work folder is refused";
  EXPECT_EQ(state.updateFirmware(inside), 0);
  MalFrame frame = server.expectFrame(kServerCmmdFirmwareUpdate);
  ASSERT_EQ(frame.payload.size(), 2 + 11u);
  EXPECT_EQ(std::string(frame.payload.begin() + 2, frame.payload.end()), "IMAGE-BYTES");
  adapter->stopMAL();
}

}  // namespace
