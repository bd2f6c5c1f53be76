/*
 * Builds the header band and turns a click on its tabs into a change between meter mode (0) and
 * report mode (1). addView makes the box and createVantrel fills it, with the bar itself as the
 * tabs' delegate. segmentClicked then passes several gates in order: same mode, screen validation,
 * unsaved changes, and the Controller's answer. A refusal at any of the last three leaves the old
 * mode in force.
 */
#include "TabBarView.h"

#include "BundleImages.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterNavigationID.h"
#include "NavigationController.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "CReportSettingVO.h"
#include "CSaveReportPreferences.h"
#include "ReportPreferencesPath.h"
#include "UIRenderer.h"

namespace {
constexpr unsigned kFollowSuperview = 63;
constexpr unsigned kFixedSizeFlexibleMargins = 45;
constexpr int kProgramName = 1273;
}  // namespace

TabBarView::TabBarView(const kit::Rect& frame) : kit::View(frame), viewRect_(frame) {
  setAutoresizesSubviews(true);
  setAutoresizingMask(kFollowSuperview);
}

int TabBarView::addView() {
  vantrelBarCustomBox_ = std::make_shared<CustomBox>(kit::Rect(0, 0, frame().width, frame().height));
  vantrelBarCustomBox_->setCornerRadii(0);
  // Equal start and stop colours make the gradient a flat band.
  vantrelBarCustomBox_->setStartColor(rgb255(149, 202, 234));
  vantrelBarCustomBox_->setStopColor(rgb255(149, 202, 234));
  createVantrel();
  return 1;
}

void TabBarView::createVantrel() {
  const double w = frame().width, h = frame().height;
  // Set against the right edge: in a bar 1024 wide it runs from x 789 to 1024.
  vantrelImageView_ = std::make_shared<kit::ImageView>(kit::Rect(w - 235, 0, 235, 60), loadBundleImage("header-butterfly.png"));
  backgroudView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, w, h), loadBundleImage("header-bk.png"));
  // The butterfly and the program's name are the one picture screen readers are told of (by the
  // program's name); the ground behind the tabs is decoration.
  vantrelImageView_->setAccessibilityLabel(screen::text(kProgramName));
  // The background goes in first, so that the logo and then the tabs lie above it.
  for (const auto& picture : {backgroudView_, vantrelImageView_}) {
    picture->setAutoresizingMask(kFixedSizeFlexibleMargins);
    picture->setImageScaling(kit::ImageScaling::AxesIndependently);
    vantrelBarCustomBox_->addSubview(picture);
  }
  objCustomTabFromButton_ = std::make_shared<CustomTabFromButton>(kit::Rect(176, 0, 242, 39));
  vantrelBarCustomBox_->addSubview(objCustomTabFromButton_);
  objCustomTabFromButton_->setDelegate(std::static_pointer_cast<TabBarView>(shared_from_this()));
  addSubview(vantrelBarCustomBox_);
  screen::state().setIApplicationMode(0);
}

void TabBarView::resetView() {
  if (vantrelBarCustomBox_) vantrelBarCustomBox_->removeFromSuperview();
  vantrelBarCustomBox_.reset();
  backgroudView_.reset();
  vantrelImageView_.reset();
}

void TabBarView::restoreTabs(int mode) {
  objCustomTabFromButton_->firstTab().setState(mode == 0 ? 1 : 0);
  objCustomTabFromButton_->secondTab().setState(mode == 0 ? 0 : 1);
}

void TabBarView::segmentClicked(kit::Button&, int tag) {
  auto keep = shared_from_this();  // the screen change below may rebuild what holds the bar
  NavigationController::setRepeatBlock(0);
  GlobalVariableClass& s = screen::state();
  const int mode = s.iApplicationMode();
  const bool firstOn = objCustomTabFromButton_->firstTab().state() == 1;
  // The tab buttons already show the click, so a first tab that is on in mode 0, or off in mode 1,
  // means the mode in force was clicked again.
  if ((mode == 0 && firstOn) || (mode == 1 && !firstOn)) return;

  ScreenOperations::screenValidation();
  // Read only after screenValidation has run, since the validation concerns the screen being left.
  if (!s.bViewCanChange()) {
    restoreTabs(mode);
    return;
  }
  MeterNavigationID& pending = MeterNavigationID::sharedManager();
  // The screen may still refuse when it is asked to go: then nothing has moved.
  const ScreenOperations::ModeBefore before = ScreenOperations::modeBefore();
  int newMode = mode;
  if (tag == 1) {
    pending.setExecuteID(2);
    if (s.dirty) {
      // The tabs show the old mode again while the screen puts its question. If leaving is then
      // not allowed, dirty is set to true again so the changes still count as unsaved.
      restoreTabs(mode);
      selfControl();
      if (!s.bCanChangeLeftNavigation()) {
        restoreTabs(mode);
        s.dirty = true;
        return;
      }
    }
    s.dirty = false;
    ScreenOperations::setTabsState(false);
    newMode = 1;
    s.readMeterData();
    // Tag 13 is asked for only when the meter is legacy and the guided report is not completed;
    // every other case gets 8.
    const int reportTag = (s.bGuidedReportCompleted() || !s.isLegacy()) ? 8 : 13;
    if (!Controller::sharedController().execute(2, reportTag)) return ScreenOperations::keepMode(before);
    ScreenOperations::setModeMenus(false);
  } else {
    pending.setExecuteID(1);
    pending.setActionTagID(-1);
    // Runs before the Controller is asked, so the preferences are written even if the change to
    // meter mode is then refused.
    if (s.bGuidedReportCompleted() && !s.bFromCreateReports()) {
      s.setBReportSettingWriteToFile(true);
      reportSettingWrite();
    }
    s.setIApplicationMode(0);
    newMode = 0;
    if (!Controller::sharedController().execute(0, 1)) return ScreenOperations::keepMode(before);
    ScreenOperations::setModeMenus(true);
  }
  // Reached only when the Controller accepted the new screen; the refusals above return earlier
  // and leave the menus to keepMode.
  ScreenOperations::setAllMenuState(newMode);
}

void TabBarView::selfControl() { ScreenOperations::selfControl(); }

void TabBarView::reportSettingWrite() {
  CSaveReportPreferences().SaveReportPreferences(CReportSettingVO::Instance(), reportPreferencesPath());
}
