#pragma once
// Shared fixture of the report configuration tests: a temporary root for the preferences file,
// a settings object of the test's own, the user's date order month/day/year, a meter in mg/dL,
// and the wall clock at noon UTC on 14 March 2013.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CReportSettingVO.h"
#include "Geometry.h"
#include "TempRoot.h"

namespace reportconfigtest {

// 14 March 2013 12:00 UTC.
constexpr time_t kMarch14Noon = 1363262400;

class ReportConfigTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string prefsPath() const { return root_ / "/Applications/Vantrel Obrixa/Reportsettting.mrx"; }
  std::string readPrefs() const;
  void writePrefs(const std::string& text) const;
  // The file's records, without their CR LF.
  std::vector<std::string> prefsRecords() const;
  // Sets the meter's unit of the UI device data.
  static void useMmol(bool mmol);

  vantrel::testing::TempRoot root_;
  std::unique_ptr<CReportSettingVO> settings_ = std::make_unique<CReportSettingVO>();
};

// The records of the report preferences file at `path`, without their CR LF.
std::vector<std::string> preferencesRecords(const std::string& path);

// The headless application's meter: set up, connected, in mg/dL, its patient named; the report
// settings fresh, their time frame ending today. (A screen test's start, after the harness's launch.)
void connectSetUpMeter(const char* firstName, const char* lastName);

// A report of the given type; the daily statistics gets its own range when dates are given.
std::shared_ptr<CReportVO> makeReport(ReportType type);
std::shared_ptr<CReportVO> makeDaily(const CMRXDate& start, const CMRXDate& end);
// Puts the reports into the settings' set and marks them configured.
void setReports(CReportSettingVO& settings, const std::vector<std::shared_ptr<CReportVO>>& reports);

// What is wrong with where an open calendar lies, all rectangles in one coordinate system: ""
// when it is inside the window and clear of its own date field (with its button), of the other
// one and of the captions given, else the faults found.
std::string calendarPlacementFaults(const kit::Rect& calendar, const kit::Rect& window, const kit::Rect& ownField,
                                    const kit::Rect& otherField, const std::vector<kit::Rect>& captions = {});

// The record that the report set holds for a snapshot and a daily statistics of 1-14 March 2013.
inline const std::string kSnapshotAndDailyRecord =
    "6110\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t3\t1\t2013\t3\t14\t2013\t";

}  // namespace reportconfigtest
