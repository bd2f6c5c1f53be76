// The targets a report is drawn with: the meter's weekly range or the custom range, in the
// meter's display unit; the meal-event threshold stays in mg/dL.
#include <gtest/gtest.h>

#include <memory>

#include "CReportSettingVO.h"
#include "CReportVO.h"
#include "ReportTargets.h"
#include "stDeviceObject.h"

namespace {

TEST(ReportTargetsTest, RangeAndThresholdInTheMetersUnit) {
  struct Case {
    int units;      // the meter's unit field: 0 mmol/L
    int rangeType;  // 1 the meter's range, 0 the custom range
    PageTargets want;
  } const cases[] = {
      {0, 1, {3.9f, 10.0f, 3.9f, 4.4f, 7.2f, 5.0f, 10.0f, 70}},
      {1, 1, {70, 180, 70, 80, 130, 90, 180, 70}},
      {1, 0, {80, 160, 70, 80, 130, 90, 180, 70}},
      {0, 0, {4.4f, 8.9f, 3.9f, 4.4f, 7.2f, 5.0f, 10.0f, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << c.units << " range " << c.rangeType);
    CReportSettingVO settings;
    settings.getGlucoseTargets()->setCustomRange(80, 160);
    settings.getGlucoseTargets()->setHypoThreshold(70);
    settings.getGlucoseTargets()->setTargetRangeType(c.rangeType);
    auto device = std::make_unique<stDeviceObject>();
    device->nGluUnits_$gunits = c.units;
    device->nTargetRangeLow_$wktrend = 70;
    device->nTargetRangeHigh_$wktrend = 180;
    CReportVO report;
    report.setBeforeMealTargets(80, 130);
    report.setAfterMealGlucoseTargets(90.7, 180.2);  // whole mg/dL are used
    const PageTargets got = ReportTargets::forReport(settings, report, *device);
    EXPECT_FLOAT_EQ(got.low, c.want.low);
    EXPECT_FLOAT_EQ(got.high, c.want.high);
    EXPECT_FLOAT_EQ(got.hypo, c.want.hypo);
    EXPECT_FLOAT_EQ(got.beforeMealLow, c.want.beforeMealLow);
    EXPECT_FLOAT_EQ(got.beforeMealHigh, c.want.beforeMealHigh);
    EXPECT_FLOAT_EQ(got.afterMealLow, c.want.afterMealLow);
    EXPECT_FLOAT_EQ(got.afterMealHigh, c.want.afterMealHigh);
    EXPECT_FLOAT_EQ(got.hypoMgdl, 70);
  }
}

}  // namespace
