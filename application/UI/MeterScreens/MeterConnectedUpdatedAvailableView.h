#pragma once
// The update-available screen's main view: title, sub-title, the update picture with a message
// (newer software, or meter software the meter asks for again), the Update button, a line, the
// help box and the meter box. The Update button opens the software update window when the
// update service answers, else tells the user that it cannot be reached.
#include <memory>

#include "AlertBox.h"
#include "AppTypes.h"
#include "CustomButton.h"
#include "ImageView.h"
#include "MeterControl.h"
#include "MeterStatusView.h"
#include "SoftwareUpdateView.h"
#include "UpdateChecker.h"

class MeterConnectedUpdatedAvailableView : public MeterStatusView {
 public:
  static constexpr int kTitleText = 1351;
  static constexpr int kRecoveryHeaderText = 1851;
  static constexpr int kUpdateHeaderText = 1319;
  static constexpr int kRecoveryFooterText = 1852;
  static constexpr int kUpdateFooterText = 1190;
  static constexpr int kDescriptionText = 1191;
  static constexpr int kUpdateButtonText = 1274;
  static constexpr int kNoConnectionText = 1604;

  explicit MeterConnectedUpdatedAvailableView(const kit::Rect& frame);
  ~MeterConnectedUpdatedAvailableView() override;

  // Builds the parts for a view of `size`; the texts follow the update state now.
  void createMeterConnectedUpdateAvailableView(const kit::Size& size);
  // The Update button.
  void updateDetailView();
  // The meter box button: as on the ready-to-use screen.
  void profileButtonAction();

  const std::shared_ptr<MeterControl>& objMeterView() const { return objMeterView_; }
  kit::ImageView& updateImage() const { return *updateImage_; }
  CustomLabel& message_header() const { return *message_header_; }
  CustomLabel& message_footer() const { return *message_footer_; }
  CustomLabel& message_description() const { return *message_description_; }
  CustomButton& updateButton() const { return *updateButton_; }
  SoftwareUpdateView* updateView() const { return updateView_.get(); }
  AlertBox* noConnectionAlert() const { return alert_.get(); }
  // The online test of the Update button is running.
  bool testingConnection() const { return onlineTest_ && onlineTest_->running(); }
  std::string screenModelName() const override { return "MeterConnectedUpdatedAvailableModel"; }

 private:
  std::shared_ptr<CustomLabel> label(const kit::Rect& frame, int textId, const AppFont& font, const AppColor& color);

  std::shared_ptr<kit::ImageView> updateImage_;
  std::shared_ptr<CustomLabel> message_header_, message_footer_, message_description_;
  std::shared_ptr<CustomButton> updateButton_;
  std::shared_ptr<MeterControl> objMeterView_;
  std::shared_ptr<SoftwareUpdateView> updateView_;
  std::shared_ptr<AlertBox> alert_;
  std::unique_ptr<UpdateChecker> onlineTest_;
};
