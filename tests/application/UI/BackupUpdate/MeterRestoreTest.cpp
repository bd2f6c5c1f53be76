// The data side of a restore: which backups fit the attached meter, what the restore puts into
// the device data, the commands it records, and its write through a meter link that answers as
// the test says: the UI copy changes only after the meter accepted.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "BackupTestDevice.h"
#include "CustomThemeFiles.h"
#include "DeviceDataMutex.h"
#include "MalClock.h"
#include "MeterRestore.h"
#include "TempRoot.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

using vantrel::testing::TempRoot;

// The backup holds the device's values as of this call. A test that changes its source afterwards
// has to make another backup to see the change.
std::unique_ptr<stBackupDeviceObject> backupOf(const stDeviceObject& device) {
  auto backup = std::make_unique<stBackupDeviceObject>();
  backup->copyFromDevice(device);
  return backup;
}

TEST(MeterRestoreCheck, OnlyBackupsOfTheSameUnitLanguageAndCalculatorIconFit) {
  auto meter = backup_test::meterDevice();
  struct Case {
    const char* name;
    int units, language, icon;
    bool fits;
  } cases[] = {
      {"same meter", 1, 1, 1, true},
      {"mmol/L backup on a mg/dL meter", 0, 1, 1, false},
      {"language 3 on a meter with 4", 1, 3, 1, false},
      {"icon status 0 on a meter with 1", 1, 1, 0, false},
  };
  // Each row after the first changes just one of the three values, so a refusal can be put down to
  // that value.
  for (const Case& c : cases) {
    auto backup = backupOf(*meter);
    backup->nGluUnits_$gunits = c.units;
    backup->nLanguageID_$lang = c.language;
    backup->nInsCalIconStatus_$inslock = c.icon;
    // The flag starts as the opposite of what a fitting backup must give, so the check has to set
    // it. The second part below starts it at true for the same reason.
    bool calcLock = false;
    EXPECT_EQ(MeterRestore::check(*backup, *meter, calcLock), c.fits ? 1 : 0) << c.name;
    EXPECT_EQ(calcLock, c.fits) << c.name;
  }
  // Both icon statuses 0: it fits, without the calculator.
  meter->nInsCalIconStatus_$inslock = 0;
  // The backup is taken after the meter's icon status was cleared, so both sides hold 0.
  auto backup = backupOf(*meter);
  backup->nStatusInsulinCalculator_$insenbl = 2;
  bool calcLock = true;
  EXPECT_EQ(MeterRestore::check(*backup, *meter, calcLock), 1);
  EXPECT_FALSE(calcLock);
  // The check also writes to the backup it is given: the calculator status goes from 2 to 0, so
  // that a later restore does not switch the calculator on.
  EXPECT_EQ(backup->nStatusInsulinCalculator_$insenbl, 0);
}

TEST(MeterRestoreData, CommandListsOfTheTwoKindsOfRestore) {
  // Comparing vectors also compares the order. The long list below is this one's 12 commands in
  // the same order with 14 more put in between and at the end, 26 in all.
  EXPECT_EQ(MeterRestore::commandList(true, false, false),
            (std::vector<int32_t>{66, 10, 12, 16, 32, 71, 65, 25, 88, 30, 75, 34}));
  EXPECT_EQ(MeterRestore::commandList(false, true, true),
            (std::vector<int32_t>{66, 10, 12, 16, 32, 71, 38, 40, 42, 44, 46, 48, 50, 56, 58, 60, 62, 69, 65, 25, 88, 28,
                                  30, 75, 34, 85}));
}

TEST(MeterRestoreData, NotesAreKeptInOrderWithoutTheEmptyOnes) {
  auto d = backup_test::meterDevice();
  d->nSmartTagNumber_$tagorder = 3;
  // The order list names note rows 3, 0 and 5. Row 0 is empty and drops out, so row 3 moves to
  // place 0 and row 5 to place 1, and the count falls from 3 to 2. Entries 2 and 3 of the order
  // list keep their 5 and 7.
  d->nSmartTagOrder_$tagorder[0] = 3, d->nSmartTagOrder_$tagorder[1] = 0, d->nSmartTagOrder_$tagorder[2] = 5;
  d->nSmartTagOrder_$tagorder[3] = 7;  // beyond the count: kept as it is
  std::strcpy(d->szNotes[0], "");
  std::strcpy(d->szNotes[3], "Sport");
  // Nothing ends the text inside this row, so copying it must stop at the row's size. The result
  // is 20 letters and a NUL.
  std::memset(d->szNotes[5], 'Z', stDeviceObject::kNoteSize);  // a full row without its NUL
  MeterRestore::compactNotes(*d);
  EXPECT_EQ(d->nSmartTagNumber_$tagorder, 2);
  EXPECT_EQ(d->nNumberTagsModified, 2);
  EXPECT_STREQ(d->szNotes[0], "Sport");
  EXPECT_STREQ(d->szNotes[1], std::string(20, 'Z').c_str());
  EXPECT_EQ(d->nSmartTagOrder_$tagorder[0], 0);
  EXPECT_EQ(d->nSmartTagOrder_$tagorder[1], 1);
  EXPECT_EQ(d->nSmartTagOrder_$tagorder[2], 5);
  EXPECT_EQ(d->nSmartTagOrder_$tagorder[3], 7);
  // The list of modified notes uses the new places, not the old rows: its second entry is 1, where
  // the note from row 5 now stands.
  EXPECT_EQ(d->nIndexModifiedArray[1], 1);
}

TEST(MeterRestoreData, RemindersAndTheCalculatorGroupFollowTheBackup) {
  auto meter = backup_test::meterDevice();
  auto source = backup_test::meterDevice();
  // With a count of 2 only reminders 0 and 1 are taken over. The hour at index 5 lies beyond it
  // and stays 0 in the target.
  source->nReminderCount$getrmndr = 2;
  source->nHH_$rmndr[1] = 21;
  source->nHH_$rmndr[5] = 5;  // not in use: not copied
  std::strcpy(source->sz_str_$rmndrstr[0], "");
  std::strcpy(source->sz_str_$rmndrstr[1], "Evening");
  source->nCarbRatioPerGrams_$carbgm[0] = 30;
  source->nInsCal_$inscalsetup = 1;
  auto backup = backupOf(*source);

  auto withCalc = backup_test::meterDevice();
  EXPECT_TRUE(MeterRestore::applyBackup(*backup, true, *withCalc));
  EXPECT_EQ(withCalc->nHH_$rmndr[1], 21);
  EXPECT_EQ(withCalc->nHH_$rmndr[5], 0);
  EXPECT_STREQ(withCalc->sz_str_$rmndrstr[1], "Evening");
  EXPECT_EQ(withCalc->nCarbRatioPerGrams_$carbgm[0], 30);
  // The backup carries 1 here, yet the restored device holds 0 even when the calculator group is
  // taken over.
  EXPECT_EQ(withCalc->nInsCal_$inscalsetup, 0);

  auto withoutCalc = backup_test::meterDevice();
  MeterRestore::applyBackup(*backup, false, *withoutCalc);
  // Without the calculator the ratio of 30 from the backup is left out and the meter keeps its 12.
  EXPECT_EQ(withoutCalc->nCarbRatioPerGrams_$carbgm[0], 12);  // the meter's own

  // The answer depends on the text of the reminders in use. With two in use "Evening" made it
  // true; with only the first, whose text is empty, it is false.
  source->nReminderCount$getrmndr = 1;  // only the first reminder in use, and it has no text
  EXPECT_FALSE(MeterRestore::applyBackup(*backupOf(*source), true, *meter));
}

// A meter link whose answers the test gives: it records each write it is handed.
class RestoreLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = backup_test::meterDevice();
    private_ = backup_test::meterDevice();
    link_.privateCopy = private_.get();
    link_.mutex = &mutex_;
    // The lambda reads answer_ when it is called, so a test can change the answer after SetUp. The
    // counter shows whether the link was asked at all.
    link_.restoreMeter = [this] {
      ++writes_;
      return answer_;
    };
    auto source = backup_test::meterDevice();
    // Both device copies start with the name "Anna", so the name shows which of them has taken the
    // backup.
    std::strcpy(source->sz_FirstName_$ptname, "Old");
    backup_ = backupOf(*source);
  }
  // The clock instance is shared by the process, so a virtual one left behind would stop time for
  // later tests.
  void TearDown() override { MalClock::setInstance(nullptr); }

  // The meter link ends the write as a meter would.
  void finishWrite(int error, bool connected = true) {
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    // Any nonzero error marks every recorded command as failed with -1; the number passed in is
    // not itself stored.
    if (error != 0)
      for (int i = 0; i < private_->nNumberOfCommands; ++i) private_->nErrorValuesAgainstEachCommand[i] = -1;
    private_->m_nIsDeviceConnected = connected ? 1 : 0;
    // The flag says finished after a failure as well. The restore must therefore also look at the
    // error values and the connection before it reports success.
    private_->m_eFlag = kDevFlagFinished;
  }

  TempRoot root_;  // the restore removes the custom picture files of this root
  std::unique_ptr<stDeviceObject> ui_, private_;
  DeviceDataMutex mutex_;
  // The link holds plain pointers to the private copy and the mutex. A test that replaces private_
  // has to set privateCopy again, or the pointer is left dangling.
  MeterRestore::MeterLink link_;
  std::unique_ptr<stBackupDeviceObject> backup_;
  int writes_ = 0;
  int answer_ = 0;
};

TEST_F(RestoreLinkTest, TheUiCopyTakesTheBackupOnlyOnceTheMeterAcceptedIt) {
  std::filesystem::create_directories(CustomThemeFiles::folder());
  std::ofstream(CustomThemeFiles::bitmapPath()) << "picture";
  MeterRestore restore(*ui_, link_);
  ASSERT_EQ(restore.restoreDeviceObject(*backup_, true), MeterRestore::kSucceeded) << restore.failureReason();
  EXPECT_EQ(writes_, 1);
  {
    // The braces give the lock back before the restore is asked for its state, since it was handed
    // this same mutex.
    std::lock_guard<DeviceDataMutex> guard(mutex_);
    EXPECT_EQ(private_->m_eFlag, kDevFlagWriteRequested);
    EXPECT_STREQ(private_->sz_FirstName_$ptname, "Old");
    // These are the 26 commands of the long list, as the backup fits and the calculator is
    // included.
    EXPECT_EQ(private_->nNumberOfCommands, 26);
    EXPECT_EQ(std::vector<int32_t>(private_->nCommandNumberToBeSent, private_->nCommandNumberToBeSent + 26),
              restore.commands());
  }
  EXPECT_EQ(restore.isSavingToMeterDone(), MeterRestore::kWaiting);
  EXPECT_STREQ(ui_->sz_FirstName_$ptname, "Anna");  // not before the meter answered
  finishWrite(0);
  EXPECT_EQ(restore.isSavingToMeterDone(), MeterRestore::kSucceeded);
  EXPECT_STREQ(ui_->sz_FirstName_$ptname, "Old");
  EXPECT_EQ(ui_->nStatusInsulinCalculator_$insenbl, 0);
  // The custom picture written at the start is removed as part of a successful restore.
  EXPECT_FALSE(std::filesystem::exists(CustomThemeFiles::bitmapPath()));
  EXPECT_EQ(restore.isSavingToMeterDone(), MeterRestore::kSucceeded);  // asked again: the same answer
}

TEST_F(RestoreLinkTest, AFailureNeverReadsAsSuccessAndLeavesTheUiCopyAsItWas) {
  auto virtualClock = std::make_shared<MalVirtualClock>();
  // The virtual clock is in place before any restore starts, so the start and the time limit are
  // measured on the same clock and the test need not really wait.
  MalClock::setInstance(virtualClock);
  enum class End { kCommandFailed, kUnplugged, kNoAnswer };
  for (End end : {End::kCommandFailed, End::kUnplugged, End::kNoAnswer}) {
    // Each ending gets fresh copies, so nothing the round before left in the flags or error values
    // can decide this one.
    ui_ = backup_test::meterDevice();
    private_ = backup_test::meterDevice();
    link_.privateCopy = private_.get();
    MeterRestore restore(*ui_, link_);
    ASSERT_EQ(restore.restoreDeviceObject(*backup_, true), MeterRestore::kSucceeded);
    switch (end) {
      case End::kCommandFailed: finishWrite(-1); break;
      case End::kUnplugged: finishWrite(-1, false); break;
      case End::kNoAnswer:
        // This pins the limit exactly: one millisecond short of it the restore still waits, and at
        // the limit itself it fails.
        virtualClock->advance(MeterRestore::kTimeLimitMs - 1);
        EXPECT_EQ(restore.isSavingToMeterDone(), MeterRestore::kWaiting);
        virtualClock->advance(1);
        break;
    }
    EXPECT_EQ(restore.isSavingToMeterDone(), MeterRestore::kFailed) << static_cast<int>(end);
    EXPECT_FALSE(restore.failureReason().empty());
    EXPECT_STREQ(ui_->sz_FirstName_$ptname, "Anna") << static_cast<int>(end);
    EXPECT_EQ(ui_->nStatusInsulinCalculator_$insenbl, 1) << static_cast<int>(end);
  }
}

TEST_F(RestoreLinkTest, AWriteTheLinkRefusesOrNoMeterEndsAtOnceWithNothingChanged) {
  answer_ = -6;
  MeterRestore restore(*ui_, link_);
  // The private copy takes the backup before the link is asked to write. A refusal therefore has
  // to put the old settings back, which the name "Anna" below shows.
  EXPECT_EQ(restore.restoreDeviceObject(*backup_, true), MeterRestore::kFailed);
  EXPECT_EQ(restore.isSavingToMeterDone(), MeterRestore::kFailed);
  EXPECT_STREQ(private_->sz_FirstName_$ptname, "Anna");  // its settings back
  EXPECT_STREQ(ui_->sz_FirstName_$ptname, "Anna");

  answer_ = 0;
  writes_ = 0;
  // Without a connected meter the restore ends before the link is called, so the counter, cleared
  // just above, stays at 0.
  private_->m_nIsDeviceConnected = 0;
  EXPECT_EQ(restore.restoreDeviceObject(*backup_, true), MeterRestore::kFailed);
  EXPECT_EQ(writes_, 0);
  EXPECT_STREQ(private_->sz_FirstName_$ptname, "Anna");
}

}  // namespace
