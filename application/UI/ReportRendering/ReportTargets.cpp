/*
 * Chooses the set's target range from the meter or from the preferences, then brings each limit to
 * the meter's display unit through one helper.
 */
#include "ReportTargets.h"

#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace ReportTargets {
namespace {

// A stored mg/dL value in the display unit of the meter.
float display(double mgdl, bool mmol) {
  // In mg/dL a fraction survives: 70.6 stays 70.6, while for mmol/L it is cut to 70 before
  // conversion.
  if (!mmol) return static_cast<float>(mgdl);
  return GlobalVariableClass::sharedGlobalVariableClass().convertMgdl_Mmol(static_cast<int>(mgdl));
}

}  // namespace

PageTargets forReport(const CReportSettingVO& settings, const CReportVO& report, const stDeviceObject& device) {
  // Unit code 0 means the meter shows mmol/L.
  const bool mmol = device.nGluUnits_$gunits == 0;
  const CGlucoseTargetsVO& targets = *settings.getGlucoseTargets();
  // Any range type but 0 takes the meter's own limits.
  const bool meterRange = targets.getTargetRangeType() != 0;
  const double low = meterRange ? device.nTargetRangeLow_$wktrend : targets.getCustomRangeMin();
  const double high = meterRange ? device.nTargetRangeHigh_$wktrend : targets.getCustomRangeMax();
  const double hypo = targets.getHypoThreshold();

  PageTargets out;
  out.low = display(low, mmol);
  out.high = display(high, mmol);
  out.hypo = display(hypo, mmol);
  out.beforeMealLow = display(report.beforeMealMin, mmol);
  out.beforeMealHigh = display(report.beforeMealMax, mmol);
  // The after-meal range is whole mg/dL in either unit.
  out.afterMealLow = display(static_cast<int>(report.afterMealMin), mmol);
  out.afterMealHigh = display(static_cast<int>(report.afterMealMax), mmol);
  // Not converted, so it stays in mg/dL even when out.hypo is in mmol/L.
  out.hypoMgdl = static_cast<float>(hypo);
  return out;
}

}  // namespace ReportTargets
