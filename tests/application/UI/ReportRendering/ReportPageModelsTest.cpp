#include <gtest/gtest.h>

#include "ReportPageModels.h"

// The viewer asks this factory for every report of a set: a report type without a model would show as an empty
// report in the viewer and in its PDF.
TEST(ReportPageModelsTest, EveryReportTypeHasAPageModelOfThatType) {
  for (unsigned id = kFirstReportType; id < kFirstReportType + kReportTypeCount; ++id) {
    const auto type = static_cast<ReportType>(id);
    const auto model = ReportPageModels::make(type);
    ASSERT_NE(model, nullptr) << "report type " << id;
    EXPECT_EQ(model->reportType(), type) << "report type " << id;
  }
}
