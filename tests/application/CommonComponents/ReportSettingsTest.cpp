/*
 * Puts the report settings through their rules: which report numbers keep a flag, how a set of
 * reports is searched and counted, and what a reset changes or leaves alone. The settings object
 * hands out pointers to its parts (name, auto save, glucose targets, time frame, report set), and
 * the tests change them through those pointers. Most tests first write values that differ from the
 * expected ones, so that a field left as it was can be told from one that was set.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AppConfiguration.h"
#include "CReportSettingVO.h"
#include "stDeviceObject.h"

namespace {

// 6109 is set and still reads 0: a number that is no report type is dropped without an error. The
// two families of flags are separate, so 6116, set only as a small flag, reads 0 through the other
// getter.
TEST(CReportSettingVO, ConfiguredFlagsAcceptOnlyReportTypes) {
  CReportSettingVO settings;
  settings.setReportConfigured(6113, 1);
  settings.setReportConfigured(6109, 1);
  settings.setReportConfiguredSmall(6115, 1);
  settings.setReportConfiguredSmall(6116, 1);
  EXPECT_EQ(settings.getReportConfigured(6113), 1);
  EXPECT_EQ(settings.getReportConfigured(6110), 0);
  EXPECT_EQ(settings.getReportConfigured(6116), 0);
  EXPECT_EQ(settings.getReportConfigured(6109), 0);
  EXPECT_EQ(settings.getReportConfiguredSmall(6115), 1);
  EXPECT_EQ(settings.getReportConfiguredSmall(6110), 0);
}

std::shared_ptr<CReportVO> report(ReportType type) {
  auto made = std::make_shared<CReportVO>();
  made->setReportType(static_cast<unsigned>(type));
  return made;
}

// The second argument of getReportSet says what the first one is: true for a report type, false
// for a slot index. Slot 1 stays empty at first, so the search by type and the count stop there,
// while slot 2 can still be read by its index.
TEST(CReportSetVO, TheFirstEmptySlotEndsTheSet) {
  CReportSetVO set;
  set.setReportSet(report(ReportType::Snapshot), 0);
  set.setReportSet(report(ReportType::DailyStatistics), 2);
  EXPECT_EQ(set.getReportSet(6113, true), nullptr);
  EXPECT_EQ(set.getReportSet(6110, true)->getReportType(), 6110u);
  EXPECT_EQ(set.getReportSet(2, false)->getReportType(), 6113u);
  EXPECT_EQ(set.getReportSet(6, false), nullptr);
  EXPECT_EQ(set.count(), 1);
  // Filling slot 1 closes the gap: slots 0 to 2 now follow each other and the search for 6113 gets
  // as far as slot 2.
  set.setReportSet(report(ReportType::LogBook), 1);
  EXPECT_EQ(set.getReportSet(6113, true)->getReportType(), 6113u);
  // The default drops the three reports and leaves a single 6110 in slot 0, with no time frame of
  // its own.
  set.setReportDefault();
  EXPECT_EQ(set.count(), 1);
  EXPECT_EQ(set.getReportSet(0)->getReportType(), 6110u);
  EXPECT_EQ(set.getReportSet(0)->getTimeFrame(), nullptr);
}

TEST(CReportSettingVO, ResetGivesTheFirstUseDefaults) {
  CReportSettingVO settings;
  settings.getName()->setFirstName("Anna");
  settings.getAutoSave()->setEnabled(1);
  settings.getGlucoseTargets()->setDefaultRangeType(1);
  settings.getGlucoseTargets()->setTargetRangeType(1);
  settings.setColorPrint(1);
  settings.setFirstTime(0);
  settings.setReportConfigured(6111, 1);
  auto device = std::make_unique<stDeviceObject>();
  // 80 and 160 differ from the configured 70 and 140, so a meter range mixed up with the custom
  // range would show.
  device->nTargetRangeLow_$wktrend = 80;
  device->nTargetRangeHigh_$wktrend = 160;

  // The day is handed in, so the result does not depend on the clock. The time frame ends 14 days
  // later: 25 December plus 14 days is 8 January, across the year end.
  settings.Reset(AppConfiguration::sharedConfigFile(), *device, CMRXDate(12, 25, 2013));

  EXPECT_EQ(settings.getName()->getFirstName(), "");
  EXPECT_EQ(settings.getAutoSave()->isEnabled(), 0);
  const CGlucoseTargetsVO& targets = *settings.getGlucoseTargets();
  EXPECT_EQ(targets.getCustomRangeMin(), 70);
  EXPECT_EQ(targets.getCustomRangeMax(), 140);
  EXPECT_EQ(targets.getMeterRangeMin(), 80);
  EXPECT_EQ(targets.getMeterRangeMax(), 160);
  EXPECT_EQ(targets.getHypoThreshold(), 60);
  EXPECT_EQ(targets.getTargetRangeType(), 0);
  EXPECT_EQ(targets.getDefaultRangeType(), 1);  // not touched
  EXPECT_EQ(settings.getTimeFrame()->getType(), 1u);
  EXPECT_EQ(settings.getTimeFrame()->getStartDate().Compare(CMRXDate(12, 25, 2013)), 0);
  EXPECT_EQ(settings.getTimeFrame()->getEndDate().Compare(CMRXDate(1, 8, 2014)), 0);
  EXPECT_EQ(settings.getReportSet()->count(), 1);
  EXPECT_EQ(settings.isColorPrint(), 0);
  EXPECT_EQ(settings.isFirstTime(), 0);                 // not touched
  EXPECT_EQ(settings.getReportConfigured(6111), 1);     // not touched
  // The default snapshot counts as chosen, so the first preferences file keeps it.
  EXPECT_EQ(settings.getReportConfigured(6110), 1);
  EXPECT_EQ(settings.getReportConfiguredSmall(6110), 1);
}

TEST(CReportSettingVO, MissingSettingsReadAsZero) {
  CReportSettingVO settings;
  auto device = std::make_unique<stDeviceObject>();
  // With no configuration file a number reads as 0, and the reset still runs to its end.
  settings.Reset(AppConfiguration("/nonexistent/App_Config.xml"), *device, CMRXDate(2, 14, 2013));
  EXPECT_EQ(settings.getGlucoseTargets()->getCustomRangeMin(), 0);
  EXPECT_EQ(settings.getGlucoseTargets()->getHypoThreshold(), 0);
}

// Unlike Reset, this takes no configuration and leaves the report set empty (count 0, not 1). The
// parts become new objects, which is why the old name is kept here for comparing pointers.
TEST(CReportSettingVO, DefaultSettingReplacesThePartsOnly) {
  CReportSettingVO settings;
  const auto oldName = settings.getName();
  oldName->setFirstName("Anna");
  settings.getGlucoseTargets()->setCustomRange(80, 150);
  settings.setQuickPrint(1);
  settings.setFirstTime(0);
  settings.setReportConfigured(6110, 1);
  CReportSettingVO::setToDefaultSetting(settings);
  EXPECT_NE(settings.getName(), oldName);
  EXPECT_EQ(oldName->getFirstName(), "Anna");  // a holder of the old part keeps it alive
  EXPECT_EQ(settings.getName()->getFirstName(), "");
  EXPECT_EQ(settings.getGlucoseTargets()->getCustomRangeMin(), 70.0);
  EXPECT_EQ(settings.getGlucoseTargets()->getCustomRangeMax(), 140.0);
  EXPECT_EQ(settings.getGlucoseTargets()->getHypoThreshold(), 60.0);
  EXPECT_EQ(settings.getTimeFrame()->getType(), 1u);
  EXPECT_EQ(settings.getReportSet()->count(), 0);
  EXPECT_EQ(settings.isQuickPrint(), 0);
  EXPECT_EQ(settings.isFirstTime(), 0);
  EXPECT_EQ(settings.getReportConfigured(6110), 1);
}

TEST(CAutoSaveVO, ClearAutoForgetsOnlyItsOwnEditor) {
  struct Editor : AutoSaveEditor {
    void updateAutoSave() override {}
  };
  CAutoSaveVO autoSave;
  Editor editor, other;
  autoSave.setAuto(&editor);
  // Clearing on behalf of an editor that is not the registered one has no effect, so an editor
  // that leaves late cannot remove its successor.
  autoSave.clearAuto(&other);
  EXPECT_EQ(autoSave.getAuto(), &editor);
  autoSave.clearAuto(&editor);
  EXPECT_EQ(autoSave.getAuto(), nullptr);
}

}  // namespace
