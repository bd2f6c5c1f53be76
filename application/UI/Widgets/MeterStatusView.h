#pragma once
// What the meter status screens have in common: the main view with a white box over the whole
// view showing the pale background picture, a header and a sub-header, a thin line and the help
// box below it. The screens put their own parts (a learn box, a meter box) into the same box.
#include <functional>
#include <memory>
#include <string>

#include "CustomBox.h"
#include "CustomLabel.h"
#include "ImageView.h"
#include "MeterControl.h"
#include "OnlineSupportIcon.h"
#include "ScreenView.h"

class MeterStatusView : public ScreenMainView {
 public:
  CustomBox& backGroundBox() const { return *backGroundBox_; }
  CustomLabel& headerTextField() const { return *headerTextField_; }
  CustomLabel& subHeaderTextField() const { return *subHeaderTextField_; }
  CustomBox& lineBox() const { return *lineBox_; }
  OnlineSupportIcon& newOnlineSupportIcon() const { return *newOnlineSupportIcon_; }
  const kit::Rect& headerPosition() const { return headerPosition_; }
  const kit::Rect& subHeaderPosition() const { return subHeaderPosition_; }
  const kit::Rect& lineBoxPosition() const { return lineBoxPosition_; }
  const kit::Rect& onlineSupportPosition() const { return onlineSupportPosition_; }

  // The meter box button of the status screens: the meter's own settings (a legacy meter), the
  // profile (a set-up meter) or the setup wizard's name step, through the pending navigation;
  // nothing while a modal window is up.
  static void meterBoxButtonAction();
  // Opens meter screen `tag` through the pending navigation and switches the application to
  // meter mode: the meter tab selected, the meter menu item marked and the report one not.
  static void showMeterScreenInMeterMode(int tag);

  // White under the background picture at 0.8 opacity (the box lies over it).
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  // The background box and picture; the frames of the four common parts. The sub-header is
  // `subHeaderHeight` high.
  MeterStatusView(const kit::Rect& frame, const std::string& headerString, const std::string& subHeaderString,
                  double subHeaderHeight);
  // Makes the header, sub-header, line and help box (not yet in the box).
  void makeCommonParts();
  // Puts the header, the sub-header and the line into the box.
  void addHeaderAndLine();
  void addOnlineSupport();
  // The meter box at `box` in the background box, built for `status`; its button does `action`.
  std::shared_ptr<MeterControl> addMeterBox(const kit::Rect& box, int status, std::function<void()> action);
  kit::Rect& headerFrame() { return headerPosition_; }
  kit::Rect& subHeaderFrame() { return subHeaderPosition_; }
  // A screen whose line (and the help box under it) sits elsewhere moves them before
  // makeCommonParts.
  void placeLineAndHelp(const kit::Rect& line, double helpWidth);

 private:
  std::string headerString_, subHeaderString_;
  double subHeaderHeight_;
  std::shared_ptr<CustomBox> backGroundBox_;
  std::shared_ptr<kit::ImageView> backGroundImageView_;
  kit::Rect headerPosition_, subHeaderPosition_, lineBoxPosition_, onlineSupportPosition_;
  std::shared_ptr<CustomLabel> headerTextField_, subHeaderTextField_;
  std::shared_ptr<CustomBox> lineBox_;
  std::shared_ptr<OnlineSupportIcon> newOnlineSupportIcon_;
};
