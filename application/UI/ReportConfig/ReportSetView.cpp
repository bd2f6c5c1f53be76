/*
 * Lays the screen out from the top down, placing the explanation and the panel by the frame of the
 * piece above, and makes itself the panel's delegate. Events from the panel then arrive by two
 * ways: delegateMethod decides whether the screen may be left, and a hook switches View on Screen.
 * When the screen goes, cleanUpViews closes the popups, lets the panel rebuild the set and then
 * cuts the delegate pointer.
 */
#include "ReportSetView.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "UIRenderer.h"
#include "UpdateReportObject.h"

namespace {

constexpr int kReportCategory = 2, kReportViewerTag = 7;

// Nothing prints from this screen: a change of the set turns View on Screen on or off and leaves
// Print and the Print menu item off.
void showViewOnScreenState(int reports) {
  // The bar is looked up in the current views at each call, so a call made before the bar is
  // listed changes nothing. The search stops at the first status bar.
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) {
      bar->saveToMeter_button().setEnabled(false);
      bar->cancelChanges_button().setEnabled(reports > 0);
      return;
    }
  }
}

}  // namespace

ReportSetView::ReportSetView(const kit::Rect& frame) : ScreenMainView(frame) { setupView(frame); }

void ReportSetView::setupView(const kit::Rect& frame) {
  GlobalVariableClass& gv = screen::state();
  // Reached from the create-reports screen: the stored preferences replace that screen's choices.
  UpdateReportObject().arriveAtReportSetScreen();

  const double W = frame.width, H = frame.height, twenty = gv.twentyPixelMeasure(), ten = gv.tenPixelMeasure();
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  labelHeader_ = std::make_shared<CustomLabel>(header, screen::text(1238));
  labelHeader_->setFont(toKitFont(gv.headerFont()));
  labelHeader_->setTextColor(toKitColor(gv.headerTextColor()));
  addSubview(labelHeader_);

  // The panel is placed from this label's lower edge, so a taller label moves the panel down:
  // languages 1, 5 and 11 shift it by 40.
  double subHeight = gv.labelSubHeaderReportPreferencesReportsetHeight() + 60;
  const int language = gv.iRealApplicationLanguage();
  if (language == 1 || language == 5 || language == 11) subHeight += 40;
  // Coordinates grow upward, so subtracting the gap and the label's own height puts its top edge
  // ten() units under the header.
  labelSubHeader_ =
      std::make_shared<CustomLabel>(kit::Rect{header.x, header.y - ten - subHeight, 596, subHeight},
                                    screen::text(1303) + "\n" + screen::text(2057) + "\n\n" + screen::text(2007));
  labelSubHeader_->setFont(toKitFont(gv.instructionTextFont()));
  labelSubHeader_->setTextColor(toKitColor(gv.informativeTextColor()));
  addSubview(labelSubHeader_);

  // The size scales with the frame: a frame of 846 by 646 gives a panel 778 wide and 289.2 + 40 =
  // 329.2 high.
  const double panelHeight = 289.2 / 646 * H + 40;
  const kit::Rect panel{header.x, labelSubHeader_->frame().y - ten - panelHeight, 778.0 / 846 * W, panelHeight};
  objReportSelection_ = std::make_shared<ReportSelectionView>(panel);
  // Each icon takes a sixth of the width left after 135 units, for example (846 - 135) / 6 =
  // 118.5.
  objReportSelection_->createReportSelection({0, 0, panel.width, panel.height}, {twenty, 155, (W - 135) / 6, 102},
                                             true, false);
  objReportSelection_->setBShouldPrintEnabled(false);
  objReportSelection_->setDelegateObject(this);
  // Installed after the panel is built, so the hook sees later changes of the set; the button's
  // first state does not come from here.
  objReportSelection_->model().hooks().viewOnScreenButtonState = showViewOnScreenState;
  ScreenOperations::setPrintMenuEnabled(false);
  addSubview(objReportSelection_);
}

void ReportSetView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

void ReportSetView::delegateMethod(kit::View&) {
  // Either popup alone is enough to hold the user on the screen; both must be down before it may
  // change.
  screen::state().setBViewCanChange(!objReportSelection_->bDailyStatiticsDisplayed() &&
                                    !objReportSelection_->bMealEventDisplayed());
}

std::optional<bool> ReportSetView::isValidate() {
  objReportSelection_->removeChildWindows();
  return true;
}

void ReportSetView::removeCalenderAndGlucoseTargetWindows() {
  // The popups close before the set is rebuilt, so the rebuild works on the selection they fall
  // back to.
  objReportSelection_->removeChildWindows();
  objReportSelection_->setTimeFrameForAllReports();
  screen::state().setBViewCanChange(true);
}

bool ReportSetView::cleanUpViews() {
  // A popup still up (the screen changes under it when the meter is unplugged) closes first.
  objReportSelection_->removeChildWindows();
  objReportSelection_->panelWillClose();
  // The panel keeps a plain pointer to its host, so it is cleared before this view can go away.
  objReportSelection_->setDelegateObject(nullptr);
  return true;
}

void ReportSetView::viewOnScreenAction() {
  // A missing set or one without a report makes the click do nothing.
  const auto& set = CReportSettingVO::Instance().getReportSet();
  if (set && set->getReportSet(0)) Controller::sharedController().execute(kReportCategory, kReportViewerTag);
}
