/*
 * Makes a new page model for the given report type at each call, so callers never share one
 * through here. A type outside the three cases gives null, which callers must test.
 */
#include "ReportPageModels.h"

#include "MealEventAverages_ReportModel.h"
#include "MeterSettingsReportModel.h"
#include "Snapshot_ReportModel.h"

namespace ReportPageModels {

std::shared_ptr<ReportPageModel> make(ReportType type) {
  switch (type) {
    case ReportType::Snapshot: return std::make_shared<Snapshot_ReportModel>();
    case ReportType::MealEventAverages: return std::make_shared<MealEventAverages_ReportModel>();
    case ReportType::MeterSettings: return std::make_shared<MeterSettingsReportModel>();
    default: return nullptr;
  }
}

}  // namespace ReportPageModels
