// A meter backup saved from a simulated meter and restored to it through the application's
// meter link, the real device server and metersim: the restored name is what metersim holds
// afterwards, and a write the meter refuses is a failed restore that leaves the screens' copy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "BackupChecksum.h"
#include "BackupFileReader.h"
#include "CSaveBackup.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "Eventually.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterRestore.h"
#include "OQMALClient.h"
#include "WeeklyPatternRules.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

constexpr int kDeadlineMs = 60000;

// Two copies of the meter's data take part. private_ is the one the meter link works on, and
// stDeviceObject::sharedDevObj() is the one the screens show. A test puts a request into private_,
// waits for its flag to say finished and then calls takeOver(), so an assertion on the shared copy
// sees only what was taken over or what a restore put there. What the meter itself holds is asked
// of sim_.
class BackupRestoreEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bus = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    std::string error;
    ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), scenario_, error)) << error;
    // The change has to come between loading and writing: the simulator then starts with it, and
    // scenario_ still holds the values the tests expect from the meter.
    adjust(scenario_);
    const std::string scenarioFile = server_.root() + "/meter.scenario";
    ASSERT_TRUE(vantrel_test::writeDosaltoScenario(scenarioFile, scenario_));
    ASSERT_TRUE(sim_.start(bus, "meter1", scenarioFile)) << sim_.output();
    // The application's meter link finds the server through the root's prefs.
    setenv("VANTREL_ROOT", server_.root().c_str(), 1);
    private_ = state().readMeterData();
    // Both conditions are needed before the first takeOver(), which would otherwise copy a reading
    // that is absent or half done.
    ASSERT_TRUE(eventually([&] { return private_->m_nIsDeviceConnected == 1 && private_->m_eFlag == kDevFlagFinished; }))
        << server_.log();
    takeOver();
  }
  void TearDown() override {
    // The link is stopped before the simulator and the server it talks to. TearDown also runs when
    // an assertion in SetUp failed, so there may be no client yet.
    if (state().malClient() != nullptr) state().malClient()->stopMAL();
    sim_.quit();
    EXPECT_EQ(0, server_.stop()) << server_.log();
    unsetenv("VANTREL_ROOT");
    unsetenv("VANTREL_USB_BUS");
  }

  // The simulated meter: the default scenario, with what a test changes.
  virtual void adjust(DosaltoMeterModel&) {}

  static GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

  // Waits (checking under the device-data lock) until `done` holds.
  bool eventually(const std::function<bool()>& done) {
    return vantrel_test::eventually(
        [&] {
          // The lock is taken anew for each check and released between checks, which lets the
          // meter link change the data while the test waits.
          std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
          return done();
        },
        kDeadlineMs);
  }

  // The shell's part: the screens' copy takes the meter link's data over.
  void takeOver() {
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*private_);
  }

  // An editor's save of the patient's first name, waited for to its end.
  void writeFirstName(const char* name) {
    {
      std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
      std::strcpy(private_->sz_FirstName_$ptname, name);
      private_->nNumberOfCommands = 1;
      private_->nCommandNumberToBeSent[0] = kMeterCmmdSetPatientName;
      // The flag still says finished from the previous exchange. Without this change the wait
      // below would end at once, before the name was written.
      private_->m_eFlag = kDevFlagWriteRequested;
      state().writeMeterProfile(true);
    }
    ASSERT_TRUE(eventually([&] { return private_->m_eFlag == kDevFlagFinished; })) << server_.log();
    takeOver();
    // A finished flag alone is not taken as success. The result of the one command sent is in slot
    // 0, where 0 means no error.
    ASSERT_EQ(stDeviceObject::sharedDevObj().nErrorValuesAgainstEachCommand[0], 0);
  }

  // The restore as the screen runs it: its 1-second poll, here as often as the test likes.
  int restoreAndWait(MeterRestore& restore, const stBackupDeviceObject& backup, bool calcLock) {
    if (restore.restoreDeviceObject(backup, calcLock) != MeterRestore::kSucceeded) return MeterRestore::kFailed;
    // If the deadline passes, kWaiting is returned. It equals neither result the tests expect, so
    // a restore that hangs fails them both.
    int result = MeterRestore::kWaiting;
    vantrel_test::eventually([&] { return (result = restore.isSavingToMeterDone()) != MeterRestore::kWaiting; },
                             kDeadlineMs);
    return result;
  }

  std::string saveBackup() {
    const std::string path = server_.root() + "/meter.mrx";
    // The callback stands in for the question where to save: it ignores both strings and answers
    // with a fixed path.
    CSaveBackup save([&](const std::string&, const std::string&) { return std::optional<std::string>(path); });
    EXPECT_EQ(save.SaveBackup(), CSaveBackup::kSaved) << save.failureReason();
    EXPECT_GT(BackupChecksum::readFileBytesForCheckSumVerification(path, 8u << 20), 0u);
    return path;
  }

  DevhubdServer server_;
  DosaltoSimMeter sim_;
  DosaltoMeterModel scenario_;
  // Points to the object readMeterData() returned; the fixture does not delete it.
  stDeviceObject* private_ = nullptr;
};

TEST_F(BackupRestoreEndToEnd, RestorePutsTheBackedUpNameBackOnTheMeter) {
  // With an empty name, a restore that merely cleared the field would pass the comparisons below.
  ASSERT_FALSE(scenario_.firstName.empty());
  const std::string path = saveBackup();
  writeFirstName("Changed");
  DosaltoMeterModel meter;
  std::string error;
  ASSERT_TRUE(sim_.model(meter, error)) << error;
  // Proves that the meter lost the backed-up name, so finding it there later can only be the
  // restore's work.
  ASSERT_EQ(meter.firstName, "Changed");

  BackupFileReader reader;
  ASSERT_EQ(reader.read(path), BackupFileReader::kRead) << reader.refusal();
  EXPECT_EQ(reader.backup()->getFirstName_$ptname(), scenario_.firstName);  // what the preview shows
  bool calcLock = false;
  ASSERT_EQ(MeterRestore::check(*reader.backup(), stDeviceObject::sharedDevObj(), calcLock), MeterRestore::kSucceeded);

  MeterRestore restore;
  ASSERT_EQ(restoreAndWait(restore, *reader.backup(), calcLock), MeterRestore::kSucceeded)
      << restore.failureReason() << "\n" << server_.log();
  EXPECT_EQ(restore.commands().front(), kMeterCmmdRestore);
  // No takeOver() comes before this check: the restore itself has to bring the screens' copy up to
  // date.
  EXPECT_STREQ(stDeviceObject::sharedDevObj().sz_FirstName_$ptname, scenario_.firstName.c_str());
  ASSERT_TRUE(sim_.model(meter, error)) << error;
  EXPECT_EQ(meter.firstName, scenario_.firstName);
  EXPECT_EQ(meter.lastName, scenario_.lastName);
  EXPECT_EQ(meter.serialNumber, scenario_.serialNumber);
  EXPECT_EQ(meter.weeklyTrend[1], scenario_.weeklyTrend[1]);
}

TEST_F(BackupRestoreEndToEnd, AWriteTheMeterRefusesIsAFailedRestoreAndTheScreensKeepTheirCopy) {
  const std::string path = saveBackup();
  writeFirstName("Changed");
  BackupFileReader reader;
  ASSERT_EQ(reader.read(path), BackupFileReader::kRead) << reader.refusal();
  bool calcLock = false;
  ASSERT_EQ(MeterRestore::check(*reader.backup(), stDeviceObject::sharedDevObj(), calcLock), MeterRestore::kSucceeded);

  // Set only now, because writeFirstName() above needs its own write of the name to succeed.
  sim_.control("dfault fail:ptname:4");
  MeterRestore restore;
  EXPECT_EQ(restoreAndWait(restore, *reader.backup(), calcLock), MeterRestore::kFailed) << server_.log();
  EXPECT_FALSE(restore.failureReason().empty());
  // The backup holds the scenario's name, so "Changed" shows that the failed restore did not copy
  // the backup over the screens' data.
  EXPECT_STREQ(stDeviceObject::sharedDevObj().sz_FirstName_$ptname, "Changed");
}

class MmolMeterEndToEnd : public BackupRestoreEndToEnd {
 protected:
  // SetUp calls this before the scenario file is written, so the meter is in mmol/L from its first
  // reading.
  void adjust(DosaltoMeterModel& meter) override { meter.glucoseUnits = 0; }
};

TEST_F(MmolMeterEndToEnd, AWeeklyPatternRangeTypedInMmolReachesTheMeterInMgdl) {
  const WeeklyPatternRules rules(stDeviceObject::sharedDevObj());
  ASSERT_EQ(rules.typing("5.5"), WeeklyPatternRules::Typing::kAccepted);
  ASSERT_TRUE(rules.validation("5.5", "8.0").valid);
  {
    // The editor's part of the save: the range in mg/dL and its one command.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    private_->nStatus_$wktrend = 1;
    // The range is stored in mg/dL, at about 18 to 1 mmol/L: 5.5 x 18 = 99 and 8.0 x 18 = 144, the
    // numbers expected from the meter below.
    private_->nTargetRangeLow_$wktrend = rules.storedValue("5.5");
    private_->nTargetRangeHigh_$wktrend = rules.storedValue("8.0");
    private_->nNumberOfCommands = 1;
    private_->nCommandNumberToBeSent[0] = kMeterCmmdSetWeeklyTrend;
    private_->m_eFlag = kDevFlagWriteRequested;
  }
  state().writeWktrend();
  ASSERT_TRUE(eventually([&] { return private_->m_eFlag == kDevFlagFinished; })) << server_.log();
  takeOver();
  EXPECT_EQ(stDeviceObject::sharedDevObj().nErrorValuesAgainstEachCommand[0], 0);
  DosaltoMeterModel meter;
  std::string error;
  ASSERT_TRUE(sim_.model(meter, error)) << error;
  // The simulator's array holds the status, the low limit and the high limit, in that order.
  EXPECT_EQ(meter.weeklyTrend[0], 1);
  EXPECT_EQ(meter.weeklyTrend[1], 99);
  EXPECT_EQ(meter.weeklyTrend[2], 144);
}

}  // namespace
