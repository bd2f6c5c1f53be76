/*
 * Places the chooser under the screen's headers, after any saved choices have been read, and takes
 * the choice over in updateReportObject or, if that did not run, in cleanUpViews.
 */
#include "TimeFramePreferenceView.h"

#include "CommonButtonActionClass.h"
#include "GlobalVariableClass.h"
#include "UpdateReportObject.h"

TimeFramePreferenceView::TimeFramePreferenceView(const kit::Rect& frame) : PreferenceView(frame) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  UpdateReportObject().arriveAtPreferenceScreen(true);
  const kit::Rect sub = addHeaders(1307, 1254, gv.labelSubHeader_timeframepreferencesHeight());
  const double height = 70;
  objCalenderComponent_ = std::make_shared<CalenderComponent>(
      kit::Rect{sub.x, sub.y - gv.twentyPixelMeasure() - height, width778(frame.width), height}, false);
  addSubview(objCalenderComponent_);
}

bool TimeFramePreferenceView::updateReportObject() {
  UpdateReportObject store;
  store.applyEditor(*objCalenderComponent_);
  // applyEditor leaves a daily-statistics report its own dates; this pass then gives the reports
  // one common frame, and it has to come before the write to reach the file.
  store.refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  store.reportSettingWrite();
  applied_ = true;
  return true;
}

bool TimeFramePreferenceView::cleanUpViews() {
  if (!applied_) updateReportObject();
  return true;
}

void TimeFramePreferenceView::viewOnScreenAction() {
  CommonButtonActionClass::viewOnScreenButtonAction(*objCalenderComponent_);
}
