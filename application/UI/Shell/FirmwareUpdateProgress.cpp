/*
 * Runs a meter firmware update behind a progress window and keeps window, screen lock and alert in
 * step with it. A start that succeeds opens the window, and from then on the update's reports come
 * to killWindow, which moves the bar, schedules the close or ends with the alert. Closing by
 * timer, by button or after a failure goes through closePBar, the one place here that lets screens
 * change again.
 */
#include "FirmwareUpdateProgress.h"

#include <mutex>

#include "AppConfig.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "UpdateNotice.h"
#include "stDeviceObject.h"

FirmwareUpdateProgress::~FirmwareUpdateProgress() {
  if (closeTimer_) closeTimer_->invalidate();
}

MeterFirmwareUpdate::Start FirmwareUpdateProgress::checkForFirmwareUpdate() {
  // A second call during a run answers Started and leaves the running update and its window alone.
  if (running()) return MeterFirmwareUpdate::Start::Started;
  update_ = std::make_unique<MeterFirmwareUpdate>();
  perscentage_ = 0;
  // The window is made only after this call has returned Started, so killWindow has to cope with a
  // missing one.
  const MeterFirmwareUpdate::Start start =
      update_->checkForFirmwareUpdate([this](const MeterFirmwareUpdate::Status& s) { killWindow(s); });
  switch (start) {
    case MeterFirmwareUpdate::Start::NothingPending:
      break;
    case MeterFirmwareUpdate::Start::NoImage:
    case MeterFirmwareUpdate::Start::NoMeterLink:
      showFailureAlert();
      break;
    case MeterFirmwareUpdate::Start::Started:
      handleProgressBarFirmware();
      break;
  }
  return start;
}

void FirmwareUpdateProgress::handleProgressBarFirmware() {
  // A close still pending from an earlier run would otherwise shut the new window.
  if (closeTimer_) closeTimer_->invalidate();
  firmwareProgressBar_ = std::make_unique<ProgressBar>(toKitRect(screen::state().progressBarViewRectGlobal()));
  firmwareProgressBar_->setDeterminate(true);
  firmwareProgressBar_->setHeader(screen::text(MeterFirmwareUpdate::kProgressHeaderText));
  firmwareProgressBar_->setProgressDone(false);
  screen::state().setBViewCanChange(false);
  firmwareProgressBar_->startProgressBar();
}

void FirmwareUpdateProgress::killWindow(const MeterFirmwareUpdate::Status& status) {
  // Whole percent becomes a fraction for the bar: 37 gives 0.37.
  perscentage_ = static_cast<float>(status.percent) / 100.0f;
  ProgressBar* bar = firmwareProgressBar_.get();
  switch (status.state) {
    case MeterFirmwareUpdate::Status::Running:
      if (bar != nullptr) bar->setProgressValue(perscentage_);
      break;
    case MeterFirmwareUpdate::Status::Complete:
      // The meter has the whole image: the window says so, and its button closes it at once.
      if (bar != nullptr) {
        bar->setProgressValue(1.0f);
        bar->setHeader(screen::text(MeterFirmwareUpdate::kCompleteHeaderText));
        bar->setCancelButtonAction([this] { closePBar(); });
        bar->cancelButton().setTitle(screen::text(MeterFirmwareUpdate::kAlertButton));
      }
      closeAfter(kCloseAfterCompleteSeconds);
      break;
    case MeterFirmwareUpdate::Status::Failed:
      closePBar();
      showFailureAlert();
      break;
    case MeterFirmwareUpdate::Status::MeterGone:
      closeAfter(kCloseAfterMeterGoneSeconds);
      break;
  }
}

void FirmwareUpdateProgress::closeAfter(double seconds) {
  // One close is pending at most, and the latest request wins: a meter that goes one second after
  // completion closes the window at two seconds, not four.
  if (closeTimer_) closeTimer_->invalidate();
  closeTimer_ = kit::Timer::scheduled(seconds, false, [this](kit::Timer&) { closePBar(); }, kit::CommonRunLoopModes);
}

void FirmwareUpdateProgress::closePBar() {
  if (closeTimer_) closeTimer_->invalidate();
  // Dropping the timer first keeps it from closing again after the button did.
  closeTimer_.reset();
  if (!firmwareProgressBar_) return;
  screen::state().setBViewCanChange(true);
  firmwareProgressBar_->closeProgressBar();
}

// The failure is told now; the mark is cleared so that the meter's detach does not tell it again.
void FirmwareUpdateProgress::showFailureAlert() {
  {
    // The lock covers just the mark and is released before the alert opens.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject* p = screen::state().readMeterData();
    if (p->m_bUpdateFirmware == kFirmwareUpdateFailed) p->m_bUpdateFirmware = kFirmwareUpdateNone;
  }
  // Laid out as the update window's alert of the same text.
  alert1_ = UpdateNotice::show(kit::Rect(350, 50, 400, 150), " ", screen::text(MeterFirmwareUpdate::kFailedAlert),
                               screen::text(MeterFirmwareUpdate::kAlertButton));
}
