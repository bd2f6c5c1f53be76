// The application's meter link adapter reading a simulated meter through the real device server:
// devhubd, metersim with the default scenario on the socket bus, and the private device data.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "OQMALClient.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

TEST(AdapterEndToEnd, DefaultScenarioFillsTheDeviceDataAndWritesReachTheMeter) {
  DevhubdServer server;
  std::string bus = server.root() + "/usb-bus";
  ASSERT_EQ(0, mkdir(bus.c_str(), 0700));
  setenv("VANTREL_USB_BUS", bus.c_str(), 1);
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();
  std::string scenarioFile = vantrel_test::defaultDosaltoScenario();
  DosaltoMeterModel scenario;
  std::string error;
  ASSERT_TRUE(loadDosaltoScenario(scenarioFile, scenario, error)) << error;

  DosaltoSimMeter sim;
  ASSERT_TRUE(sim.start(bus, "meter1", scenarioFile)) << sim.output();

  setenv("VANTREL_ROOT", server.root().c_str(), 1);
  auto device = std::make_unique<stDeviceObject>();
  DeviceDataMutex mutex;
  auto adapter = std::make_unique<OQMALClient>(device.get(), mutex);
  adapter->setRetryInterval(50);
  ASSERT_EQ(0, adapter->initMAL(5327));
  bool done = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<DeviceDataMutex> guard(mutex);
    done = device->m_nIsDeviceConnected == 1 && device->m_eFlag == kDevFlagFinished;
  }
  ASSERT_TRUE(done) << server.log();

  {
    std::lock_guard<DeviceDataMutex> guard(mutex);
    const stDeviceObject& d = *device;
    EXPECT_STREQ(d.sz_SerialNumber, scenario.serialNumber.c_str());
    EXPECT_STREQ(d.szSoftwareVer_$swver, scenario.softwareVersion.c_str());
    EXPECT_STREQ(d.sz_FirstName_$ptname, scenario.firstName.c_str());
    EXPECT_STREQ(d.sz_SecondName_$ptname, scenario.lastName.c_str());
    EXPECT_STREQ(d.sz_PatientID_$ptid, scenario.patientId.c_str());
    struct Field {
      const char* name;
      int32_t actual, expected;
    } fields[] = {
        {"month", d.nMonth_$date, scenario.month},
        {"day", d.nDate_$date, scenario.day},
        {"year", d.nYear_$date, scenario.year},
        {"hour", d.nHour_$time, scenario.hour},
        {"minute", d.nMinutes_$time, scenario.minute},
        {"language", d.nLanguageID_$lang, scenario.language},
        {"units", d.nGluUnits_$gunits, scenario.glucoseUnits},
        {"theme", d.nActiveThemeNumber_$actthm, scenario.activeTheme},
        {"dose increment", d.nDoseIncRate_$insdose, scenario.doseIncrement},
        {"calculator", d.nStatusInsulinCalculator_$insenbl, scenario.calculatorActive},
        {"food units", d.nCalculateFoodEnter_$calfdent, scenario.foodUnits},
        {"carb ratio 1", d.nCarbRatioPerGrams_$carbgm[1], scenario.carbRatio.values[1]},
        {"target low 4", d.nTargetRatioLowRange_$bgtgrng[4], scenario.bgTargetRange.low[4]},
        {"meal dose 3", d.nUnitsOfInsulin_$mlcalset[2], scenario.mealDoses[2]},
        {"insulin on board", d.nEnableDisableInsulinInBody_$insdur, scenario.insulinOnBoard[0]},
        {"insulin duration", d.nInsulinDuration_$insdur, scenario.insulinOnBoard[1]},
        {"weekly low", d.nTargetRangeLow_$wktrend, scenario.weeklyTrend[1]},
        {"weekly high", d.nTargetRangeHigh_$wktrend, scenario.weeklyTrend[2]},
        {"tag table", d.nCurrentSTTable, scenario.tagTable},
        {"tag order count", d.nSmartTagNumber_$tagorder, static_cast<int32_t>(scenario.tagOrder.size())},
        {"reminder order count", d.nReminderStringOrderCount_$rmdstrorder,
         static_cast<int32_t>(scenario.reminderOrder.size())},
        {"first start", d.nFrstStrtUpSeq_$frststrt, scenario.firstStart},
        {"results", d.nRecordCnt, static_cast<int32_t>(scenario.results.size())},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    int reminders = 0;
    for (const DosaltoReminder& r : scenario.reminders) reminders += r.type != 0;
    EXPECT_EQ(d.nReminderCount$getrmndr, reminders);
    EXPECT_STREQ(d.sz_str_$rmndrstr[0], scenario.reminderTexts[0].text.c_str());
    EXPECT_STREQ(d.szGetAllNotes_$gettags[scenario.tagTable - 1][0],
                 scenario.tagTables[scenario.tagTable].tags[0].text.c_str());
    // Every result, in the meter's order: kind, number and its main value.
    for (size_t i = 0; i < scenario.results.size(); ++i) {
      const DosaltoResult& r = scenario.results[i];
      ASSERT_EQ(d.nRecordType_$result[i], r.type) << i;
      EXPECT_EQ(d.nRecordNumber_$result[i], r.recordNumber) << i;
      EXPECT_EQ(d.nDate_$result[i], r.day) << i;
      if (r.type == 0) {
        EXPECT_EQ(d.nGlucoseResultVal_$result[i], std::stoi(r.rest[5])) << i;
      } else if (r.type == 1) {
        EXPECT_EQ(d.nGB_$result[i], std::stoi(r.rest[7])) << i;
      } else if (r.type == 2) {
        EXPECT_EQ(d.nInsulinBasal_$result[i] + d.nInsulinBolus_$result[i], std::stoi(r.rest[1])) << i;
      }
    }
  }
  // A staged and a sent write reach the meter, and their commands read success.
  {
    std::lock_guard<DeviceDataMutex> guard(mutex);
    device->nNumberOfCommands = 2;
    device->m_eFlag = kDevFlagWriteRequested;
    strcpy(device->sz_FirstName_$ptname, "Ingrid");
    device->nDoseIncRate_$insdose = 2;
    adapter->writeProfile(kWriteStageOnly);
    adapter->writeInsDose(kWriteSend);
  }
  done = false;
  end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<DeviceDataMutex> guard(mutex);
    done = device->m_eFlag == kDevFlagFinished && !adapter->writePending();
  }
  ASSERT_TRUE(done) << server.log();
  {
    std::lock_guard<DeviceDataMutex> guard(mutex);
    EXPECT_EQ(device->nErrorValuesAgainstEachCommand[0], 0);
    EXPECT_EQ(device->nErrorValuesAgainstEachCommand[1], 0);
  }
  DosaltoMeterModel after;
  ASSERT_TRUE(sim.model(after, error)) << error;
  EXPECT_EQ(after.firstName, "Ingrid");
  EXPECT_EQ(after.doseIncrement, 2);
  EXPECT_EQ(after.lastName, scenario.lastName);

  adapter->stopMAL();
  sim.quit();
  EXPECT_EQ(0, server.stop()) << server.log();
  unsetenv("VANTREL_ROOT");
  unsetenv("VANTREL_USB_BUS");
}

}  // namespace
