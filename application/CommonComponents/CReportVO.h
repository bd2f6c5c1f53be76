#pragma once
// One report of the report set: its type, the time frame that gives it its dates (shared with
// whoever made it) and its meal targets in mg/dL.
#include <memory>

#include "CTimeFrameVO.h"

class CReportVO {
 public:
  unsigned getReportType() const { return reportType_; }
  void setReportType(unsigned type) { reportType_ = type; }
  const std::shared_ptr<CTimeFrameVO>& getTimeFrame() const { return timeFrame_; }
  void setTimeFrame(std::shared_ptr<CTimeFrameVO> timeFrame) { timeFrame_ = std::move(timeFrame); }
  void setBeforeMealTargets(double min, double max) {
    beforeMealMin = min;
    beforeMealMax = max;
  }
  void setAfterMealGlucoseTargets(double min, double max) {
    afterMealMin = min;
    afterMealMax = max;
  }

  double beforeMealMin = 0.0;
  double beforeMealMax = 0.0;
  double afterMealMin = 0.0;
  double afterMealMax = 0.0;

 private:
  unsigned reportType_ = 0;
  std::shared_ptr<CTimeFrameVO> timeFrame_;
};
