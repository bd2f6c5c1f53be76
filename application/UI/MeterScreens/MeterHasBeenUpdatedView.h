#pragma once
// The meter-updated screen's main view: title, sub-title, the Learn more button (offered unless
// the screen ends a save of the app's own, such as the clock sync or a restore), a line, the
// help box and the meter box. Learn more opens the product web site's learn page with the
// application's and the meter's language and version.
#include <memory>
#include <string>

#include "CustomButton.h"
#include "MeterControl.h"
#include "MeterStatusView.h"

class stDeviceObject;

class MeterHasBeenUpdatedView : public MeterStatusView {
 public:
  static constexpr int kTitleText = 1839;
  static constexpr int kLearnMoreText = 1612;

  explicit MeterHasBeenUpdatedView(const kit::Rect& frame);

  void createMeterHasBeenUpdatedView();
  // Learn more: opens the learn page in the web browser.
  void showdetailsButtonAction();
  // The learn page's address from the UI copy of the device data and the update state.
  static std::string learnMoreLink(const stDeviceObject& ui);

  const std::shared_ptr<MeterControl>& objMeterView() const { return objMeterView_; }
  CustomButton& showdetailsButton() const { return *showdetailsButton_; }
  std::string screenModelName() const override { return "MeterHasBeenUpdatedScreenModel"; }

 private:
  kit::Rect rect_;
  std::shared_ptr<CustomButton> showdetailsButton_;
  std::shared_ptr<MeterControl> objMeterView_;
};
