// Staging a meter write over two device data copies and their own lock: what the meter link's
// copy and the UI copy hold after a request, that a stage given up changes neither, and that
// the lock is held for exactly the stage's life.
#include "MeterWriteStage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "DeviceDataMutex.h"
#include "stDeviceObject.h"

namespace {

std::vector<int32_t> recordedCommands(const stDeviceObject& d) {
  return {d.nCommandNumberToBeSent, d.nCommandNumberToBeSent + d.nNumberOfCommands};
}

bool sameBytes(const stDeviceObject& a, const stDeviceObject& b) {
  return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(stDeviceObject)) == 0;
}

// A meter link's copy just after a finished read, with an earlier save's command list left in
// it, and a UI copy that differs from it.
class MeterWriteStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<stDeviceObject>();
    ui_ = std::make_unique<stDeviceObject>();
    device_->m_eFlag = kDevFlagFinished;
    device_->m_nIsDeviceConnected = 1;
    device_->nNumberOfCommands = 3;
    device_->nCommandNumberToBeSent[0] = kMeterCmmdSetReminders;
    device_->nCommandNumberToBeSent[1] = kMeterCmmdSetReminderStrings;
    device_->nCommandNumberToBeSent[2] = kMeterCmmdSetReminderStringOrder;
    device_->nStatus_$wktrend = 0;
    std::strcpy(device_->szNotes[0], "Walk");
    ui_->nStatus_$wktrend = 1;
    ui_->nStatusBtnSound = 1;
  }

  bool lockFreeForAnotherThread() {
    return std::async(std::launch::async, [this] {
             if (!mutex_.try_lock()) return false;
             mutex_.unlock();
             return true;
           })
        .get();
  }

  std::unique_ptr<stDeviceObject> device_, ui_;
  DeviceDataMutex mutex_;
};

TEST_F(MeterWriteStageTest, ARequestRecordsTheCommandsFlagsTheWriteAndUpdatesTheUiCopyAsAsked) {
  for (MeterWriteStage::UiCopy ui : {MeterWriteStage::UiCopy::TakesStaged, MeterWriteStage::UiCopy::Kept}) {
    const bool takes = ui == MeterWriteStage::UiCopy::TakesStaged;
    SCOPED_TRACE(takes ? "UI copy takes the staged data" : "UI copy kept");
    SetUp();
    {
      MeterWriteStage stage(*device_, *ui_, mutex_, {kMeterCmmdSetWeeklyTrend});
      stage.device().nStatus_$wktrend = 1;
      stage.addCommands({kMeterCmmdSetTime, kMeterCmmdSetDate});
      stage.request(ui);
    }
    EXPECT_EQ(recordedCommands(*device_),
              (std::vector<int32_t>{kMeterCmmdSetWeeklyTrend, kMeterCmmdSetTime, kMeterCmmdSetDate}));
    EXPECT_EQ(device_->m_eFlag, kDevFlagWriteRequested);
    EXPECT_EQ(device_->nStatus_$wktrend, 1);
    // Taking the staged data means all of it: the meter's notes come along, the screen's own
    // unstaged edit goes; the flag is taken as it stood before the request.
    EXPECT_EQ(std::strcmp(ui_->szNotes[0], "Walk") == 0, takes);
    EXPECT_EQ(ui_->nStatusBtnSound, takes ? 0 : 1);
    EXPECT_EQ(recordedCommands(*ui_).size(), takes ? 3u : 0u);
    EXPECT_EQ(ui_->m_eFlag, takes ? kDevFlagFinished : kDevFlagIdle);
  }
}

TEST_F(MeterWriteStageTest, TheUiCopyTakenHalfwayLacksWhatIsStagedAfterIt) {
  {
    MeterWriteStage stage(*device_, *ui_, mutex_, {kMeterCmmdSetPatientName});
    std::strcpy(stage.device().sz_FirstName_$ptname, "Ingrid");
    stage.updateUiCopy();
    stage.addCommands({kMeterCmmdSetNotes});
    std::strcpy(stage.device().szNotes[0], "Sport");
    stage.request(MeterWriteStage::UiCopy::Kept);
  }
  EXPECT_STREQ(ui_->sz_FirstName_$ptname, "Ingrid");
  EXPECT_STREQ(ui_->szNotes[0], "Walk");
  EXPECT_EQ(recordedCommands(*ui_), std::vector<int32_t>{kMeterCmmdSetPatientName});
  EXPECT_STREQ(device_->szNotes[0], "Sport");
  EXPECT_EQ(recordedCommands(*device_), (std::vector<int32_t>{kMeterCmmdSetPatientName, kMeterCmmdSetNotes}));
}

TEST_F(MeterWriteStageTest, AStageGivenUpLeavesBothCopiesAsItFoundThem) {
  const auto deviceBefore = std::make_unique<stDeviceObject>();
  const auto uiBefore = std::make_unique<stDeviceObject>();
  deviceBefore->copyFrom(*device_);
  uiBefore->copyFrom(*ui_);
  {
    MeterWriteStage stage(*device_, *ui_, mutex_, {kMeterCmmdSetActiveTheme});
    std::memset(stage.device().sz_CustomThemeData_$custthm, 'B', 100);  // a picture half loaded
    stage.device().nCustomThemeSize_$custthm = 100;
    stage.uiCopy().nHour_$time = 9;
    stage.addCommands({kMeterCmmdSetCustomTheme});
    stage.updateUiCopy();
  }
  EXPECT_TRUE(sameBytes(*device_, *deviceBefore));
  EXPECT_TRUE(sameBytes(*ui_, *uiBefore));
}

TEST_F(MeterWriteStageTest, TheLockIsHeldForTheStagesLifeAndAWriteStartedInsideGoesOutAfterIt) {
  bool sent = false;
  {
    MeterWriteStage stage(*device_, *ui_, mutex_, {kMeterCmmdSetInsulinLog});
    EXPECT_TRUE(mutex_.heldByCurrentThread());
    EXPECT_FALSE(lockFreeForAnotherThread());
    stage.request();
    // A write operation called inside the stage hands its send to the lock, as the meter link does.
    mutex_.defer([&] { sent = true; });
    EXPECT_FALSE(sent);
  }
  EXPECT_TRUE(sent);
  EXPECT_FALSE(mutex_.heldByCurrentThread());
  EXPECT_TRUE(lockFreeForAnotherThread());
}

TEST_F(MeterWriteStageTest, ACommandListBeyondTheSlotsIsCutToThem) {
  {
    MeterWriteStage stage(*device_, *ui_, mutex_);
    stage.addCommands(std::vector<int32_t>(stDeviceObject::kMaxCommands + 5, kMeterCmmdSetNotes));
    stage.request(MeterWriteStage::UiCopy::Kept);
  }
  EXPECT_EQ(device_->nNumberOfCommands, stDeviceObject::kMaxCommands);
  EXPECT_EQ(device_->nCommandNumberToBeSent[stDeviceObject::kMaxCommands - 1], kMeterCmmdSetNotes);
}

}  // namespace
