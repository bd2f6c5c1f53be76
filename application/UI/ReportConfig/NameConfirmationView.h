#pragma once
// The guided report set-up's first step: the patient's name and ID, taken from the meter (or,
// when the meter holds no name, from the report settings), to be confirmed or changed. Showing
// it makes every later step change write the report preferences file.
#include <memory>

#include "GuidedReportStepView.h"
#include "NameModuleController.h"

class NameConfirmationView : public GuidedReportStepView {
 public:
  explicit NameConfirmationView(const kit::Rect& frame);

  NameModuleController& nameControl() const { return *nameControl_; }

  void nextButtonClick() override;
  void exitSetupButtonClick() override;
  // Leaving: the name shown goes into the report settings (and the file).
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "NameConfirmationScreenModel"; }

  void updateReportSetting();
  void reportSettingWrite();

 private:
  void fillName();

  std::unique_ptr<NameModuleController> nameControl_;
};
