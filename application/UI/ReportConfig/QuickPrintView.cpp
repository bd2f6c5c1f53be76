/*
 * Offers the quick-print setting as a single check box. The constructor sets the box from the
 * report settings, and from then on the box holds the choice. A click and the screen's clean-up
 * both end in updateReportObject, which passes this view to UpdateReportObject as the editor and
 * then writes the preferences.
 */
#include "QuickPrintView.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "CommonButtonActionClass.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "UpdateReportObject.h"

QuickPrintView::QuickPrintView(const kit::Rect& frame) : PreferenceView(frame) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UpdateReportObject().arriveAtPreferenceScreen(true);
  const double W = frame.width, H = frame.height, twenty = gv.twentyPixelMeasure();
  const kit::Rect footer = addHeaders(1220, 1260, gv.footer_QPHeight() + 3);

  // On a frame 646 high the box is 50 high; its top edge lies one twenty-point measure below the
  // sub-header.
  const double boxHeight = H * 50 / 646;
  quickPrintbox_ = std::make_shared<CustomBox>(kit::Rect{twenty, footer.y - twenty - boxHeight, width778(W), boxHeight});
  quickPrintbox_->setCornerRadii(5);
  quickPrintbox_->setLineColor(kit::Color::grey(0.702));
  quickPrintbox_->setStartColor(kit::Color::grey(0.945));
  quickPrintbox_->setStopColor(kit::Color::grey(0.97));
  quickPrintbox_->setMultiColor(false);
  quickPrintbox_->setBordered(true);
  addSubview(quickPrintbox_);

  checkBoxButton_ = std::make_shared<MyCheckBox>(kit::Rect{twenty, 15, 250, 25},
                                                 AppConfig::sharedConfigFile().getValueOfKey(1093));
  // The state is set before the action is attached, so filling in the stored value does not count
  // as a click and writes nothing.
  checkBoxButton_->setState(CReportSettingVO::Instance().isQuickPrint() ? 1 : 0);
  checkBoxButton_->setAction([this](kit::Control&) { setActionForcheckBoxButton(); });
  quickPrintbox_->addSubview(checkBoxButton_);
}

void QuickPrintView::setActionForcheckBoxButton() { updateReportObject(); }

void QuickPrintView::applyToReportSettings(CReportSettingVO& settings) {
  // The setting is stored as 0 or 1 only: whatever state other than 0 the check box has becomes 1.
  settings.setQuickPrint(checkBoxButton().state() != 0 ? 1 : 0);
}

bool QuickPrintView::updateReportObject() {
  UpdateReportObject store;
  // Apply first, write second: the file then holds the state the check box has now.
  store.applyEditor(*this);
  store.reportSettingWrite();
  return true;
}

bool QuickPrintView::cleanUpViews() {
  // The choice reaches the file also when the screen goes without a meter.
  updateReportObject();
  return true;
}

void QuickPrintView::viewOnScreenAction() { CommonButtonActionClass::viewOnScreenButtonAction(*this); }
