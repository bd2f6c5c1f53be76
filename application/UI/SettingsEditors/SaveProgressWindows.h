#pragma once
// The progress window and the failure alert of a save to the meter, on screen.
#include <memory>

#include "AlertBox.h"
#include "ProgressBar.h"
#include "WriteBackWindows.h"

class SaveProgressWindows : public WriteBackWindows {
 public:
  // `rect`: the progress window's size (650 x 210, the profile editor's 650 x 190).
  explicit SaveProgressWindows(const kit::Rect& rect) : rect_(rect) {}

  void openProgress() override;
  void completeProgress() override;
  void closeProgress() override;
  bool progressOpen() const override;
  void showFailureAlert(std::function<void()> answered) override;

  ProgressBar* progressBar() const { return progress_.get(); }
  AlertBox* failureAlert() const { return alert_.get(); }

 private:
  kit::Rect rect_;
  std::unique_ptr<ProgressBar> progress_;
  std::unique_ptr<AlertBox> alert_;
};
