#pragma once
// The guided report set-up's last step: the preferences are set; the report set can be printed
// or viewed on the screen at once. Both buttons and the Print menu item are on only when the set
// holds a report.
#include <memory>

#include "GuidedReportStepView.h"

class ReadyToCreateClassView : public GuidedReportStepView {
 public:
  explicit ReadyToCreateClassView(const kit::Rect& frame);

  CustomButton& printButton() const { return *nextButton_; }
  CustomButton& viewonScreenButton() const { return *viewonScreenButton_; }

  void previousButtonClick() override;
  // Print: the viewer opens with the set and prints it.
  void nextButtonClick() override;
  void viewonScreenButtonClick();
  void exitSetupButtonClick() override;
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "ReadyToCreateScreenModel"; }

 private:
  // Print and View on Screen (and the Print menu item) on when the set holds a report.
  void enableForReportSet();

  std::shared_ptr<CustomButton> viewonScreenButton_;
  int iCount = 0;
};
