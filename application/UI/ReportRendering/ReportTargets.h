#pragma once
// The glucose targets a report of the set is drawn with, as the report view hands them to the
// page models: the set's target range (the meter's own weekly-pattern range or the custom range
// of the report preferences) and the hypoglycaemia threshold, in the meter's display unit; for
// the meal-event report also its before- and after-meal ranges and the threshold in mg/dL.
//
// The preferences keep every value in mg/dL. For a meter that shows mmol/L each value is cut to
// whole mg/dL and converted; for one that shows mg/dL it is passed on as it is.
#include "CReportSettingVO.h"
#include "ReportPageModel.h"

class stDeviceObject;

namespace ReportTargets {

// The targets of `report` (any type; each model reads the fields it needs) with the set's
// preferences and the meter in `device`.
PageTargets forReport(const CReportSettingVO& settings, const CReportVO& report, const stDeviceObject& device);

}  // namespace ReportTargets
