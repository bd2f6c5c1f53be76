#pragma once
// The page model the report view uses for each report type.
#include <memory>

#include "ReportPageModel.h"

namespace ReportPageModels {

std::shared_ptr<ReportPageModel> make(ReportType type);

}  // namespace ReportPageModels
