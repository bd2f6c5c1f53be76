#pragma once
// The page model the report view uses for each report type; a type whose page is not built
// yet has none (its reports then add no pages to a set).
#include <memory>

#include "ReportPageModel.h"

namespace ReportPageModels {

std::shared_ptr<ReportPageModel> make(ReportType type);

}  // namespace ReportPageModels
