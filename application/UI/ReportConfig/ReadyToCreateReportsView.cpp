/*
 * Tells the user that reports can be made from the meter and offers the ways on. The constructor
 * fixes the sub-header's width first, then builds the page from top to bottom, each control placed
 * from the one above it. Create reports runs a command through the Controller. Meter details and
 * the meter box's button share one static function, which picks a meter-mode screen from the kind
 * of meter and its start-up state.
 */
#include "ReadyToCreateReportsView.h"

#include "AppConfig.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

constexpr int kReportCategory = 2;
constexpr int kCreateReportsTag = 8;
constexpr int kCreateReportsText = 1062, kMeterDetailsText = 1174;
constexpr double kSubHeaderHeight = 40, kButtonHeight = 30;

}  // namespace

ReadyToCreateReportsView::ReadyToCreateReportsView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kHeaderText), screen::text(kSubHeaderText), kSubHeaderHeight) {
  // The width is narrowed before the call below builds the header, leaving the right part of the
  // page to the meter box.
  subHeaderFrame().width = 0.57 * frame.width;
  createReadyToCreateReportsView(frame);
}

void ReadyToCreateReportsView::createReadyToCreateReportsView(const kit::Rect& frame) {
  GlobalVariableClass& gv = screen::state();
  const double w = frame.width, h = frame.height, tw = gv.twentyPixelMeasure();
  // The base class's parts come first, since the controls below go into backGroundBox() and are
  // placed from subHeaderPosition().
  makeCommonParts();
  addHeaderAndLine();

  // y grows upwards, so each step down subtracts. With the sub-header at y 500, a measure of 20
  // and a message 60 high, the message gets y 400 and the buttons y 350.
  const double messageHeight = gv.customMessageReadyToCreateReportsHeight();
  customMessage_ = std::make_shared<CustomLabel>(
      kit::Rect(tw, subHeaderPosition().y - 2 * tw - messageHeight, 0.38 * w, messageHeight),
      screen::text(kMessageText));
  customMessage_->setFont(toKitFont(gv.instructionTextFont()));
  customMessage_->setTextColor(toKitColor(gv.informativeTextColor()));
  customMessage_->setLineBreak(kit::LineBreak::WordWrap);
  backGroundBox().addSubview(customMessage_);

  const double buttonWidth = gv.createReports_buttonWidth();
  const double buttonY = customMessage_->frame().y - tw - kButtonHeight;
  createReports_button_ = std::make_shared<CustomButton>(kit::Rect(tw, buttonY, buttonWidth, kButtonHeight));
  createReports_button_->setTitle(screen::text(kCreateReportsText));
  createReports_button_->setAction([this](kit::Control&) { createReports_buttonClick(); });
  backGroundBox().addSubview(createReports_button_);
  // Both buttons have the same width and y; this one starts one twenty-point measure right of the
  // first.
  meterDetails_button_ = std::make_shared<CustomButton>(
      kit::Rect(createReports_button_->frame().maxX() + tw, buttonY, buttonWidth, kButtonHeight));
  meterDetails_button_->setTitle(screen::text(kMeterDetailsText));
  meterDetails_button_->setBrownButton(true);
  meterDetails_button_->setAction([this](kit::Control&) { meterDetails_buttonClick(); });
  backGroundBox().addSubview(meterDetails_button_);

  addOnlineSupport();

  // The box is placed in fractions of the frame: at a width of 846 it starts at x 556 and ends
  // near 810. Its clock state is chosen once, from the time difference known when the screen is
  // built.
  meterView_ = addMeterBox({556.0 / 846 * w, 0.25 * h, 0.3 * w, 0.7 * h},
                           gv.TimeDifferenceOfSystem_Meter() ? MeterControl::kClockOutOfSync : MeterControl::kNormal,
                           [this] { editProfileButtonAction(); });
}

void ReadyToCreateReportsView::createReports_buttonClick() {
  Controller::sharedController().execute(kReportCategory, kCreateReportsTag);
  // Only shared state is touched after the command, no member of this view, since the command
  // leads to another screen.
  screen::state().setBGuidedReportCompleted(true);
}

void ReadyToCreateReportsView::meterModeInitialScreenShow() {
  // The legacy test comes first and wins: a legacy meter gets 6 whatever its start-up value.
  // Another meter gets 5 when that value is nonzero and keeps 1 when it is 0.
  int tag = 1;
  if (screen::state().isLegacy()) {
    tag = 6;
  } else if (stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt != 0) {
    tag = 5;
  }
  showMeterScreenInMeterMode(tag);
}
