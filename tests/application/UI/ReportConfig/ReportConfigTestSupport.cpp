/*
 * Puts the state shared by the report configuration tests into a known start, builds reports and
 * settings for them, and reads the preferences file back as records. The fixture writes to
 * process-wide objects, and its TearDown gives back the wall clock alone, so the other values last
 * until something sets them again. Tests that run the whole application use connectSetUpMeter in
 * place of the fixture, and share preferencesRecords with it.
 */
#include "ReportConfigTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GlobalVariableClass.h"
#include "UpdateReportObject.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace reportconfigtest {

void ReportConfigTest::SetUp() {
  // A failed assertion here returns at once, and the framework then skips the test body, so no
  // test works without its temporary root.
  ASSERT_TRUE(root_.ok());
  setWallClockForTesting(kMarch14Noon);
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  state.setDateFormatIndex("M/d/yy");
  state.setBGuidedReportCompleted(true);
  state.setBFromCreateReports(false);
  // The list holds pointers to member functions, called through .* below. They must all have the
  // same signature, or the list's type cannot be deduced.
  for (auto setter : {&GlobalVariableClass::setM_nBeforeMealMinTargetInMgdl, &GlobalVariableClass::setM_nBeforeMealMaxTargetInMgdl,
                      &GlobalVariableClass::setM_nAfterMealMinTargetInMgdl, &GlobalVariableClass::setM_nAfterMealMaxTargetInMgdl,
                      &GlobalVariableClass::setM_nBeforeMealMinTargetFromMgdl,
                      &GlobalVariableClass::setM_nBeforeMealMaxTargetFromMgdl,
                      &GlobalVariableClass::setM_nAfterMealMinTargetFromMgdl,
                      &GlobalVariableClass::setM_nAfterMealMaxTargetFromMgdl}) {
    (state.*setter)(0.0f);
  }
  useMmol(false);
}

void ReportConfigTest::TearDown() { setWallClockForTesting(std::nullopt); }

// Binary mode keeps each CR LF as it is in the file. A missing file reads as empty text.
std::string ReportConfigTest::readPrefs() const {
  std::ifstream in(prefsPath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders come first because opening a stream does not create them. Text already in the file
// is replaced.
void ReportConfigTest::writePrefs(const std::string& text) const {
  std::filesystem::create_directories(std::filesystem::path(prefsPath()).parent_path());
  std::ofstream(prefsPath(), std::ios::binary) << text;
}

std::vector<std::string> ReportConfigTest::prefsRecords() const { return preferencesRecords(prefsPath()); }

std::vector<std::string> preferencesRecords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> records;
  std::string text = all.str();
  // Cuts one record at a time off the front: "a\r\nb\r\n" gives "a" and "b", and two CR LF in a
  // row give an empty record. What is left without an ending fails the test below, but the records
  // found are still returned.
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n")) {
    records.push_back(text.substr(0, end));
    text.erase(0, end + 2);
  }
  EXPECT_EQ(text, "") << "text after the last CR LF";
  return records;
}

void ReportConfigTest::useMmol(bool mmol) { stDeviceObject::sharedDevObj().nGluUnits_$gunits = mmol ? 0 : 1; }

std::shared_ptr<CReportVO> makeReport(ReportType type) {
  auto report = std::make_shared<CReportVO>();
  report->setReportType(static_cast<unsigned>(type));
  return report;
}

std::shared_ptr<CReportVO> makeDaily(const CMRXDate& start, const CMRXDate& end) {
  auto report = makeReport(ReportType::DailyStatistics);
  auto frame = std::make_shared<CTimeFrameVO>();
  frame->setStartDate(start);
  frame->setEndDate(end);
  report->setTimeFrame(frame);
  return report;
}

// Slots are filled from 0 in the order given and the old set is replaced as a whole. Marks of
// types not in the list stay as they were. The pointers must not be null.
void setReports(CReportSettingVO& settings, const std::vector<std::shared_ptr<CReportVO>>& reports) {
  auto set = std::make_shared<CReportSetVO>();
  int slot = 0;
  for (const auto& report : reports) {
    settings.setReportConfigured(report->getReportType(), 1);
    set->setReportSet(report, slot++);
  }
  settings.setReportSet(set);
}

void connectSetUpMeter(const char* firstName, const char* lastName) {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nGluUnits_$gunits = 1;
  u.nFrstStrtUpSeq_$frststrt = 1;
  u.m_nIsDeviceConnected = 1;
  std::snprintf(u.sz_FirstName_$ptname, sizeof u.sz_FirstName_$ptname, "%s", firstName);
  std::snprintf(u.sz_SecondName_$ptname, sizeof u.sz_SecondName_$ptname, "%s", lastName);
  // A wrong entry in an editor turns this shared flag off, so it is turned on again for the next
  // test.
  GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);
  // Reset comes before the refresh, so that today's dates are put into the fresh settings.
  CReportSettingVO::Instance().Reset();
  UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
}

std::string calendarPlacementFaults(const kit::Rect& calendar, const kit::Rect& window, const kit::Rect& ownField,
                                    const kit::Rect& otherField, const std::vector<kit::Rect>& captions) {
  const auto describe = [](const kit::Rect& r) {
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
  };
  std::string faults;
  // The intersection equals the calendar only when all of it lies inside: a calendar from 90 to
  // 110 in a window ending at 100 keeps 10 of its 20 points and is reported.
  if (calendar.intersection(window) != calendar) faults += "outside the window " + describe(window) + "; ";
  if (!calendar.intersection(ownField).isEmpty()) faults += "over its field " + describe(ownField) + "; ";
  if (!calendar.intersection(otherField).isEmpty()) faults += "over the other field " + describe(otherField) + "; ";
  for (const kit::Rect& caption : captions)
    if (!calendar.intersection(caption).isEmpty()) faults += "over the caption " + describe(caption) + "; ";
  return faults.empty() ? faults : "calendar " + describe(calendar) + ": " + faults;
}

}  // namespace reportconfigtest
