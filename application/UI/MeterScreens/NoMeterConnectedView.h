#pragma once
// The no-meter screen's main view: header and sub-header, a learn box with a title and a short
// text beside a framed picture of a meter, a line and the help box. Showing it turns the export
// and backup menu items off; the screen may not be left until a meter is read.
#include <memory>

#include "MeterStatusView.h"

class NoMeterConnectedView : public MeterStatusView {
 public:
  explicit NoMeterConnectedView(const kit::Rect& frame);

  // Puts the header, the sub-header, the line and the help box into the background box.
  void addAllComponent();

  CustomBox& learnBox() const { return *learnBox_; }
  CustomLabel& learnBoxTitle() const { return *learnBoxTitle_; }
  CustomLabel& learnBoxText() const { return *learnBoxText_; }
  CustomBox& pictureBox() const { return *pictureBox_; }
  kit::ImageView& meterPicture() const { return *meterPicture_; }

  std::string screenModelName() const override { return "NoMeterConnectedModel"; }

 private:
  void setUpView(const kit::Rect& frame);

  std::shared_ptr<CustomBox> learnBox_, pictureBox_;
  std::shared_ptr<CustomLabel> learnBoxTitle_, learnBoxText_;
  std::shared_ptr<kit::ImageView> meterPicture_;
};
