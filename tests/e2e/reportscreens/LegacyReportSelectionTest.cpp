// A legacy meter, read through devhubd from the simulated Vantrel meter, is offered four reports
// where reports are created (no meal-event averages, no meter settings), while the report-set
// preference screen offers all six and keeps the stored ones selected.
#include <gtest/gtest.h>

#include <memory>

#include "CRptPreferencesFormatter.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "ReportMeterRig.h"
#include "ReportSelectionView.h"
#include "ReportSetView.h"
#include "VantrelBuildPaths.h"

namespace {

constexpr ReportType kAll[] = {ReportType::Snapshot, ReportType::ModalDay, ReportType::LogBook,
                               ReportType::DailyStatistics, ReportType::MealEventAverages, ReportType::MeterSettings};

// The stored set: all six reports, as a file written with another meter would give them.
void storeAllSix() {
  CReportSettingVO& settings = CReportSettingVO::Instance();
  auto set = std::make_shared<CReportSetVO>();
  int slot = 0;
  for (ReportType type : kAll) {
    auto report = std::make_shared<CReportVO>();
    report->setReportType(static_cast<unsigned>(type));
    if (type == ReportType::MealEventAverages) {
      report->setBeforeMealTargets(70, 130);
      report->setAfterMealGlucoseTargets(100, 180);
    }
    report->setTimeFrame(settings.getTimeFrame());
    settings.setReportConfigured(static_cast<unsigned>(type), 1);
    set->setReportSet(report, slot++);
  }
  settings.setReportSet(set);
}

int offered(const ReportSelectionView& panel) {
  int count = 0;
  for (ReportType type : kAll) count += panel.icon(type) != nullptr;
  return count;
}

TEST(LegacyReportSelection, FourReportsWhereReportsAreCreatedAndSixOnTheReportSet) {
  vantrel_test::ReportMeterRig rig;
  std::string error;
  ASSERT_TRUE(rig.start(error)) << error;
  ASSERT_TRUE(rig.plugVantrel(VANTREL_SOURCE_DIR "/resources/scenarios/vantrel-default.json", error)) << error;
  ASSERT_TRUE(rig.readIntoApplication(error)) << error;
  ASSERT_TRUE(GlobalVariableClass::sharedGlobalVariableClass().isLegacy());

  // The guided set-up's report step (large layout, editing the daily range).
  storeAllSix();
  auto guided = std::make_shared<ReportSelectionView>(kit::Rect{0, 0, 800, 340});
  guided->createReportSelection({0, 0, 800, 340}, {20, 155, 110, 102}, true, true);
  guided->setBCreateReportsView(true);
  EXPECT_EQ(offered(*guided), 4);
  EXPECT_EQ(guided->icon(ReportType::MealEventAverages), nullptr);
  EXPECT_EQ(guided->icon(ReportType::MeterSettings), nullptr);
  EXPECT_TRUE(guided->icon(ReportType::DailyStatistics)->reportSelected());
  guided->setTimeFrameForAllReports();
  const std::string rebuilt = CRptPreferencesFormatter().GetSelectReportDetails(CReportSettingVO::Instance());
  EXPECT_EQ(rebuilt.find("6114"), std::string::npos) << rebuilt;
  EXPECT_EQ(rebuilt.find("6115"), std::string::npos) << rebuilt;

  // The report-set preference screen: all six, the stored meal-event and meter settings selected.
  storeAllSix();
  auto screen = std::make_shared<ReportSetView>(kit::Rect{0, 0, 846, 646});
  ReportSelectionView& panel = screen->objReportSelection();
  EXPECT_EQ(offered(panel), 6);
  for (ReportType type : kAll) EXPECT_TRUE(panel.icon(type)->reportSelected()) << static_cast<unsigned>(type);
}

}  // namespace
