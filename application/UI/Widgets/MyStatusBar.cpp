/*
 * Builds the grey footer with its blue status box, then keeps the box's picture, text and spoken
 * label in step with a numbered status. The rectangle must be set before createMystatusBar, since
 * every frame is worked out from it. The boxes are made first because the pictures and the text
 * are placed by the status box's height and added to it. Later switches go through changeStatus,
 * which picks a picture and a text id and hands both to showStatus. The finished bar reaches a
 * window only through render.
 */
#include "MyStatusBar.h"

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "ShellUpdateState.h"

namespace {

// The small picture of the attached meter's family.
std::string meterPictureFor(bool legacy, int family) {
  // The family number counts only for a legacy meter; any other meter gets the general picture
  // whatever the family says.
  if (!legacy) return "small_meter.png";
  switch (family) {
    case 1: return "VL_Solvo_Meter_small.png";
    case 2: return "VL_Brisa_Meter_small.png";
    case 3: return "Tarvex_Zentry_Meter_small.png";
    case 4: return "VL_Solvo_Brisa_Meter-small.png";
    case 5: return "VL_Corvo_Meter_small.png";
    default: return "small_meter.png";
  }
}

constexpr unsigned kFixedSizeFlexibleMargins = 45;
constexpr unsigned kFlexibleRightAndTop = 36;
constexpr int kSavingFailedText = 9620;

}  // namespace

MyStatusBar::MyStatusBar() = default;

void MyStatusBar::createMystatusBar(int status) {
  createBoxesAndButtons();
  createPicturesAndText(status);
}

void MyStatusBar::createBoxesAndButtons() {
  const kit::Rect r = myStatusBarRect_;
  const double wr = r.width, hr = r.height;
  footerbar_ = std::make_shared<CustomBox>(r);
  footerbar_->setCornerRadii(0);
  footerbar_->setBordered(true);
  footerbar_->setMultiColor(true);
  footerbar_->setStartColor(kit::Color::grey(0.859));
  footerbar_->setFirstMidColor(kit::Color::grey(0.892));
  footerbar_->setFirstMidDistance(0.45f);
  footerbar_->setSecondMidColor(kit::Color::grey(0.98));
  footerbar_->setSecondMidDistance(0.55f);
  footerbar_->setStopColor(kit::Color::white());
  footerbar_->setLineColor(kit::Color::grey(0.72));

  const float twenty = screen::state().twentyPixelMeasure();
  // The button is centred in the bar's height: a 40-point bar gives (40 - 30) / 2 = 5 points below
  // and above. Cancel follows one twentyPixelMeasure after its right edge, so a wider save button
  // pushes cancel along.
  const kit::Rect save(screen::state().leftNavigationFrameSize().width + twenty, (hr - 30) / 2,
                       screen::state().saveToMeter_buttonWidth(), 30);
  // Both buttons are created here but not added to the footer; showButtons does that, so a new bar
  // starts without them.
  saveToMeter_button_ = std::make_shared<CustomButton>(save);
  saveToMeter_button_->setTitle(AppConfig::sharedConfigFile().getValueOfKey(1250));
  cancelChanges_button_ = std::make_shared<CustomButton>(
      kit::Rect(save.maxX() + twenty, save.y, screen::state().cancelChanges_buttonWidth(), 30));
  cancelChanges_button_->setTitle(AppConfig::sharedConfigFile().getValueOfKey(1043));
  cancelChanges_button_->setBrownButton(true);

  // The box starts at 0.712 of the width and is 0.31 wide, so on a 1000-point bar it runs from 712
  // to 1022, and its right border lies beyond the bar's edge.
  meterstatusBar_ = std::make_shared<CustomBox>(kit::Rect(wr - 0.288 * wr, 0, 0.31 * wr, 40));
  meterstatusBar_->setCornerRadii(0);
  meterstatusBar_->setStartColor(rgb255(1, 134, 203));
  meterstatusBar_->setStopColor(rgb255(149, 202, 234));
  meterstatusBar_->setLineColor(kit::Color::rgb(0.64, 0.80, 0.91));
  meterstatusBar_->setBordered(true);
  footerbar_->addSubview(meterstatusBar_);
}

void MyStatusBar::createPicturesAndText(int status) {
  const double b = meterstatusBar_->frame().height;
  const float ten = screen::state().tenPixelMeasure();
  // A bar built with kStatusNoMeter gets no meter picture, and a later changeStatus does not add
  // one; meterImageView_ then stays null, which showStatus allows for.
  if (status != kStatusNoMeter) {
    std::string name = meterPictureFor(screen::state().isLegacy(), screen::state().getLegacyMeterFamily());
    std::shared_ptr<kit::Image> picture = loadBundleImage(name);
    // A family picture that cannot be loaded is replaced by the general one. If that fails too,
    // the view is left out and meterPictureName_ stays empty.
    if (!picture && name != "small_meter.png") {
      name = "small_meter.png";
      picture = loadBundleImage(name);
    }
    if (picture) {
      meterImageView_ = std::make_shared<kit::ImageView>(kit::Rect(1.5 * ten, 0.07 * b, 28, 36), picture);
      meterImageView_->setImageScaling(kit::ImageScaling::AxesIndependently);
      meterImageView_->setAutoresizingMask(kFlexibleRightAndTop);
      meterstatusBar_->addSubview(meterImageView_);
      meterPictureName_ = name;
    }
  }
  // The meter picture's 28 points are reserved even when it is absent, so the sign and text keep
  // their place. With a tenPixelMeasure of 10 the sign starts at 15 + 28 + 10 = 53 and the text at
  // 53 + 22 + 5 = 80.
  const kit::Rect p(1.5 * ten + 28 + ten, 0.2 * b + 3, 22, 20);
  imageview_ = std::make_shared<kit::ImageView>(p);
  imageview_->setImageScaling(kit::ImageScaling::AxesIndependently);
  imageview_->setAutoresizingMask(kFixedSizeFlexibleMargins);
  meterstatusBar_->addSubview(imageview_);

  meterstatus_ =
      std::make_shared<kit::Label>(kit::Rect(p.x + 22 + 0.5 * ten, 0.28 * b, screen::state().meterstatusWidth(), 18));
  meterstatus_->setFont(toKitFont(screen::state().instructionTextFont()));
  meterstatus_->setTextColor(kit::Color::white());
  meterstatus_->setLineBreak(kit::LineBreak::Clip);
  meterstatusBar_->addSubview(meterstatus_);
  // This comes last because changeStatus ignores calls until imageview_ exists and showStatus
  // writes into meterstatus_.
  changeStatus(status);
}

// A text id of 0 swaps only the picture: the text on display and statusTextId_ stay as they were.
void MyStatusBar::showStatus(const std::string& picture, int textId) {
  statusPictureName_ = picture;
  imageview_->setImage(loadBundleImage(picture));
  if (textId != 0) {
    statusTextId_ = textId;
    meterstatus_->setStringValue(AppConfig::sharedConfigFile().getValueOfKey(textId));
  }
  // Screen readers hear the meter's picture as what it shows with the sign beside it: the
  // meter's state (the sign itself is decoration).
  if (meterImageView_) meterImageView_->setAccessibilityLabel(meterstatus_->stringValue());
}

void MyStatusBar::showButtons() {
  // The superview tests make repeated calls harmless to the view order. No status change takes the
  // buttons off again.
  if (saveToMeter_button_->superview() != footerbar_.get()) footerbar_->addSubview(saveToMeter_button_);
  if (cancelChanges_button_->superview() != footerbar_.get()) footerbar_->addSubview(cancelChanges_button_);
}

void MyStatusBar::showConnectedStatus(bool withButtons) {
  GlobalVariableClass& s = screen::state();
  // The updated flag is used up here: the first call without buttons after an update shows plain
  // "connected" and clears it, and the next call runs the checks below. Of those, the shell update
  // flag wins over a clock difference, and guided mode silences the clock check unless the buttons
  // are shown.
  if (!withButtons && s.bMeterUpdated()) {
    s.setBMeterUpdated(false);
    showStatus("meter_connected.png", 1171);
  } else if (ShellUpdateState::flagStatus() != 0) {
    showStatus("MeterSyncProblem.png", 1317);
  } else if (s.TimeDifferenceOfSystem_Meter() && (withButtons || !s.bGuidedMeterMode())) {
    showStatus("MeterSyncProblem.png", 1279);
  } else {
    showStatus("meter_connected.png", 1171);
  }
}

void MyStatusBar::changeStatus(int status) {
  // Before the bar is built a status is dropped, not remembered for later.
  if (!imageview_) return;
  if (status >= kStatusMeterDisconnected && status <= kStatusSavingFailed) status_ = status;
  switch (status) {
    case kStatusMeterDisconnected: showStatus("Meter_Status__MeterDisconnect.png", 0); break;
    case kStatusSaving: showStatus("MeterSaving.png", 1748); break;
    case kStatusCancelled: showStatus("Meter_Status_Canceled.png", 1042); break;
    case kStatusOutOfSync: showStatus("MeterSyncProblem.png", 1317); break;
    case kStatusConnectedWithChecks: showConnectedStatus(false); break;
    case kStatusClockDiffers: showStatus("MeterSyncProblem.png", 1279); break;
    case kStatusNoMeter:
      showStatus("nometer.png", 1568);
      if (imageview_->superview() != meterstatusBar_.get()) meterstatusBar_->addSubview(imageview_);
      break;
    case kStatusUnsavedChanges:
      showButtons();
      showConnectedStatus(true);
      break;
    case kStatusSavingCancelled: showStatus("MeterSavingCanceled.png", 1747); break;
    case kStatusSavingComplete: showStatus("MeterSavingComplete.png", 1054); break;
    case kStatusMeterConnected: showStatus("meter_connected.png", 1171); break;
    case kStatusSavingFailed: showStatus("MeterSavingCanceled.png", kSavingFailedText); break;
    // An unknown status leaves before the redraw, with status_, picture and text untouched.
    default: return;
  }
  meterstatusBar_->setNeedsDisplay();
}

void MyStatusBar::render(kit::Window& window) {
  if (footerbar_) window.contentView().addSubview(footerbar_);
}

void MyStatusBar::removeFromWindow() {
  if (footerbar_) footerbar_->removeFromSuperview();
}
