#pragma once
// The meter firmware update as the user sees it: it starts the update of the connected meter
// from the verified package in the private work folder (MeterFirmwareUpdate), shows its progress
// window while the image goes to the meter, and ends it: on completion the window says so, its
// button turns into OK and it closes by itself after 4 seconds (the meter-updated screen follows
// at the next connection); when the meter goes, the window closes after a second; an update
// that failed or could not start is told at once in an alert.
//
// Screen changes are held back while the window is up. Main thread only.
#include <memory>

#include "AlertBox.h"
#include "MeterFirmwareUpdate.h"
#include "ProgressBar.h"
#include "Timer.h"

class FirmwareUpdateProgress {
 public:
  static constexpr double kCloseAfterCompleteSeconds = 4.0;
  static constexpr double kCloseAfterMeterGoneSeconds = 1.0;

  FirmwareUpdateProgress() = default;
  ~FirmwareUpdateProgress();
  FirmwareUpdateProgress(const FirmwareUpdateProgress&) = delete;
  FirmwareUpdateProgress& operator=(const FirmwareUpdateProgress&) = delete;

  // Starts the update when one is pending (the markers say so), else clears the update folders.
  MeterFirmwareUpdate::Start checkForFirmwareUpdate();
  // The progress window.
  void handleProgressBarFirmware();
  // Each report of the running update.
  void killWindow(const MeterFirmwareUpdate::Status& status);
  // Lets screens change again and closes the progress window.
  void closePBar();

  // ---- state, for the shell and for tests
  ProgressBar* firmwareProgressBar() const { return firmwareProgressBar_.get(); }
  AlertBox* alert1() const { return alert1_.get(); }
  float perscentage() const { return perscentage_; }
  bool running() const { return update_ && update_->running(); }

 private:
  void showFailureAlert();
  void closeAfter(double seconds);

  std::unique_ptr<MeterFirmwareUpdate> update_;
  std::unique_ptr<ProgressBar> firmwareProgressBar_;
  std::shared_ptr<AlertBox> alert1_;
  std::shared_ptr<kit::Timer> closeTimer_;
  float perscentage_ = 0;
};
