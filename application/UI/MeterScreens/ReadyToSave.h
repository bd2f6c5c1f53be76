#pragma once
// The last step of the meter set-up wizard: Save writes everything the wizard collected to the
// meter; Previous goes back to the time, date and language step.
#include <memory>

#include "SetupWizardStep.h"

class ReadyToSave : public SetupWizardStep {
 public:
  static constexpr int kOwnTag = 3;
  explicit ReadyToSave(const kit::Rect& frame);

  void previousButtonClick();
  void saveButtonClick();
  CustomButton& previousButton() const { return *previousButton_; }
  CustomButton& saveButton() const { return *saveButton_; }

 private:
  void setupView();

  std::shared_ptr<CustomButton> previousButton_, saveButton_;
};
