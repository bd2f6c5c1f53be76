/*
 * Lays out a meter status screen in two phases. The constructor makes the background and only
 * calculates the frames of the common parts, which a deriving screen may still adjust;
 * makeCommonParts then builds the parts from those frames, and the add functions put them into the
 * background box. The static functions serve the buttons: they store a tag as the pending
 * navigation and have the controller execute category 1 with it.
 */
#include "MeterStatusView.h"

#include <algorithm>
#include <cmath>

#include "AppConfig.h"
#include "Application.h"
#include "BundleImages.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "MeterNavigationID.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "stDeviceObject.h"

namespace {
constexpr unsigned kFollowSuperview = 63;
}  // namespace

MeterStatusView::MeterStatusView(const kit::Rect& frame, const std::string& headerString,
                                 const std::string& subHeaderString, double subHeaderHeight)
    : ScreenMainView(frame), headerString_(headerString), subHeaderString_(subHeaderString), subHeaderHeight_(subHeaderHeight) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const double w = frame.width, h = frame.height;
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  backGroundBox_ = std::make_shared<CustomBox>(kit::Rect(0, 0, w, h));
  backGroundBox_->setMultiColor(false);
  backGroundBox_->initializeUnicolor(kit::Color::white());
  backGroundImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, w, h), loadBundleImage("background.png"));
  backGroundImageView_->setImageScaling(kit::ImageScaling::AxesIndependently);
  backGroundBox_->addSubview(backGroundImageView_);
  addSubview(backGroundBox_);

  headerPosition_ = toKitRect(gv.mainHeaderFrameSize());
  // A sub-header longer than its language's measure allows takes the lines it needs; what lies
  // below it is placed from its frame.
  const kit::TextStyle subHeaderStyle{toKitFont(gv.textFontBoldWithSize16())};
  // The passed height is a minimum. With 20 passed and a text measured at 37.2, the row becomes 38
  // high; the text is measured at the row's width of 480 less the inset on both sides.
  subHeaderHeight_ = std::max(subHeaderHeight_, std::ceil(kit::Graphics::measureText(
      kit::AttributedString(subHeaderString_), subHeaderStyle, 480 - 2 * kit::Label::kTextInset).height));
  // The edge facing the header stays put however high the row is: with a header y of 500, a gap of
  // 10 and a height of 38, y is 452 and y plus height is 490.
  subHeaderPosition_ = {tw, headerPosition_.y - tn - subHeaderHeight_, 480, subHeaderHeight_};
  // The line scales with the view: its y is 166 in a view 646 high and 83 in one 323 high. The
  // help box gets the line's width.
  placeLineAndHelp({tw, 166.0 / 646 * h, 472.0 / 846 * w, 2}, 472.0 / 846 * w);
  setAutoresizingMask(kFollowSuperview);
}

// The help box follows the line's y: a line at 166 puts it from 61 to 159, which leaves a gap of
// 7.
void MeterStatusView::placeLineAndHelp(const kit::Rect& line, double helpWidth) {
  lineBoxPosition_ = line;
  onlineSupportPosition_ = {line.x, line.y - 105, helpWidth, 98};
}

// Must run before the add functions and before the accessors of these four parts, which
// dereference pointers that are null until then.
void MeterStatusView::makeCommonParts() {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  headerTextField_ = std::make_shared<CustomLabel>(headerPosition_, headerString_);
  headerTextField_->setFont(toKitFont(gv.headerFont()));
  headerTextField_->setTextColor(toKitColor(gv.headerTextColor()));
  subHeaderTextField_ = std::make_shared<CustomLabel>(subHeaderPosition_, subHeaderString_);
  subHeaderTextField_->setFont(toKitFont(gv.textFontBoldWithSize16()));
  subHeaderTextField_->setTextColor(toKitColor(gv.informativeTextColor()));
  lineBox_ = std::make_shared<CustomBox>(lineBoxPosition_);
  lineBox_->setCornerRadii(0);
  lineBox_->initializeUnicolor(kit::Color::grey(0.8));
  newOnlineSupportIcon_ = std::make_shared<OnlineSupportIcon>(onlineSupportPosition_);
  newOnlineSupportIcon_->createOnlineSupport(screen::text(2026), "", screen::text(1689) + " " + screen::text(1110));
}

void MeterStatusView::addHeaderAndLine() {
  backGroundBox_->addSubview(headerTextField_);
  backGroundBox_->addSubview(subHeaderTextField_);
  backGroundBox_->addSubview(lineBox_);
}

void MeterStatusView::addOnlineSupport() { backGroundBox_->addSubview(newOnlineSupportIcon_); }

// The button's action is connected last because the button does not exist until createMeterBox has
// run.
std::shared_ptr<MeterControl> MeterStatusView::addMeterBox(const kit::Rect& box, int status, std::function<void()> action) {
  auto meterBox = std::make_shared<MeterControl>();
  meterBox->setMeterControlMainBoxRect(box);
  meterBox->createMeterBox(frame().width, status);
  meterBox->addMeterControl(*backGroundBox_);
  meterBox->setActionForprofile_Button(std::move(action));
  return meterBox;
}

void MeterStatusView::showMeterScreenInMeterMode(int tag) {
  // Stored before the controller runs, so whatever reads the pending tag while the screen opens
  // finds this one.
  MeterNavigationID::sharedManager().setActionTagID(tag);
  Controller::sharedController().execute(1, tag);
  ScreenOperations::setTabsState(true);
  ScreenOperations::setModeMenus(true);
}

// The background picture is opaque and its image view covers the whole view: painting it here
// as well was never seen and sent the whole picture to the display again on every frame.
void MeterStatusView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

void MeterStatusView::meterBoxButtonAction() {
  if (kit::Application::shared().modalWindow() != nullptr) return;
  int tag = 1;
  // The legacy test comes first: a legacy meter gives 6 even if its start-up value is nonzero.
  // Otherwise a nonzero value gives 5 and zero leaves 1.
  if (GlobalVariableClass::sharedGlobalVariableClass().isLegacy()) {
    tag = 6;
  } else if (stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt != 0) {
    tag = 5;
  }
  MeterNavigationID::sharedManager().setActionTagID(tag);
  Controller::sharedController().execute(1, tag);
}
