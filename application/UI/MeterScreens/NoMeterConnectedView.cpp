/*
 * Places two equally large boxes side by side under the sub-header, one with text and one with a
 * picture. The constructor runs setUpView(), which makes the common parts and attaches both boxes
 * to the background box. addAllComponent() then adds the header, line and help box, so it needs
 * those common parts to exist already.
 */
#include "NoMeterConnectedView.h"

#include "AppConfig.h"
#include "BundleImages.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "ScreenShell.h"

namespace {
constexpr int kHeaderText = 1328;
constexpr int kSubHeaderText = 1146;
constexpr int kLearnTitleText = 1601;
constexpr int kLearnText = 1134;
constexpr double kLearnBoxWidth = 346, kLearnBoxHeight = 165;
constexpr double kPictureWidth = 225, kPictureHeight = 150;
}  // namespace

NoMeterConnectedView::NoMeterConnectedView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kHeaderText), screen::text(kSubHeaderText),
                      screen::state().noMeterConnectedsubheaderHeight()) {
  setUpView(frame);
  // Set last, after the base class and the parts are built; the ready-to-use view sets the same
  // flag to true.
  screen::state().setBViewCanChange(false);
}

void NoMeterConnectedView::setUpView(const kit::Rect&) {
  // Without a shell there are no menu items to switch, and the view is still built.
  if (ScreenShell* shell = ScreenShell::shared()) {
    shell->setExportDataMenuEnableState(false);
    shell->setSaveBackUpDataMenuEnableState(false);
  }
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  makeCommonParts();

  const kit::Rect sub = subHeaderPosition();
  // The box's top edge lies one twenty-pixel measure below the sub-header. With sub.y = 400 and a
  // measure of 20 its y is 400 - 20 - 165 = 215, and its top is at 380.
  learnBox_ = std::make_shared<CustomBox>(kit::Rect(sub.x, sub.y - tw - kLearnBoxHeight, kLearnBoxWidth, kLearnBoxHeight));
  learnBox_->initializeUnicolor(kit::Color::white());
  learnBox_->setLineColor(kit::Color::grey(0.72));
  learnBox_->setBordered(true);
  const double titleHeight = gv.learnBoxHeaderHeight();
  // Coordinates are now relative to the learn box. With a title height of 20 and a margin of 20, y
  // is 165 - 20 - 20 = 125, which leaves 20 free above the title.
  learnBoxTitle_ = std::make_shared<CustomLabel>(kit::Rect(tw, kLearnBoxHeight - tw - titleHeight, 276, titleHeight),
                                                 screen::text(kLearnTitleText));
  learnBoxTitle_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  learnBoxTitle_->setTextColor(toKitColor(gv.informativeTextColor()));
  learnBox_->addSubview(learnBoxTitle_);
  const double textHeight = gv.learnBoxDescriptionHeight();
  learnBoxText_ = std::make_shared<CustomLabel>(
      kit::Rect(tw, learnBoxTitle_->frame().y - tn - textHeight - 2, 290, textHeight), screen::text(kLearnText));
  learnBoxText_->setFont(toKitFont(gv.instructionTextFont()));
  learnBoxText_->setTextColor(toKitColor(gv.informativeTextColor()));
  learnBox_->addSubview(learnBoxText_);
  backGroundBox().addSubview(learnBox_);

  const kit::Rect learn = learnBox_->frame();
  // Position and size come from the learn box, so moving or resizing that box takes this one
  // along.
  pictureBox_ = std::make_shared<CustomBox>(kit::Rect(learn.maxX() + tw, learn.y, learn.width, learn.height));
  pictureBox_->initializeUnicolor(kit::Color::white());
  pictureBox_->setLineColor(kit::Color::grey(0.72));
  pictureBox_->setBordered(true);
  // Centred in the box: (346 - 225) / 2 = 60.5 from the left and (165 - 150) / 2 = 7.5 from the
  // bottom.
  meterPicture_ = std::make_shared<kit::ImageView>(
      kit::Rect((learn.width - kPictureWidth) / 2, (learn.height - kPictureHeight) / 2, kPictureWidth, kPictureHeight),
      loadBundleImage("meter.png"));
  meterPicture_->setImageScaling(kit::ImageScaling::AxesIndependently);
  pictureBox_->addSubview(meterPicture_);
  backGroundBox().addSubview(pictureBox_);
}

void NoMeterConnectedView::addAllComponent() {
  addHeaderAndLine();
  addOnlineSupport();
}
