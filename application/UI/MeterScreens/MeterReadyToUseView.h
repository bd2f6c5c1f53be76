#pragma once
// The meter-mode home screen of a meter that is set up: header, sub-header, line, help box and
// the meter box with its meter-settings button. Building it marks the meter as set up (and tells
// the meter, unless it says so already).
#include <memory>

#include "MeterControl.h"
#include "MeterStatusView.h"

class MeterReadyToUseView : public MeterStatusView {
 public:
  explicit MeterReadyToUseView(const kit::Rect& frame);

  // Creates the labels, the line, the help box and the meter box for the main view `frame`.
  void initialiseAllComponent(const kit::Rect& frame);
  // Puts them into the background box.
  void addAllComponent();
  // The meter box button: the meter's own settings (a legacy meter), the profile (a set-up
  // meter) or the setup wizard's name step; nothing while a modal window is up.
  void profileButtonAction();

  const std::shared_ptr<MeterControl>& objMeterView() const { return objMeterView_; }
  std::string screenModelName() const override { return "MeterReadyToUseScreenModel"; }

 private:
  static std::string subHeaderText();
  static kit::Rect shiftedHeader(kit::Rect header);
  void markSetUp();

  std::shared_ptr<MeterControl> objMeterView_;
};
