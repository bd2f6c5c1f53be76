#pragma once
// The report-mode screen that says the meter's data can be turned into reports: Create reports
// leads to the report creation screen; Meter details and the meter box's button switch the
// application to meter mode and open the meter's own screen.
#include <memory>

#include "CustomButton.h"
#include "CustomLabel.h"
#include "MeterControl.h"
#include "MeterStatusView.h"

class ReadyToCreateReportsView : public MeterStatusView {
 public:
  static constexpr int kHeaderText = 1226;
  static constexpr int kSubHeaderText = 1562;
  static constexpr int kMessageText = 1358;

  explicit ReadyToCreateReportsView(const kit::Rect& frame);

  void createReports_buttonClick();
  void meterDetails_buttonClick() { meterModeInitialScreenShow(); }
  void editProfileButtonAction() { meterModeInitialScreenShow(); }
  // Meter mode with the meter tab and menu item marked, on the meter's settings (a legacy meter),
  // its profile (a set-up meter) or the setup wizard's name step.
  static void meterModeInitialScreenShow();

  CustomLabel& customMessage() const { return *customMessage_; }
  CustomButton& createReports_button() const { return *createReports_button_; }
  CustomButton& meterDetails_button() const { return *meterDetails_button_; }
  const std::shared_ptr<MeterControl>& meterView() const { return meterView_; }
  std::string screenModelName() const override { return "ReadyToCreateReportsViewModel"; }

 private:
  void createReadyToCreateReportsView(const kit::Rect& frame);

  std::shared_ptr<CustomLabel> customMessage_;
  std::shared_ptr<CustomButton> createReports_button_, meterDetails_button_;
  std::shared_ptr<MeterControl> meterView_;
};
