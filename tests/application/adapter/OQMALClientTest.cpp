/*
 * Checks the adapter from both of its sides: a fake server scripts the frames of the link and
 * inspects what comes back, while the tests read and edit the shared device data as a screen
 * would. Typically a fixture test logs in and takes a full read, marks a number of commands as
 * requested, edits fields and calls staging or sending writes. The outcome arrives through the
 * operation flag and the error slots, often later, so tests wait for it under the device-data
 * mutex. A failed save is followed by a fresh read, which several tests expect as a frame.
 */
#include "OQMALClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CapturedLog.h"
#include "Eventually.h"
#include "MALTimer.h"
#include "MalClientTestKit.h"
#include "queryUser.h"

namespace {

using namespace maltest;
constexpr uint16_t kRef = 0xC000;

// Waits (in real time) until `done` holds under the device-data mutex.
bool eventually(DeviceDataMutex& mutex, const std::function<bool()>& done, int timeoutMs = 30000) {
  // The lock is taken anew for each evaluation instead of around the whole wait, so the adapter's
  // own thread can get in between polls and change what `done` looks at. For the same reason a
  // caller must not hold the mutex while it waits.
  return vantrel_test::eventually(
      [&] {
        std::lock_guard<DeviceDataMutex> guard(mutex);
        return done();
      },
      timeoutMs);
}

// Starting record for the read and save tests. Later expectations depend on its values: the first
// name Maria, theme 2 and dose increment 2 are what a repeated read must bring back, and the saves
// set the dose to 1 so that there is a difference to send.
MeterSecond filledSecond() {
  MeterSecond s = makeSecond("Maria");
  strcpy(s.lastName, "Lindqvist");
  strcpy(s.middleName, "E");
  strcpy(s.patientId, "PT-20451");
  s.language = 3;
  // Three languages are offered but the middle one is switched off. The device data list only the
  // enabled ones, closed up: the count becomes 2 and the second listed id is 3, not 2.
  s.languageCount = 3;
  s.languageIds[0] = 1, s.languageStatus[0] = 1;
  s.languageIds[1] = 2, s.languageStatus[1] = 0;
  s.languageIds[2] = 3, s.languageStatus[2] = 1;
  s.activeTheme = 2;
  s.tagTable = 4;
  s.tagLanguage = 15;
  // The device data hold these order values less one: 2 is read as 1, and 0 as -1.
  s.tagOrderCount = 3;
  s.tagOrder[0] = 2, s.tagOrder[1] = 0, s.tagOrder[2] = 1;
  s.tagsEnabled = 1;
  s.reminderOrderCount = 2;
  s.reminderOrder[0] = 2, s.reminderOrder[1] = 1;
  strcpy(s.reminderStrings[0], "Breakfast");
  strcpy(s.reminderStrings[1], "Lunch");
  s.reminderStringLanguage[0] = 7;
  s.weeklyTrendStatus = 1, s.weeklyTrendLow = 70, s.weeklyTrendHigh = 180;
  s.carbRatios[4] = 12;
  s.mealDoses[2] = 9;
  // The calculator is marked active but has no icon. The read must then report it as off, so the
  // two fields disagree on purpose.
  s.calculatorIcon = 0;
  s.calculatorActive = 2;
  s.insulinLogging = 1;
  s.glucoseUnits = 0;
  s.buttonSound = 1;
  s.firstStartDone = 1;
  s.doseIncrement = 2;
  return s;
}

// Holds one adapter wired to one fake server. The device data and the mutex are declared before
// the adapter, which keeps references into both, so they outlive it. The list of user questions is
// guarded by that same mutex, because the handler that fills it can run outside the test's thread.
class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences carry the fake server's port and are in place before the adapter is created,
    // so that the later initMAL call finds this server.
    root_.writeServerPrefs(server_.port());
    device_ = std::make_unique<stDeviceObject>();
    adapter_ = std::make_unique<OQMALClient>(device_.get(), mutex_);
    // The delay is in milliseconds; a short one keeps the second-meter test from waiting long.
    adapter_->setMultiMeterDelay(200);
    adapter_->setDetachWaitStep(10);
    setQueryUserHandler([this](int message, int detail) {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      queries_.push_back({message, detail});
    });
  }
  void TearDown() override {
    // The adapter goes first, while the handler and everything the handler captures still exist. A
    // question raised during its shutdown therefore still has somewhere to go.
    adapter_.reset();
    setQueryUserHandler(nullptr);
  }

  // Login, attach, write access and a full read of the given records.
  void connectAndRead(const MeterTop& top, const MeterSecond& second, const std::vector<std::vector<uint8_t>>& rest) {
    // The ASSERT macros leave with a bare return, so this helper has to return void.
    ASSERT_EQ(adapter_->initMAL(5327), 0);
    server_.serveLogin({{kRef, "DOS4812073365"}});
    MalFrame connect = server_.expectFrame(kServerCmmdConnectReq);
    // A connect request is the two-byte client reference followed by the key, which is why the key
    // is compared from offset 2.
    ASSERT_EQ(connect.payload.size(), 2 + kMalKeyLength);
    EXPECT_EQ(memcmp(connect.payload.data() + 2, kTestReadWriteKey.bytes, kMalKeyLength), 0);
    server_.sendConnectRsp(kRef, kMalConnectWrite);
    server_.expectFrame(kServerCmmdReadMeterData);
    // Once access is granted the meter counts as plugged while the flag is still idle. Only the
    // read-complete frame below turns the flag to finished, so this in-between state can be
    // checked before any record is sent.
    ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_bDevicePlugged == 1; }));
    EXPECT_EQ(device_->m_eFlag, kDevFlagIdle);
    server_.sendRecord(kRef, &top, sizeof top);
    server_.sendRecord(kRef, &second, sizeof second);
    for (const auto& record : rest) server_.sendRecord(kRef, record.data(), record.size());
    server_.sendReadComplete(kRef);
    ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  }

  void readPlainMeter(uint16_t meterType = kMeterTypeDosalto) {
    MeterTop top = makeTop("DOS4812073365", 0, 0, 0, 0);
    top.meterType = meterType;
    connectAndRead(top, filledSecond(), {});
  }

  // A write the server answers with `result` for every record type it carried.
  std::vector<uint16_t> answerWrite(int16_t result) { return answerWrite(server_.expectFrame(kServerCmmdWriteMeterData), result); }
  std::vector<uint16_t> answerWrite(const MalFrame& write, int16_t result) {
    std::vector<uint16_t> types;
    for (size_t at = 2; at + 6 <= write.payload.size();) {
      uint16_t size = malGetU16(write.payload.data() + at);
      uint16_t type = malGetU16(write.payload.data() + at + 2);
      // Only neighbouring records of one type are merged: a top record followed by two reminders
      // gives two answers, one for the top and one for the reminders.
      if (types.empty() || types.back() != type) types.push_back(type);
      at += size;
    }
    for (uint16_t type : types) server_.sendWriteRsp(kRef, type, result);
    return types;
  }

  MeterSecond secondOfWrite(const MalFrame& write) {
    // Zero-filled, so a write without such a record yields a change mask of 0 and empty names,
    // which the callers' expectations would then reject.
    MeterSecond second{};
    for (size_t at = 2; at + 6 <= write.payload.size();) {
      uint16_t size = malGetU16(write.payload.data() + at);
      if (malGetU16(write.payload.data() + at + 2) == kMeterSecondRecord) memcpy(&second, write.payload.data() + at, sizeof second);
      at += size;
    }
    return second;
  }

  // The read that follows a save the meter did not take, answered with the meter's records.
  void answerReadAgain(const MeterTop& top, const MeterSecond& second) {
    server_.expectFrame(kServerCmmdReadMeterData);
    server_.sendRecord(kRef, &top, sizeof top);
    server_.sendRecord(kRef, &second, sizeof second);
    server_.sendReadComplete(kRef);
    // The wait is for the pending read and not for the finished flag, because the failed save
    // before it may already have set that flag.
    ASSERT_TRUE(eventually(mutex_, [&] { return !adapter_->readPending(); }));
  }

  // A save of one command: `editAndWrite` (under the device-data lock) changes the device data
  // and calls the sending write. Answers the write that went out.
  MalFrame saveOne(const std::function<int()>& editAndWrite) {
    // The lock is released again before the frame is awaited, since a write does not leave while
    // the caller holds it. The frame comes back unanswered, so the test can inspect it and then
    // pass it to answerWrite; until then the save stays pending.
    setCommands(1);
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      EXPECT_EQ(editAndWrite(), 0);
    }
    return server_.expectFrame(kServerCmmdWriteMeterData);
  }

  // Has to run before each write that is waited for. The preceding read or save left the flag at
  // finished, and without this reset a wait for finished would succeed at once. The count decides
  // how many error slots a failed save marks.
  void setCommands(int count) {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nNumberOfCommands = count;
    device_->m_eFlag = kDevFlagWriteRequested;
  }

  // Takes the lock itself, so that a test can look at one slot between steps without opening a
  // scope for it.
  int errorSlot(int i) {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    return device_->nErrorValuesAgainstEachCommand[i];
  }

  TempRoot root_;
  FakeMalServer server_;
  DeviceDataMutex mutex_;
  std::unique_ptr<stDeviceObject> device_;
  std::unique_ptr<OQMALClient> adapter_;
  std::vector<std::pair<int, int>> queries_;
};

TEST_F(AdapterTest, ReadFillsEveryGroupOfTheDeviceData) {
  MeterTop top = makeTop("DOS4812073365", 0, 0, 0, 0);
  top.clockType = 1;
  top.recoveryNeeded = 1;
  strcpy(top.softwareVersion, "02.10.07");
  MeterResult glucose = makeResult(1, 123);
  glucose.data.test.mealMarker = 1;
  glucose.data.test.tagMask = 0x5;
  glucose.data.test.tagTable = 4;
  // A ketone result of 0 must stay distinguishable from having no ketone value. The flag makes the
  // read store a special marker in the ketone field, while the glucose field of that result stays
  // 0.
  MeterResult ketoneZero = makeResult(2, 0);
  ketoneZero.data.test.ketoneFlag = 1;
  MeterResult dose = makeResult(3, 0);
  dose.kind = kResultKindCalculator;
  // The expectations pick out three of these values: a correction of -2, a total dose of 9 and 45
  // for carbohydrates. The negative number would expose a conversion that loses the sign.
  dose.data.calculator = {0, 0, -2, 1, 9, 8, 0, 45};
  MeterResult basal = makeResult(4, 0);
  basal.kind = kResultKindManualInsulin;
  // The 40 has to arrive as basal insulin, with the bolus field of the same result left at 0.
  basal.data.manualInsulin = {1, 40};
  MeterReminder reminder = makeReminder(2, "Lunch");
  reminder.reminderType = 1, reminder.hour = 12, reminder.minute = 30;
  MeterTag tag1 = makeTag(4, "Before meal");
  MeterTag tag2 = makeTag(4, "After meal");
  // Table numbers count from one and the device data index from zero, so table 4 is found at index
  // 3 and this table 9 at index 8. Its second tag has a name but no flag, and the name must not be
  // taken over.
  MeterTagTable table = makeTagTable(9);
  table.tagFlags[0] = 1;
  strcpy(table.names[0], "Gym");
  table.tagFlags[1] = 0;
  strcpy(table.names[1], "Hidden");
  connectAndRead(top, filledSecond(),
                 {bytesOf(glucose), bytesOf(ketoneZero), bytesOf(dose), bytesOf(basal), bytesOf(tag1), bytesOf(tag2),
                  bytesOf(reminder), bytesOf(table)});

  std::lock_guard<DeviceDataMutex> guard(mutex_);
  const stDeviceObject& d = *device_;
  EXPECT_EQ(d.m_nIsDeviceConnected, 1);
  EXPECT_EQ(d.m_bDevicePlugged, 0);
  // Widening each value to 32 bits lets fields of different integer types share one table, and the
  // name tells which row failed. The loop uses EXPECT, so one wrong field does not hide the
  // others.
  struct Field {
    const char* name;
    int32_t actual;
    int32_t expected;
  } fields[] = {
      {"hour", d.nHour_$time, 5},
      {"minute", d.nMinutes_$time, 30},
      {"month", d.nMonth_$date, 12},
      {"day", d.nDate_$date, 14},
      {"year", d.nYear_$date, 26},
      {"clock type", d.nClockType_$clktyp, 1},
      {"recovery", d.nRcvryNeeded_$swver, 1},
      {"language", d.nLanguageID_$lang, 3},
      {"enabled languages", d.nNumOfLangEnabled_$alllang, 2},
      {"second language id", d.nLangSupported_$alllang[1], 3},
      {"theme", d.nActiveThemeNumber_$actthm, 2},
      {"tag table", d.nCurrentSTTable, 4},
      {"tag language", d.nLangIDCurrent_$taglang, 15},
      {"tag order count", d.nSmartTagNumber_$tagorder, 3},
      {"tag order 0", d.nSmartTagOrder_$tagorder[0], 1},
      {"tag order 1 (value 0)", d.nSmartTagOrder_$tagorder[1], -1},
      {"tags enabled", d.nTagStatus_$tagsenbl, 1},
      {"default notes not asked for with an order", d.m_bSetDefaultNotes, 0},
      {"reminder order count", d.nReminderStringOrderCount_$rmdstrorder, 2},
      {"reminder order 0", d.nReminderStringOrder_$rmdstrorder[0], 2},
      {"reminder texts", d.nReminderStrCount, 2},
      {"reminder text language", d.nLanguageID_$rmndrstr[0], 7},
      {"reminder count", d.nReminderCount$getrmndr, 1},
      {"reminder text index", d.nReminderStringIndex_$rmndr[0], 2},
      {"reminder hour", d.nHH_$rmndr[0], 12},
      {"weekly status", d.nStatus_$wktrend, 1},
      {"weekly low", d.nTargetRangeLow_$wktrend, 70},
      {"weekly high", d.nTargetRangeHigh_$wktrend, 180},
      {"carb ratio 4", d.nCarbRatioPerGrams_$carbgm[4], 12},
      {"meal type 3", d.nMealType_$mlcalset[2], 3},
      {"meal dose 3", d.nUnitsOfInsulin_$mlcalset[2], 9},
      {"calculator off without its icon", d.nStatusInsulinCalculator_$insenbl, 0},
      {"insulin logging", d.nStatusOfLogInsulinButton$inslog, 1},
      {"units", d.nGluUnits_$gunits, 0},
      {"button sound", d.nStatusBtnSound, 1},
      {"first start", d.nFrstStrtUpSeq_$frststrt, 1},
      {"dose increment", d.nDoseIncRate_$insdose, 2},
      {"results", d.nRecordCnt, 4},
      {"glucose", d.nGlucoseResultVal_$result[0], 123},
      {"meal marker", d.nMealTakenTime[0], 1},
      {"tag mask", d.nSmartTagNumber_$result[0], 5},
      {"result table", d.nTableNumber_$result[0], 4},
      {"ketone zero marker", d.nKetoneResultVal_$result[1], stDeviceObject::kKetoneZeroMarker},
      {"ketone leaves glucose", d.nGlucoseResultVal_$result[1], 0},
      {"dose kind", d.nRecordType_$result[2], 1},
      {"signed correction", d.nCorrVal_$result[2], -2},
      {"total dose", d.nInsulinResult_$result[2], 9},
      {"carbohydrates", d.nGB_$result[2], 45},
      {"basal", d.nInsulinBasal_$result[3], 40},
      {"no bolus for basal", d.nInsulinBolus_$result[3], 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
  EXPECT_STREQ(d.sz_SerialNumber, "DOS4812073365");
  EXPECT_STREQ(d.szSoftwareVer_$swver, "02.10.07");
  EXPECT_STREQ(d.sz_SecondName_$ptname, "Lindqvist");
  EXPECT_STREQ(d.sz_PatientID_$ptid, "PT-20451");
  EXPECT_STREQ(d.szNotes[1], "After meal") << "tag order value 2 names tag 2";
  EXPECT_STREQ(d.szGetAllNotes_$gettags[3][0], "Before meal");
  EXPECT_STREQ(d.szGetAllNotes_$gettags[8][0], "Gym");
  EXPECT_STREQ(d.szGetAllNotes_$gettags[8][1], "") << "a tag not flagged in its table is not taken";
  EXPECT_STREQ(d.sz_str_$rmndrstr[1], "Lunch");
}

TEST_F(AdapterTest, MoreResultsThanTheDeviceDataHoldsStopAt1014) {
  MeterTop top = makeTop("DOS1", 0, 0, 0, 0);
  std::vector<std::vector<uint8_t>> results;
  // Values run from 40 to 439: n = 400 gives 40 and n = 399 gives 439. Of the 1020 results sent,
  // the first 1014 in order of arrival are kept, so the last index, 1013, holds record number 1014
  // and the remaining six are ignored.
  for (uint16_t n = 1; n <= 1020; ++n) results.push_back(bytesOf(makeResult(n, static_cast<uint16_t>(n % 400 + 40))));
  connectAndRead(top, filledSecond(), results);
  std::lock_guard<DeviceDataMutex> guard(mutex_);
  EXPECT_EQ(device_->nRecordCnt, 1014);
  EXPECT_EQ(device_->nRecordNumber_$result[1013], 1014);
}

TEST_F(AdapterTest, StagedAndSentWritesGoOutInOneFrameAndSucceed) {
  readPlainMeter();
  setCommands(2);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    strcpy(device_->sz_FirstName_$ptname, "Eva");
    device_->nLanguageID_$lang = 5;
    // The screens call the writes while holding the lock: nothing goes out until it is released.
    EXPECT_EQ(adapter_->writeProfile(kWriteStageOnly), 0);
    // A return of 0 means that the write was accepted, not that the meter took it; that shows
    // later in the flag and the error slots. The sending call also takes along what writeProfile
    // staged.
    EXPECT_EQ(adapter_->writeMeterSettings(kWriteSend), 0);
    EXPECT_TRUE(server_.quietFor(100));
  }
  MalFrame write = server_.expectFrame(kServerCmmdWriteMeterData);
  MeterSecond sent = secondOfWrite(write);
  // Both calls edit the same record type, so their change bits are combined in a single record,
  // and one answer from the server settles both commands.
  EXPECT_EQ(sent.changeMask, kSecondChangePatientName | kSecondChangeLanguageSounds);
  EXPECT_STREQ(sent.firstName, "Eva");
  EXPECT_EQ(sent.language, 5);
  server_.sendWriteRsp(kRef, kMeterSecondRecord, 0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  EXPECT_EQ(errorSlot(0), 0);
  EXPECT_EQ(errorSlot(1), 0);
  EXPECT_FALSE(adapter_->writePending());

  // Unchanged data sends nothing and still finishes.
  setCommands(1);
  EXPECT_EQ(adapter_->writeProfile(kWriteSend), 0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  EXPECT_TRUE(server_.quietFor(100));
}

TEST_F(AdapterTest, RefusedWriteMarksItsCommandsFailedAndReadsTheMeterAgain) {
  readPlainMeter();
  setCommands(3);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nDoseIncRate_$insdose = 1;
  }
  EXPECT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  answerWrite(-1);
  server_.expectFrame(kServerCmmdReadMeterData);
  // The repeated read is deliberately left unanswered. The finished flag must come from the
  // refused write alone, without waiting for that read to complete.
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(errorSlot(i), -1) << i;
  // With three commands requested, slots 0 to 2 are marked and slot 3 stays untouched: the failure
  // covers exactly the requested number.
  EXPECT_EQ(errorSlot(3), 0);
}

TEST_F(AdapterTest, WritesRefusedBeforeSendingStillFinishTheOperation) {
  readPlainMeter();
  struct Case {
    const char* name;
    std::function<void(stDeviceObject&)> edit;
    std::function<int()> write;
    int result;
  } cases[] = {
      {"reminder without text",
       [](stDeviceObject& d) {
         d.nReminderCount$getrmndr = 1;
         d.nReminderType_$rmndr[0] = 1;
         // Text indexes start at one, so 0 names no text even though five texts are said to exist.
         d.nReminderStringIndex_$rmndr[0] = 0;
         d.nReminderStrCount = 5;
       },
       [this] { return adapter_->writeReminders(kWriteSend); }, -1},
      {"custom theme of no bytes",
       [](stDeviceObject& d) {
         d.nActiveThemeNumber_$actthm = 0;
         d.nCustomThemeSize_$custthm = 0;
       },
       [this] { return adapter_->writePersonalization(kWriteSend); }, -6},
  };
  for (const Case& c : cases) {
    setCommands(2);
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      c.edit(*device_);
    }
    EXPECT_EQ(c.write(), c.result) << c.name;
    // There is no waiting here: a write refused before sending sets the flag and the error slots
    // before it returns.
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    EXPECT_EQ(device_->m_eFlag, kDevFlagFinished) << c.name << ": the screen must not wait for ever";
    EXPECT_EQ(device_->nErrorValuesAgainstEachCommand[0], -1) << c.name;
    EXPECT_EQ(device_->nErrorValuesAgainstEachCommand[1], -1) << c.name;
  }
  // No write went out; the meter is read again (once: the second refusal finds the read pending).
  server_.expectFrame(kServerCmmdReadMeterData);
  EXPECT_TRUE(server_.quietFor(100));
}

// A read request the device server's link refuses (here its connection ends, without a word
// to the adapter, just as access is granted and the read is asked for) leaves no read pending:
// otherwise a later failed save would wait for that read and never read the meter again.
TEST_F(AdapterTest, ReadRequestTheLinkRefusesLeavesNoReadPending) {
  std::atomic<bool> linkEnded{false};
  adapter_->setLinkListener([this, &linkEnded](MeterLinkEvent event) {
    // The event is tested first, so other events do not use up the one-time switch. The exchange
    // then lets only the first begun read end the session.
    if (event != MeterLinkEvent::ReadBegun || linkEnded.exchange(true)) return;
    adapter_->endSessionFromServer(false);
  });
  ASSERT_EQ(adapter_->initMAL(5327), 0);
  server_.serveLogin({{kRef, "DOS4812073365"}});
  server_.expectFrame(kServerCmmdConnectReq);
  server_.sendConnectRsp(kRef, kMalConnectWrite);
  ASSERT_TRUE(eventually(mutex_, [&] { return linkEnded.load(); }));
  // The switch is set before the session is ended, so the test can get here while the refusal is
  // still being handled. That is why the pending read is awaited and not checked once.
  EXPECT_TRUE(eventually(mutex_, [&] { return !adapter_->readPending(); })) << "the refused read is still awaited";
  EXPECT_TRUE(server_.quietFor(100)) << "no read went out";
}

// A save that did not go out leaves nothing staged: the next save sends its own part only, and
// succeeds. The save either stops at a refused sending write, or gives up after a refused
// staged part (as the set-up wizard does).
TEST_F(AdapterTest, NothingStagedByASaveThatDidNotGoOutRidesWithTheNextSave) {
  const MeterTop top = [] {
    MeterTop t = makeTop("DOS4812073365", 0, 0, 0, 0);
    t.meterType = kMeterTypeDosalto;
    return t;
  }();
  const MeterSecond second = filledSecond();
  connectAndRead(top, second, {});
  struct Case {
    const char* name;
    std::function<int()> refusedPart;  // after the name was staged
    bool callerGivesUp;
  };
  // Both cases stage the name first and then have the theme refused. They differ in who ends the
  // save: a refused sending write does so itself, whereas a refused staging call leaves that to
  // the caller.
  const Case cases[] = {
      {"refused send", [this] { return adapter_->writePersonalization(kWriteSend); }, false},
      {"refused staged part", [this] { return adapter_->writePersonalization(kWriteStageOnly); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCommands(2);
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      strcpy(device_->sz_FirstName_$ptname, "Eva");
      EXPECT_EQ(adapter_->writeProfile(kWriteStageOnly), 0);
      device_->nActiveThemeNumber_$actthm = 0;  // My picture without a picture
      device_->nCustomThemeSize_$custthm = 0;
      EXPECT_EQ(c.refusedPart(), -6);
    }
    // Refusing a staged part does not end the save. Dropping the staged parts does, and it also
    // brings about the repeated read expected next.
    if (c.callerGivesUp) adapter_->dropStaged();
    // The meter is read again: the device data hold its values, not the refused ones.
    answerReadAgain(top, second);
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      EXPECT_STREQ(device_->sz_FirstName_$ptname, "Maria");
      EXPECT_EQ(device_->nActiveThemeNumber_$actthm, 2);
    }

    // The next save changes the dose only: that is all it sends, and it succeeds.
    MalFrame write = saveOne([this] {
      // The read just answered brought the dose increment back to 2, so 1 is a change in both
      // rounds, including the second, after the first round had already saved 1.
      device_->nDoseIncRate_$insdose = 1;
      return adapter_->writeInsDose(kWriteSend);
    });
    const MeterSecond sent = secondOfWrite(write);
    EXPECT_EQ(sent.changeMask, kSecondChangeDoseIncrement);
    EXPECT_EQ(sent.changeMask2, 0u);
    // The record travels whole and its masks tell which parts are meant. The name is therefore
    // present although its bit is clear, and it has to be the meter's Maria, not the dropped Eva.
    EXPECT_STREQ(sent.firstName, "Maria");
    EXPECT_EQ(answerWrite(write, 0), std::vector<uint16_t>{kMeterSecondRecord});
    // Both conditions are needed before the next round, because a write called while another is
    // pending is refused.
    ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished && !adapter_->writePending(); }));
    EXPECT_EQ(errorSlot(0), 0) << "the save succeeded";
    EXPECT_TRUE(server_.quietFor(100)) << "no read after a save that succeeded";
  }
}

TEST_F(AdapterTest, StagedPartThatWasRefusedFailsTheSaveItJoins) {
  readPlainMeter();
  setCommands(2);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nActiveThemeNumber_$actthm = 0;
    device_->nCustomThemeSize_$custthm = 0;
    device_->nDoseIncRate_$insdose = 1;
    // The refusal is returned at once, but the adapter also keeps it in mind until the save it
    // belongs to has ended.
    EXPECT_EQ(adapter_->writePersonalization(kWriteStageOnly), -6);
    EXPECT_EQ(device_->m_eFlag, kDevFlagWriteRequested) << "staging leaves the flag alone";
    EXPECT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  }
  answerWrite(0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  // The server accepted the dose, yet the command is marked failed because the theme staged with
  // it was refused. The repeated read then shows what the meter really holds.
  EXPECT_EQ(errorSlot(0), -1);
  server_.expectFrame(kServerCmmdReadMeterData);
}

// A staged part the adapter refused never reached the meter. Its value must not count as held
// once the rest of the save went out: a later save of that value has to reach the meter.
TEST_F(AdapterTest, ValueOfARefusedStagedPartIsSentByTheNextSave) {
  MeterTop top = makeTop("DOS4812073365", 0, 0, 0, 0);
  top.meterType = kMeterTypeDosalto;
  MeterSecond second = filledSecond();  // theme 2 on, the meter's own picture kept beside it
  // With a picture of 16 bytes on the meter, choosing theme 0 becomes valid as soon as the read
  // has restored this size. The first save below sets the size to 0 to have the theme refused.
  second.customThemeSize = 16;
  memcpy(second.customTheme, "BM-own-picture--", 16);
  connectAndRead(top, second, {});

  // My picture chosen without a picture: refused; the dose of the same save goes out.
  setCommands(2);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nActiveThemeNumber_$actthm = 0;
    device_->nCustomThemeSize_$custthm = 0;
    EXPECT_EQ(adapter_->writePersonalization(kWriteStageOnly), -6);
    device_->nDoseIncRate_$insdose = 1;
    EXPECT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  }
  answerWrite(0);
  // The meter's records are taken again: it holds the dose, and still theme 2.
  second.doseIncrement = 1;
  answerReadAgain(top, second);
  EXPECT_EQ(errorSlot(0), -1) << "the save failed";
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    EXPECT_EQ(device_->nActiveThemeNumber_$actthm, 2);
    EXPECT_EQ(device_->nCustomThemeSize_$custthm, 16);
  }

  // Now My picture with the meter's own picture: the theme must go out.
  MalFrame write = saveOne([this] {
    // The theme goes from 2 to 0. If the adapter had kept the refused 0 as the meter's value, it
    // would see no difference here and no frame would go out.
    device_->nActiveThemeNumber_$actthm = 0;
    return adapter_->writePersonalization(kWriteSend);
  });
  const MeterSecond sent = secondOfWrite(write);
  EXPECT_EQ(sent.activeTheme, 0);
  EXPECT_NE(sent.changeMask & kSecondChangeTheme, 0u);
  answerWrite(write, 0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished && !adapter_->writePending(); }));
  EXPECT_EQ(errorSlot(0), 0);
}

// A restore sends every part the adapter took, but one refused part (here a reminder that names
// no text) must not let the restore end as a success.
TEST_F(AdapterTest, RestoreWithARefusedPartSendsTheRestAndEndsAsFailed) {
  readPlainMeter();
  setCommands(3);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    strcpy(device_->sz_FirstName_$ptname, "Eva");
    device_->nReminderCount$getrmndr = 1;
    device_->nReminderType_$rmndr[0] = 1;
    device_->nReminderStringIndex_$rmndr[0] = 0;
    device_->nReminderStrCount = 5;
  }
  // The call returns 0 although the reminder is refused, because the other parts are sent. Only
  // the error slots, filled once the server has answered, reveal that the restore was incomplete.
  EXPECT_EQ(adapter_->restoreMeter(kWriteSend), 0);
  MalFrame write = server_.expectFrame(kServerCmmdWriteMeterData);
  EXPECT_STREQ(secondOfWrite(write).firstName, "Eva") << "the parts that were taken still go out";
  answerWrite(write, 0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(errorSlot(i), -1) << i;
  server_.expectFrame(kServerCmmdReadMeterData);  // what the meter holds, the refused part not

  // The failure belongs to that restore only: the next write that goes through succeeds.
  setCommands(1);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nDoseIncRate_$insdose = 1;
  }
  EXPECT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  answerWrite(0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  EXPECT_EQ(errorSlot(0), 0);
}

TEST_F(AdapterTest, SecondWriteWhilePendingIsRefusedWithoutTouchingTheRunningSave) {
  readPlainMeter();
  setCommands(1);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nDoseIncRate_$insdose = 1;
  }
  // The counter is compared with this starting value, so the test depends only on how many writes
  // end from here on: none while the two others are refused, and exactly one after the answer.
  const unsigned ended = adapter_->writesFinished();  // the read before counts for nothing
  ASSERT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  MalFrame write = server_.expectFrame(kServerCmmdWriteMeterData);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    // A refusal of the ordinary kind would overwrite this slot with -1. The 77 makes it visible
    // whether a write refused because another is running leaves the slots alone.
    device_->nErrorValuesAgainstEachCommand[0] = 77;  // marks that must survive
  }
  EXPECT_EQ(adapter_->writeWktrend(kWriteSend), -6);
  EXPECT_EQ(adapter_->writeTimeDate(kWriteSend), -6);
  EXPECT_EQ(errorSlot(0), 77);
  EXPECT_EQ(adapter_->writesFinished(), ended) << "refused writes do not end the running one";
  server_.sendWriteRsp(kRef, kMeterSecondRecord, 0);
  ASSERT_TRUE(eventually(mutex_, [&] { return !adapter_->writePending(); }));
  EXPECT_EQ(adapter_->writesFinished(), ended + 1);
}

TEST_F(AdapterTest, LegacyMeterTakesTheClockButRefusesSettings) {
  readPlainMeter(kMeterTypeLegacyVantrel);
  EXPECT_TRUE(adapter_->isLegacy());
  setCommands(2);
  // The refusal comes back directly and counts as a failed save, so both requested commands are
  // marked without any write reaching the server.
  EXPECT_EQ(adapter_->writeMeterSettings(kWriteSend), -8);
  EXPECT_EQ(errorSlot(0), -1);
  EXPECT_EQ(errorSlot(1), -1);
  server_.expectFrame(kServerCmmdReadMeterData);  // the failure path reads the meter again
  // No records are sent this time; the completion frame by itself is enough to end the pending
  // read.
  server_.sendReadComplete(kRef);
  ASSERT_TRUE(eventually(mutex_, [&] { return !adapter_->readPending(); }));

  setCommands(2);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nHour_$time = 9;
  }
  EXPECT_EQ(adapter_->writeTimeDate(kWriteSend), 0);
  MalFrame write = server_.expectFrame(kServerCmmdWriteMeterData);
  MeterTop sent{};
  // The clock travels in the top record, which is expected directly behind the two-byte client
  // reference. The type is checked first, since the other fields mean nothing if a different
  // record came.
  memcpy(&sent, write.payload.data() + 2, sizeof sent);
  EXPECT_EQ(sent.head.type, kMeterTopRecord);
  EXPECT_EQ(sent.hour, 9);
  EXPECT_TRUE(sent.changeMask & kTopChangeDateTime);
}

TEST_F(AdapterTest, ClockRefreshNeverFinishesAPendingWrite) {
  readPlainMeter();
  setCommands(1);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nDoseIncRate_$insdose = 1;
  }
  ASSERT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  server_.expectFrame(kServerCmmdWriteMeterData);
  // The server pushes a new clock while the write runs; the shell's refresh then runs.
  MeterTop clock = makeTop("DOS4812073365", 0, 0, 0, 0);
  clock.hour = 6, clock.minute = 1;
  clock.changeMask = kTopChangeDateTime;
  server_.sendRecord(kRef, &clock, sizeof clock);
  // Gives the pushed clock time to arrive before the refresh runs, and shows that the adapter
  // sends nothing in reply to it.
  ASSERT_TRUE(server_.quietFor(100));
  adapter_->updateTimeDate();
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    // The refresh must not report finished here, or a screen would take the save as done before
    // the server has answered.
    EXPECT_EQ(device_->m_eFlag, kDevFlagWriteRequested);
  }
  server_.sendWriteRsp(kRef, kMeterSecondRecord, 0);
  ASSERT_TRUE(eventually(mutex_, [&] { return device_->m_eFlag == kDevFlagFinished; }));
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    // Now no write is pending, so the same refresh is expected to set the flag back to finished.
    // By then the pushed time of 6:01 must also be in the device data.
    device_->m_eFlag = kDevFlagWriteRequested;
  }
  adapter_->updateTimeDate();
  std::lock_guard<DeviceDataMutex> guard(mutex_);
  EXPECT_EQ(device_->m_eFlag, kDevFlagFinished);
  EXPECT_EQ(device_->nHour_$time, 6);
  EXPECT_EQ(device_->nMinutes_$time, 1);
}

TEST_F(AdapterTest, DetachDuringAWriteFailsItAndReportsTheMeterGone) {
  readPlainMeter();
  setCommands(2);
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    device_->nDoseIncRate_$insdose = 1;
  }
  ASSERT_EQ(adapter_->writeInsDose(kWriteSend), 0);
  server_.expectFrame(kServerCmmdWriteMeterData);
  server_.sendDetach(kRef);
  // The server leaves the write unanswered, so the detach alone has to end it. Otherwise a screen
  // would go on waiting for a meter that is gone.
  ASSERT_TRUE(eventually(mutex_, [&] { return adapter_->connectionState() == 0; }));
  EXPECT_EQ(errorSlot(0), -1);
  EXPECT_EQ(errorSlot(1), -1);
  std::lock_guard<DeviceDataMutex> guard(mutex_);
  EXPECT_EQ(device_->m_nIsDeviceConnected, 0);
  EXPECT_EQ(device_->m_eFlag, kDevFlagFinished);
  EXPECT_FALSE(queries_.empty()) << "the open question is closed";
  // The pair of zeros is the call that closes an open question, and it has to be the last one the
  // handler received.
  EXPECT_EQ(queries_.back(), std::make_pair(0, 0));
}

TEST_F(AdapterTest, TheListenerHearsEachChangeWithTheDeviceDataAlreadyShowingIt) {
  struct Heard {
    MeterLinkEvent event;
    int plugged, connected, flag;
    bool locked;
  };
  // Shared with the listener, which may outlive a case that stops early.
  auto told = std::make_shared<std::vector<Heard>>();
  adapter_->setLinkListener([this, told](MeterLinkEvent event) {
    // The device data are read without taking the lock here because the caller is expected to hold
    // it already; the last value records whether that is so.
    told->push_back({event, device_->m_bDevicePlugged, device_->m_nIsDeviceConnected, device_->m_eFlag,
                     mutex_.heldByCurrentThread()});
  });
  readPlainMeter();
  server_.sendDetach(kRef);
  ASSERT_TRUE(eventually(mutex_, [&] { return told->size() == 3; }));
  std::lock_guard<DeviceDataMutex> guard(mutex_);
  const std::vector<Heard>& heard = *told;
  // Plugged is 1 only while the read runs and connected only after it has ended; a detach clears
  // both. The flag goes from idle to finished with the read and stays there.
  const Heard expected[] = {{MeterLinkEvent::ReadBegun, 1, 0, kDevFlagIdle, true},
                            {MeterLinkEvent::ReadEnded, 0, 1, kDevFlagFinished, true},
                            {MeterLinkEvent::Detached, 0, 0, kDevFlagFinished, true}};
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].event, expected[i].event) << i;
    EXPECT_EQ(heard[i].plugged, expected[i].plugged) << i;
    EXPECT_EQ(heard[i].connected, expected[i].connected) << i;
    EXPECT_EQ(heard[i].flag, expected[i].flag) << i;
    EXPECT_TRUE(heard[i].locked) << "told under the device-data mutex, " << i;
  }
  adapter_->setLinkListener(nullptr);
}

TEST_F(AdapterTest, SecondMeterIsQueriedAfterTheDelayOrTakenWhenTheFirstLeft) {
  readPlainMeter();
  server_.sendAttach(0xC001);
  // With the first meter still present when the delay is over, the user is asked, and no connect
  // request is made for the second.
  ASSERT_TRUE(eventually(mutex_, [&] { return !queries_.empty(); }));
  {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    EXPECT_EQ(queries_.front(), std::make_pair(2056, 2055));
  }
  EXPECT_EQ(adapter_->takenClientRef(), 0);

  server_.sendAttach(0xC002);
  // The first meter leaves while the newcomer's delay is still running. When the check comes due
  // nothing stands in the way, so the waiting meter is connected without a question.
  server_.sendDetach(kRef);
  MalFrame connect = server_.expectFrame(kServerCmmdConnectReq, 30000);
  EXPECT_EQ(malGetU16(connect.payload.data()), 0xC002);
}

// The client deleted while a second meter's check waits: the check must neither run on the freed
// client nor be left behind. A timer started after the check, with the same delay, tells the test
// when the check would have run. Only a deletion that ended within the delay shows the case: on a
// machine too slow for that, the case is tried again with a longer delay.
TEST_F(AdapterTest, ClientDeletedWhileASecondMeterWaitsDropsTheCheck) {
  using Clock = std::chrono::steady_clock;
  char serial[] = "DOS0000000002";
  bool shown = false;
  // The delay is multiplied by four per try: 300, 1200, 4800 and 19200 milliseconds. The next step
  // would exceed the limit, so there are at most four tries.
  for (unsigned delayMs = 300; !shown && delayMs <= 30000; delayMs *= 4) {
    {
      std::lock_guard<DeviceDataMutex> guard(mutex_);
      queries_.clear();
    }
    auto client = std::make_unique<OQMALClient>(device_.get(), mutex_);
    client->setMultiMeterDelay(delayMs);
    // The attach callbacks are called directly, so this client needs neither a login nor the fake
    // server.
    client->MALCOnAttach(0, serial);  // the first meter is taken
    vantrel_test::captureLog();
    // Taken before the second attach, so the measured time is at least as long as the check has
    // been waiting. A slow machine can cause another try, but not a false success.
    const Clock::time_point attached = Clock::now();
    client->MALCOnAttach(1, serial);  // the second waits for its check
    std::atomic<bool> delayPassed{false};
    ASSERT_EQ(MalTimerNoRunLoop(delayMs, false,
                                [](MALTimer*, void* passed) { *static_cast<std::atomic<bool>*>(passed) = true; },
                                &delayPassed),
              0);
    client.reset();
    shown = Clock::now() - attached < std::chrono::milliseconds(delayMs);
    const std::string log = vantrel_test::capturedLog();
    // Waited for even when the try did not show the case, because the timer writes to a local
    // variable that must still exist when it fires.
    ASSERT_TRUE(vantrel_test::eventually([&] { return delayPassed.load(); }, 30000 + static_cast<int>(delayMs)));
    if (!shown) continue;
    EXPECT_NE(log.find("OQMALClient: 1 second-meter check(s) dropped, the client goes"), std::string::npos) << log;
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    EXPECT_TRUE(queries_.empty()) << "the check ran after all";
  }
  EXPECT_TRUE(shown) << "the client was never deleted within the delay";
}

TEST_F(AdapterTest, MeterStateQuestionReachesTheUserAndTheAnswerGoesBack) {
  readPlainMeter();
  uint8_t state[4];
  malPutU16(state, kClientPrivMeterState);
  malPutU16(state + 2, 1);
  // The code is passed as the frame's second 16-bit value, so only the two bytes behind it in the
  // array are handed over as data.
  server_.send(malBuildFrame2U16(kClientCmmdPrivData, kRef, kClientPrivMeterState, state + 2, 2));
  ASSERT_TRUE(eventually(mutex_, [&] { return !queries_.empty() && queries_.back() == std::make_pair(2056, 2054); }));
  adapter_->sendMeterStatusRsp(1);
  MalFrame answer = server_.expectFrame(kServerCmmdPrivData);
  // The six bytes are three 16-bit values: the client reference, the response code and the user's
  // answer.
  ASSERT_EQ(answer.payload.size(), 6u);
  EXPECT_EQ(malGetU16(answer.payload.data() + 2), kServerMeterStateUpdateRsp);
  EXPECT_EQ(malGetU16(answer.payload.data() + 4), 1);
}

TEST(OQMALClientTest, FirmwareProgressSetsTheUpdateState) {
  auto device = std::make_unique<stDeviceObject>();
  DeviceDataMutex mutex;
  OQMALClient adapter(device.get(), mutex);
  // The meaning of the value depends on the first number. While it is 0, the value is the
  // percentage, so 40 gives 40 percent. Once it is 1, the percentage is 100 and the value is the
  // result: 0 is done, and 5 is a failure kept as the status.
  struct Case {
    int done, value;
    int8_t state;
    int percent;
    int8_t status;
  } cases[] = {
      {0, 40, kFirmwareUpdateRunning, 40, 0},
      {1, 0, kFirmwareUpdateDone, 100, 0},
      {1, 5, kFirmwareUpdateFailed, 100, 5},
  };
  for (const Case& c : cases) {
    adapter.MALfirmwareUpdateProgress(0, c.done, c.value);
    EXPECT_EQ(device->m_bUpdateFirmware, c.state) << c.done << "/" << c.value;
    EXPECT_EQ(device->m_nUpdationPercent, c.percent);
    EXPECT_EQ(device->m_bUpdateFirmwareStatus, c.status);
    EXPECT_EQ(device->m_eFlag, kDevFlagFinished);
  }
}

TEST(OQMALClientTest, PaletteReversalSwapsTheSixteenEntriesAndUndoesItself) {
  std::vector<uint8_t> image(200);
  // All 200 bytes differ, so each byte tells where it came from after the swap.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> original = image;
  OQMALClient::reversePalette(image.data(), image.size());
  // A bitmap's two headers take 54 bytes, and 16 palette entries of four bytes follow, up to
  // offset 117. Entry 15 starts at 54 + 60 = 114 and must now be at 54. Entries move whole: byte
  // 117, the last of the final entry, holds what was at 57, the last of the first.
  EXPECT_EQ(image[54], original[54 + 60]);
  EXPECT_EQ(image[54 + 60 + 3], original[57]);
  // Offset 46 is the header's count of colours used, which the reversal sets to 16.
  EXPECT_EQ(malGetU32(image.data() + 46), 16u);
  OQMALClient::reversePalette(image.data(), image.size());
  // Only the palette range is compared, because the colour count written to the header is not
  // undone by the second call.
  EXPECT_TRUE(std::equal(image.begin() + 54, image.begin() + 118, original.begin() + 54));
  std::vector<uint8_t> tiny(60, 7);
  OQMALClient::reversePalette(tiny.data(), tiny.size());
  EXPECT_EQ(tiny, std::vector<uint8_t>(60, 7)) << "too short to hold a palette: left alone";
}

}  // namespace
