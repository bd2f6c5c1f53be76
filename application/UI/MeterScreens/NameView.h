#pragma once
// The first step of the meter set-up wizard: the owner's first name, middle initial, last name
// and patient ID in the large patient name panel, filled from the meter. Next keeps them in the
// UI copy and opens the time, date and language step.
#include <memory>

#include "NameModuleController.h"
#include "SetupWizardStep.h"

class NameView : public SetupWizardStep {
 public:
  static constexpr int kOwnTag = 1;
  explicit NameView(const kit::Rect& frame);

  void nextButtonClick();
  NameModule& nameModule() const { return nameControl_->nameModule(); }
  CustomButton& nextButton() const { return *nextButton_; }

 protected:
  void storeEntries() override;
  bool entriesValid() const override;
  bool stagesClock() const override { return false; }

 private:
  void setupView();

  std::unique_ptr<NameModuleController> nameControl_;
  std::shared_ptr<CustomButton> nextButton_;
};
