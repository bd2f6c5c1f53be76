#pragma once
// The second step of the meter set-up wizard: the computer's clock, taken into the UI copy when
// the step is shown and running live beside it, the clock type (12 or 24 hours) and the meter
// language among those the meter offers. Next and Previous keep the choices in the UI copy.
// The live clock's timer stops however the step is left.
#include <memory>
#include <string>
#include <vector>

#include "CustomBox.h"
#include "CustomComboBox.h"
#include "RadioMatrix.h"
#include "SetupWizardStep.h"
#include "Timer.h"

class TimeDateLanguageView : public SetupWizardStep {
 public:
  static constexpr int kOwnTag = 2;
  explicit TimeDateLanguageView(const kit::Rect& frame);
  ~TimeDateLanguageView() override;

  void nextButtonClick();
  void previousButtonClick();
  void clock12();
  void clock24();
  void handleTimer();
  void stopScreenTimers() override;

  int radioStatus() const { return radioStatus_; }
  bool clockRunning() const { return timer_ != nullptr; }
  CustomLabel& timeDateTextField() const { return *timeDateTextField_; }
  kit::RadioMatrix& myMatrix() const { return *myMatrix_; }
  CustomComboBox& myLanguageComboBox() const { return *myLanguageComboBox_; }
  CustomButton& nextButton() const { return *nextButton_; }
  CustomButton& previousButton() const { return *previousButton_; }
  // The meter language names of the numbers 0-8.
  const std::vector<std::string>& listLang() const { return listLang_; }

 protected:
  void storeEntries() override { setDeviceObjectValues(); }

 private:
  void setupView();
  double timeDateLanguageStart(const kit::Rect& box);
  void newLanguageStart(const kit::Rect& box);
  std::shared_ptr<CustomBox> addBox(const kit::Rect& frame);
  void takeComputerClock();
  void setDeviceObjectValues();
  bool languagesOffered() const;

  int radioStatus_ = 0;
  std::shared_ptr<CustomBox> timeDateLanguageCustomBox_, newLanguageCustomBox_;
  std::shared_ptr<CustomLabel> timeDateTextField_;
  std::shared_ptr<kit::RadioMatrix> myMatrix_;
  std::shared_ptr<CustomComboBox> myLanguageComboBox_;
  std::shared_ptr<CustomButton> previousButton_, nextButton_;
  std::vector<std::string> listLang_;
  std::shared_ptr<kit::Timer> timer_;
};
