/*
 * Keeps the reports in fixed slots, read by position or by type. The search by type and count()
 * stop at the first empty slot, so a report behind a gap is reached only by its index.
 */
#include "CReportSetVO.h"

#include "ReportType.h"

std::shared_ptr<CReportVO> CReportSetVO::getReportSet(int index) const {
  if (index < 0 || index >= kSlots) return nullptr;
  return slots_[static_cast<size_t>(index)];
}

std::shared_ptr<CReportVO> CReportSetVO::getReportSet(unsigned key, bool byType) const {
  if (!byType) return key < static_cast<unsigned>(kSlots) ? slots_[key] : nullptr;
  for (const auto& report : slots_) {
    if (!report) break;
    if (report->getReportType() == key) return report;
  }
  return nullptr;
}

void CReportSetVO::setReportSet(std::shared_ptr<CReportVO> report, int index) {
  // An index outside 0-5 is ignored. Storing null empties the slot and ends the set there.
  if (index >= 0 && index < kSlots) slots_[static_cast<size_t>(index)] = std::move(report);
}

void CReportSetVO::setReportDefault() {
  for (auto& slot : slots_) slot.reset();
  auto snapshot = std::make_shared<CReportVO>();
  snapshot->setReportType(static_cast<unsigned>(ReportType::Snapshot));
  slots_[0] = std::move(snapshot);
}

int CReportSetVO::count() const {
  int used = 0;
  while (used < kSlots && slots_[static_cast<size_t>(used)]) ++used;
  return used;
}
