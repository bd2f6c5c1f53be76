#pragma once
// The clock out-of-sync screen's main view: the meter's and the computer's time and date side by
// side, and Sync, which writes the computer's clock to the meter. A sync that works leads to the
// meter-updated screen (without its learn-more button); one that fails shows the failure alert,
// keeps the user here and reads the meter's clock again.
#include <memory>
#include <string>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "MeterControl.h"
#include "MeterStatusView.h"
#include "WriteBackController.h"

class MeterOutOfSyncView : public MeterStatusView {
 public:
  static constexpr int kTitleText = 1353;
  static constexpr int kSubTitleText = 1304;

  explicit MeterOutOfSyncView(const kit::Rect& frame);

  void createMeterOutOfSyncView();
  // Sync: returns once the progress window and any failure alert are gone.
  void syncButtonAction();
  void profileButtonAction() { meterBoxButtonAction(); }

  const std::shared_ptr<MeterControl>& objMeterView() const { return objMeterView_; }
  CustomBox& outOfSyncCustomBox() const { return *outOfSyncCustomBox_; }
  CustomButton& syncButton() const { return *syncButton_; }
  const std::string& newMeterTimeAndDate() const { return newMeterTimeAndDate_; }
  const std::string& newTimeAndDate() const { return newTimeAndDate_; }
  WriteBackController::Result lastSyncResult() const { return lastResult_; }
  std::string screenModelName() const override { return "MeterOutOfSyncViewModel"; }

 private:
  void setupOutOfSyncBox(const kit::Rect& box);
  // Stages the computer's clock in both device data copies and sends it; the link's answer.
  static int sendComputerClock();
  static void readMeterClockBack();
  std::shared_ptr<CustomLabel> boxLabel(const kit::Rect& frame, const std::string& text, bool bold);

  kit::Rect rect_;
  std::shared_ptr<CustomBox> outOfSyncCustomBox_;
  std::shared_ptr<CustomButton> syncButton_;
  std::shared_ptr<MeterControl> objMeterView_;
  std::string newMeterTimeAndDate_, newTimeAndDate_;
  WriteBackController::Result lastResult_ = WriteBackController::Result::Pending;
};
