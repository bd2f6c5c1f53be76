/*
 * Places the large glucose target editor under the headers and saves what it holds. A value-change
 * notification leads to updateReportObject(), which applies the editor to the report settings and
 * then writes them; cleanUpViews() does the same a last time if the values are valid.
 */
#include "GlucoseTargetPreferenceView.h"

#include "AppConfig.h"
#include "CommonButtonActionClass.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "NotificationCenter.h"
#include "UpdateReportObject.h"

GlucoseTargetPreferenceView::GlucoseTargetPreferenceView(const kit::Rect& frame) : PreferenceView(frame) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UpdateReportObject store;
  store.arriveAtPreferenceScreen(true);
  store.keepShownGlucoseTargets();
  const kit::Rect sub = addHeaders(1113, 1256, gv.labelSubHeaderReportPreferencesGlucoseTargetsHeight());
  const double ten = gv.tenPixelMeasure();
  instruction_ = std::make_shared<CustomLabel>(kit::Rect{sub.x, sub.y - ten - 38, 596, 38},
                                               AppConfig::sharedConfigFile().getValueOfKey(1679));
  instruction_->setFont(toKitFont(gv.instructionTextFont()));
  instruction_->setTextColor(toKitColor(gv.informativeTextColor()));
  addSubview(instruction_);
  const double height = 270;
  // Positions run downwards from the sub-header by subtraction: with sub.y = 500 and measures of
  // 10 and 20, the instruction starts at 452 and the editor at 452 - 20 - 270 = 162.
  const kit::Rect editor{sub.x, instruction_->frame().y - gv.twentyPixelMeasure() - height, width778(frame.width), height};
  objGlucoseTarget_ = std::make_shared<GlucoseTargetView>(editor);
  objGlucoseTarget_->createGlucoseTargetView(editor, true);
  addSubview(objGlucoseTarget_);
  // Registered last, because the handler uses the editor. It captures this, so the observer must
  // be removed before the view is gone.
  NotificationCenter::defaultCenter().addObserver(this, kSubViewValueChangeNotification,
                                                  [this](const void*) { updateReportObject(); });
}

// Covers a view destroyed without cleanUpViews().
GlucoseTargetPreferenceView::~GlucoseTargetPreferenceView() { NotificationCenter::defaultCenter().removeObserver(this); }

bool GlucoseTargetPreferenceView::updateReportObject() {
  UpdateReportObject store;
  store.applyEditor(*objGlucoseTarget_);
  store.reportSettingWrite();
  return true;
}

bool GlucoseTargetPreferenceView::cleanUpViews() {
  NotificationCenter::defaultCenter().removeObserver(this);
  // Invalid entries are dropped here and the last saved values stay.
  if (objGlucoseTarget_->bDataIsValid()) updateReportObject();
  return true;
}

void GlucoseTargetPreferenceView::viewOnScreenAction() {
  CommonButtonActionClass::viewOnScreenButtonAction(*objGlucoseTarget_);
}
