/*
 * Makes a new page model for a report type on each call; ReportView calls it for its range of
 * types when it is built and keeps the models in a map.
 */
#include "ReportPageModels.h"

#include "DailyStatisticsReportModel.h"
#include "LogBook_ReportModel.h"
#include "MealEventAverages_ReportModel.h"
#include "MeterSettingsReportModel.h"
#include "ModalDay_ReportModel.h"
#include "Snapshot_ReportModel.h"

namespace ReportPageModels {

std::shared_ptr<ReportPageModel> make(ReportType type) {
  switch (type) {
    case ReportType::Snapshot: return std::make_shared<Snapshot_ReportModel>();
    case ReportType::ModalDay: return std::make_shared<ModalDay_ReportModel>();
    case ReportType::LogBook: return std::make_shared<LogBook_ReportModel>();
    case ReportType::DailyStatistics: return std::make_shared<DailyStatisticsReportModel>();
    case ReportType::MealEventAverages: return std::make_shared<MealEventAverages_ReportModel>();
    case ReportType::MeterSettings: return std::make_shared<MeterSettingsReportModel>();
    // A type without a model: ReportView makes no entry for it and passes over such reports when
    // loading.
    default: return nullptr;
  }
}

}  // namespace ReportPageModels
