#pragma once
// A test's meter rig for report pages in the table's language: a device server and a simulated
// meter with the default scenario, read as a user would before viewing reports of the fortnight
// to 13 December 2026 with targets of 70-180 mg/dL and a hypo threshold of 70.
#include <gtest/gtest.h>

#include "CReportSettingVO.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterRigStop.h"
#include "ReportPageTestSupport.h"
#include "ScenarioMeterReading.h"

class ReportedFortnight : public ::testing::Test {
 protected:
  void TearDown() override { vantrel_test::stopMeterRig(sim_, server_); }
  // True once the meter has been read and the report settings are set.
  bool readTheMeter() {
    vantrel_test::setReportToday(2026, 12, 13);
    if (!vantrel_test::readScenarioMeter(server_, sim_, vantrel_test::defaultDosaltoScenario())) return false;
    CReportSettingVO& settings = CReportSettingVO::Instance();
    settings.getGlucoseTargets()->setCustomRange(70, 180);
    settings.getGlucoseTargets()->setHypoThreshold(70);
    settings.getGlucoseTargets()->setTargetRangeType(0);
    GlobalVariableClass::sharedGlobalVariableClass().setIsViewClicked(true);
    return true;
  }
  vantrel_test::DevhubdServer server_;
  vantrel_test::DosaltoSimMeter sim_;
};
