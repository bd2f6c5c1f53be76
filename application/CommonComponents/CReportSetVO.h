#pragma once
// Up to six reports; the used slots are the leading ones and the first empty slot ends the set.
#include <array>
#include <memory>

#include "CReportVO.h"

class CReportSetVO {
 public:
  static constexpr int kSlots = 6;

  // The report in slot `index` (0-5), or none.
  std::shared_ptr<CReportVO> getReportSet(int index) const;
  // byType false: as above; true: the first report of the set whose type is `key`.
  std::shared_ptr<CReportVO> getReportSet(unsigned key, bool byType) const;
  void setReportSet(std::shared_ptr<CReportVO> report, int index);
  // Empties the set, then puts a new snapshot report (no time frame, targets 0) in slot 0.
  void setReportDefault();
  // Number of leading filled slots.
  int count() const;

 private:
  std::array<std::shared_ptr<CReportVO>, kSlots> slots_;
};
