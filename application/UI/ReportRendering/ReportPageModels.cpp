#include "ReportPageModels.h"

#include "Snapshot_ReportModel.h"

namespace ReportPageModels {

std::shared_ptr<ReportPageModel> make(ReportType type) {
  switch (type) {
    case ReportType::Snapshot: return std::make_shared<Snapshot_ReportModel>();
    default: return nullptr;
  }
}

}  // namespace ReportPageModels
