#pragma once
// The first page of the meter set-up wizard, shown while the attached meter has never been set
// up: a greeting, the meter box in its not-set-up state beside the help box, and the Set-up
// button that opens the name step.
#include <memory>

#include "CustomButton.h"
#include "MeterControl.h"
#include "MeterStatusView.h"

class WelcomeView : public MeterStatusView {
 public:
  static constexpr int kHeaderText = 1328;
  static constexpr int kSubHeaderText = 1033;
  static constexpr int kSetUpText = 1271;

  explicit WelcomeView(const kit::Rect& frame);

  void setUpButtonAction();
  CustomButton& setUpButton() const { return *setUpButton_; }
  const std::shared_ptr<MeterControl>& objMeterView() const { return objMeterView_; }
  std::string screenModelName() const override { return "MeterGuidedWelcomeScreenModel"; }

 private:
  void initialiseAllComponent(const kit::Rect& frame);

  std::shared_ptr<CustomButton> setUpButton_;
  std::shared_ptr<MeterControl> objMeterView_;
};
