#include "SaveProgressWindows.h"

#include "AppConfig.h"
#include "ScreenContext.h"

void SaveProgressWindows::openProgress() {
  progress_ = std::make_unique<ProgressBar>(rect_);
  progress_->setDeterminate(false);
  progress_->setHeader(screen::text(1835));
  progress_->startProgressBar();
}

void SaveProgressWindows::completeProgress() {
  if (progress_) progress_->setSavingComplete(1);
}

void SaveProgressWindows::closeProgress() {
  if (progress_) progress_->closeProgressBar();
}

bool SaveProgressWindows::progressOpen() const { return progress_ && progress_->isRunning(); }

void SaveProgressWindows::showFailureAlert(std::function<void()> answered) {
  alert_ = std::make_unique<AlertBox>(kit::Rect(350, 50, 400, 150));
  alert_->createMyAlertBoxWithButton(1, screen::text(1512), "", screen::text(1202), "", "", false);
  alert_->alertMessageLabel()->setFrame({12, 82, 360, 54});
  // A meter pulled during the save takes the user to the no-meter screen: the alert stays there
  // until answered, so the user learns that the save failed.
  alert_->setKeptWhenMeterGoes();
  AlertBox* alert = alert_.get();
  alert_->setAction_FirstButton([alert, answered = std::move(answered)] {
    alert->closeAlertBox();
    if (answered) answered();
  });
  alert_->beginAlertBox();
}
