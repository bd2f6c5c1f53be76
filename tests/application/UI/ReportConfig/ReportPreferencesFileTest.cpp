// The report preferences file: its bytes, reading it back, and what a broken or hostile file
// can and cannot do to the settings.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CReportPreferencesRestoreParser.h"
#include "CRestoreReportPreferences.h"
#include "CRptPreferencesFormatter.h"
#include "CSaveReportPreferences.h"
#include "DamagedFileCases.h"
#include "ReportConfigTestSupport.h"

namespace reportconfigtest {
namespace {

class ReportPreferencesFileTest : public ReportConfigTest {
 protected:
  // The patient Ingrid Berg, the last two weeks, a snapshot and a daily statistics of
  // 1-14 March 2013, custom targets 70-180 with hypo 60, auto-save off, colour printing.
  void fillExample(CReportSettingVO& settings) {
    CNameVO& name = *settings.getName();
    name.setFirstName("Ingrid");
    name.setLastName("Berg");
    name.setPatientID("P-17");
    settings.getTimeFrame()->setType(1);
    setReports(settings, {makeReport(ReportType::Snapshot), makeDaily(CMRXDate(3, 1, 2013), CMRXDate(3, 14, 2013))});
    settings.getGlucoseTargets()->setTargetRangeType(0);
    settings.getGlucoseTargets()->setCustomRange(70, 180);
    settings.getGlucoseTargets()->setHypoThreshold(60);
    settings.getAutoSave()->setPath("/home/ingrid/Reports");
    settings.getAutoSave()->setStrFileNameFormat("Name_Date");
    settings.setColorPrint(1);
  }
  int save(CReportSettingVO& settings) { return CSaveReportPreferences().SaveReportPreferences(settings, prefsPath()); }
  // A fresh settings object read from the file.
  std::unique_ptr<CReportSettingVO> readBack() {
    auto read = std::make_unique<CReportSettingVO>();
    CRestoreReportPreferences().RestoreReportPreferences(*read, prefsPath(), *read);
    return read;
  }
  std::vector<unsigned> typesOf(const CReportSettingVO& settings) {
    std::vector<unsigned> types;
    for (int slot = 0; slot < CReportSetVO::kSlots && settings.getReportSet()->getReportSet(slot); ++slot)
      types.push_back(settings.getReportSet()->getReportSet(slot)->getReportType());
    return types;
  }
};

TEST_F(ReportPreferencesFileTest, WritesTheSixRecordsByteForByte) {
  fillExample(*settings_);
  ASSERT_EQ(save(*settings_), 1);
  EXPECT_EQ(readPrefs(),
            "Ingrid\t\tBerg\tP-17\t0\t\r\n"
            "1\t\r\n"
            "6110\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t3\t1\t2013\t3\t14\t2013\t\r\n"
            "0\t70\t180\t60\t\r\n"
            "0\t0\t/home/ingrid/Reports\tName_Date\t\r\n"
            "1\t0\t\r\n");
  // The file holds the patient's name: the user's alone. Its folder was made for it.
  struct stat st {};
  ASSERT_EQ(stat(prefsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReportPreferencesFileTest, ReadingBackGivesTheSettingsAndTheSameBytes) {
  fillExample(*settings_);
  ASSERT_EQ(save(*settings_), 1);
  const std::string written = readPrefs();

  // A new run: nothing is configured until the file is read.
  auto read = readBack();
  EXPECT_EQ(read->getName()->getFirstName(), "Ingrid");
  EXPECT_EQ(read->getName()->getMiddleName(), "");
  EXPECT_EQ(read->getName()->getPatientID(), "P-17");
  EXPECT_EQ(read->getTimeFrame()->getType(), 1u);
  EXPECT_EQ(typesOf(*read), (std::vector<unsigned>{6110, 6113}));
  const auto daily = read->getReportSet()->getReportSet(1);
  ASSERT_TRUE(daily->getTimeFrame());
  EXPECT_EQ(daily->getTimeFrame()->getStartDate().Compare(CMRXDate(3, 1, 2013)), 0);
  EXPECT_EQ(daily->getTimeFrame()->getEndDate().Compare(CMRXDate(3, 14, 2013)), 0);
  EXPECT_EQ(read->getReportSet()->getReportSet(0)->getTimeFrame(), nullptr);  // only the daily has its own
  EXPECT_EQ(read->getGlucoseTargets()->getCustomRangeMax(), 180);
  EXPECT_EQ(read->getAutoSave()->getPath(), "/home/ingrid/Reports");
  EXPECT_EQ(read->isColorPrint(), 1);
  EXPECT_EQ(read->isQuickPrint(), 0);
  // Reports read from the file count as chosen: writing again before any report screen was
  // built keeps them.
  EXPECT_EQ(read->getReportConfigured(6113), 1);
  EXPECT_EQ(read->getReportConfiguredSmall(6110), 1);
  ASSERT_EQ(save(*read), 1);
  EXPECT_EQ(readPrefs(), written);
}

TEST_F(ReportPreferencesFileTest, SixReportsWithTheirTargetsAndNoSeparatorAfterTheLast) {
  auto meal = makeReport(ReportType::MealEventAverages);
  meal->setBeforeMealTargets(70.6, 130);
  meal->setAfterMealGlucoseTargets(100, 179.4);
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeReport(ReportType::ModalDay),
                          makeReport(ReportType::LogBook), makeDaily(CMRXDate(12, 28, 2012), CMRXDate(1, 3, 2013)),
                          meal, makeReport(ReportType::MeterSettings)});
  ASSERT_EQ(save(*settings_), 1);
  EXPECT_EQ(prefsRecords()[2],
            "6110\t0\t0\t0\t0\t~\t6111\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t~\t"
            "6113\t0\t0\t0\t0\t12\t28\t2012\t1\t3\t2013\t~\t6114\t71\t130\t100\t179\t~\t6115\t0\t0\t0\t0\t");
  auto read = readBack();
  EXPECT_EQ(typesOf(*read), (std::vector<unsigned>{6110, 6111, 6112, 6113, 6114, 6115}));
  const auto readMeal = read->getReportSet()->getReportSet(4);
  EXPECT_EQ(readMeal->beforeMealMin, 71);
  EXPECT_EQ(readMeal->afterMealMax, 179);
  EXPECT_EQ(readMeal->getTimeFrame(), nullptr);
}

TEST_F(ReportPreferencesFileTest, ReportsNotChosenLeaveNoFieldsAndNoStraySeparator) {
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeReport(ReportType::ModalDay),
                          makeReport(ReportType::LogBook), makeReport(ReportType::MeterSettings)});
  settings_->setReportConfigured(6110, 0);
  settings_->setReportConfigured(6112, 0);
  const CRptPreferencesFormatter formatter;
  EXPECT_EQ(formatter.GetSelectReportDetails(*settings_), "6111\t0\t0\t0\t0\t~\t6115\t0\t0\t0\t0\t");
  settings_->setReportConfigured(6111, 0);
  settings_->setReportConfigured(6115, 0);
  EXPECT_EQ(formatter.GetSelectReportDetails(*settings_), "");
  // An empty set reads back as the set in memory, untouched.
  ASSERT_EQ(save(*settings_), 1);
  EXPECT_EQ(prefsRecords()[2], "");
  setReports(*settings_, {makeReport(ReportType::LogBook)});
  CRestoreReportPreferences().RestoreReportPreferences(*settings_, prefsPath(), *settings_);
  EXPECT_EQ(typesOf(*settings_), (std::vector<unsigned>{6112}));
}

TEST_F(ReportPreferencesFileTest, ReportSetRecordsOfEarlierFilesReadAsTheirReports) {
  struct Case {
    const char* record;
    std::vector<unsigned> types;
  } cases[] = {
      // A writer that put a "~" for each report it left out.
      {"~\t6111\t0\t0\t0\t0\t", {6111}},
      {"6110\t0\t0\t0\t0\t~\t~\t6112\t0\t0\t0\t0\t", {6110, 6112}},
      {"6110\t0\t0\t0\t0\t~\t", {6110}},
      // Unknown report ids are left out; a short report is still a report.
      {"6109\t0\t0\t0\t0\t~\t6115\t", {6115}},
      {"6113\t0\t0\t0\t0\t3\t1\t2013\t", {6113}},
      // At most six reports.
      {"6110\t~\t6111\t~\t6112\t~\t6113\t~\t6114\t~\t6115\t~\t6110\t~\t6111\t", {6110, 6111, 6112, 6113, 6114, 6115}},
  };
  for (const Case& c : cases) {
    writePrefs(std::string("\r\n\r\n") + c.record + "\r\n\r\n\r\n\r\n");
    auto read = readBack();
    EXPECT_EQ(typesOf(*read), c.types) << c.record;
    for (unsigned type : c.types) EXPECT_EQ(read->getReportConfigured(type), 1) << c.record;
  }
  // A daily statistics without its end date has no range of its own.
  writePrefs("\r\n\r\n6113\t0\t0\t0\t0\t3\t1\t2013\t3\t14\t\r\n\r\n\r\n\r\n");
  EXPECT_EQ(readBack()->getReportSet()->getReportSet(0)->getTimeFrame(), nullptr);
}

TEST_F(ReportPreferencesFileTest, AnEditForThisRunOnlyKeepsTheStoredRange) {
  fillExample(*settings_);
  settings_->getGlucoseTargets()->setCustomRange(80, 160);
  ASSERT_EQ(save(*settings_), 1);
  auto read = readBack();
  // The create-reports screen edits the range for this run only.
  read->getGlucoseTargets()->setCustomRange(90, 150);
  read->getGlucoseTargets()->setDefaultRangeType(1);
  ASSERT_EQ(save(*read), 1);
  EXPECT_EQ(prefsRecords()[3], "0\t80\t160\t60\t");
  EXPECT_EQ(read->getGlucoseTargets()->getDefaultRangeType(), 0);
  EXPECT_EQ(read->getGlucoseTargets()->getCustomRangeMin(), 90);  // this run still uses it
  // A change made on a preference screen is stored.
  ASSERT_EQ(save(*read), 1);
  EXPECT_EQ(prefsRecords()[3], "0\t90\t150\t60\t");
  // With nothing stored yet, the flag stores the standard 70-140.
  CReportSettingVO fresh;
  fresh.getGlucoseTargets()->setCustomRange(100, 120);
  fresh.getGlucoseTargets()->setDefaultRangeType(1);
  EXPECT_EQ(CRptPreferencesFormatter().GetGlucoseTargetDetails(fresh), "0\t70\t140\t60\t");
}

TEST_F(ReportPreferencesFileTest, TabsAndLineBreaksInTextsBecomeBlanks) {
  fillExample(*settings_);
  settings_->getName()->setFirstName("In\tgrid");
  settings_->getName()->setLastName("Be\r\nrg");
  settings_->getName()->setPatientID("P\n17");
  settings_->getAutoSave()->setPath("/home/a\tb");
  settings_->getAutoSave()->setStrFileNameFormat("x\ry");
  ASSERT_EQ(save(*settings_), 1);
  const std::vector<std::string> records = prefsRecords();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0], "In grid\t\tBe  rg\tP 17\t0\t");
  EXPECT_EQ(records[2], kSnapshotAndDailyRecord);
  auto read = readBack();
  EXPECT_EQ(read->getName()->getLastName(), "Be  rg");
  EXPECT_EQ(read->getAutoSave()->getPath(), "/home/a b");
  EXPECT_EQ(read->getAutoSave()->getStrFileNameFormat(), "x y");
  EXPECT_EQ(read->isColorPrint(), 1);
}

TEST_F(ReportPreferencesFileTest, ABrokenFileChangesOnlyWhatItHolds) {
  fillExample(*settings_);
  const CReportPreferencesRestoreParser parser;
  struct Case {
    const char* text;
    const char* what;
    std::function<void(const CReportSettingVO&)> check;
  } cases[] = {
      {"Anna\tX", "no CR LF: nothing read",
       [](const CReportSettingVO& s) { EXPECT_EQ(s.getName()->getFirstName(), "Ingrid"); }},
      {"Anna\tLee\r\n4\t3\t5\t2013\t3\t18\t2013\t\r\n", "fields after the last tab, a custom time frame with dates",
       [](const CReportSettingVO& s) {
         EXPECT_EQ(s.getName()->getFirstName(), "Anna");
         EXPECT_EQ(s.getName()->getMiddleName(), "");  // "Lee" follows no tab
         EXPECT_EQ(s.getTimeFrame()->getType(), 4u);
         EXPECT_EQ(s.getTimeFrame()->getStartDate().Compare(CMRXDate(3, 5, 2013)), 0);
         EXPECT_EQ(s.getTimeFrame()->getEndDate().Compare(CMRXDate(3, 18, 2013)), 0);
       }},
      {"\r\n9\t\r\n\r\n1\tabc\t\r\n1\t7\t\r\n2\t1\t\r\n", "out-of-range values",
       [](const CReportSettingVO& s) {
         EXPECT_EQ(s.getTimeFrame()->getType(), 1u);                  // 9 is no time frame
         EXPECT_EQ(s.getGlucoseTargets()->getTargetRangeType(), 1);
         EXPECT_EQ(s.getGlucoseTargets()->getCustomRangeMax(), 180);  // only one of the two
         EXPECT_EQ(s.getAutoSave()->isEnabled(), 1);
         EXPECT_EQ(s.getAutoSave()->getFileNameFormat(), 0u);        // 7 is no format
         EXPECT_EQ(s.getAutoSave()->getPath(), "/home/ingrid/Reports");
         EXPECT_EQ(s.isColorPrint(), 0);                              // only "1" is on
         EXPECT_EQ(s.isQuickPrint(), 1);
         EXPECT_EQ(s.getReportSet()->count(), 2);                     // an empty record leaves the set
       }},
      {"\r\n\r\n\r\nx\t99999999999\t-5\tz\t\r\n\r\n\r\nAnna\t\r\n", "unreadable numbers; a seventh record",
       [](const CReportSettingVO& s) {
         EXPECT_EQ(s.getGlucoseTargets()->getTargetRangeType(), 0);
         EXPECT_EQ(s.getGlucoseTargets()->getCustomRangeMin(), 2147483647);
         EXPECT_EQ(s.getGlucoseTargets()->getCustomRangeMax(), -5);
         EXPECT_EQ(s.getGlucoseTargets()->getHypoThreshold(), 0);
         EXPECT_EQ(s.getName()->getFirstName(), "Ingrid");
       }},
  };
  for (const Case& c : cases) {
    CReportSettingVO settings;
    fillExample(settings);
    parser.ParseReportPreferenceSettingsString(c.text, settings);
    SCOPED_TRACE(c.what);
    c.check(settings);
  }
  EXPECT_EQ(CReportPreferencesRestoreParser::leadingInt("  -12abc"), -12);
  EXPECT_EQ(CReportPreferencesRestoreParser::leadingInt("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(CReportPreferencesRestoreParser::leadingInt("+7"), 7);
  EXPECT_EQ(CReportPreferencesRestoreParser::leadingInt(""), 0);
}

TEST_F(ReportPreferencesFileTest, LongTextsAreWrittenAndReadWhole) {
  fillExample(*settings_);
  const std::string path = "/srv/" + std::string(5000, 'p');
  const std::string format = std::string(3000, 'f') + "\xC3\xA9";
  settings_->getAutoSave()->setPath(path);
  settings_->getAutoSave()->setStrFileNameFormat(format);
  ASSERT_EQ(save(*settings_), 1);
  auto read = readBack();
  EXPECT_EQ(read->getAutoSave()->getPath(), path);
  EXPECT_EQ(read->getAutoSave()->getStrFileNameFormat(), format);
}

TEST_F(ReportPreferencesFileTest, WhatIsNoPreferencesFileIsNotRead) {
  fillExample(*settings_);
  const CRestoreReportPreferences restore;
  const auto unchanged = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(settings_->getName()->getFirstName(), "Ingrid");
    EXPECT_EQ(settings_->getReportSet()->count(), 2);
  };
  restore.RestoreReportPreferences(*settings_, "", *settings_);
  unchanged("empty path");
  restore.RestoreReportPreferences(*settings_, prefsPath(), *settings_);
  unchanged("no file");
  writePrefs("Anna\xff\t\t\t\t0\t\r\n\r\n\r\n\r\n\r\n\r\n");
  restore.RestoreReportPreferences(*settings_, prefsPath(), *settings_);
  unchanged("not UTF-8");
  writePrefs("Anna\t\t\t\t0\t\r\n" + std::string(1 << 20, '\t'));
  restore.RestoreReportPreferences(*settings_, prefsPath(), *settings_);
  unchanged("over a megabyte");
  std::filesystem::remove(prefsPath());
  std::filesystem::create_directory(prefsPath());
  restore.RestoreReportPreferences(*settings_, prefsPath(), *settings_);
  unchanged("a folder");
  // Nor can it be written where a folder stands (the one read was set aside: another is made);
  // the failure is answered, not hidden.
  std::filesystem::create_directory(prefsPath());
  EXPECT_EQ(save(*settings_), 0);
  std::ofstream(root_ / "/blocker") << "a file, not a folder";
  EXPECT_EQ(CSaveReportPreferences().WriteToFile("x", root_ / "/blocker/Reportsettting.mrx"), 0);
}

// A file damaged in each way is no settings: every reader (the start, the meter read, the
// reports' screens) gets nothing from it, the person is told once, and it is set aside so that
// the next read finds none and the defaults serve.
TEST_F(ReportPreferencesFileTest, ADamagedFileIsToldOnceAndSetAsideAndChangesNothing) {
  fillExample(*settings_);
  ASSERT_EQ(save(*settings_), 1);
  const std::string good = readPrefs();
  std::vector<DamagedFile::Notice> notices;
  DamagedFile::setListener([&](const DamagedFile::Notice& notice) { notices.push_back(notice); });
  for (const auto& c : vantrel_test::damagedFileCases()) {
    SCOPED_TRACE(c.name);
    notices.clear();
    std::filesystem::remove_all(std::filesystem::path(prefsPath()).parent_path());
    std::filesystem::create_directories(std::filesystem::path(prefsPath()).parent_path());
    if (!c.leave(prefsPath(), good)) continue;  // root reads any file: nothing is unreadable to it
    CReportSettingVO read;
    const auto defaults = typesOf(read);
    std::string text = "left over";
    EXPECT_EQ(CRestoreReportPreferences().ReadFromFile(prefsPath(), text), 0);
    CRestoreReportPreferences().RestoreReportPreferences(read, prefsPath(), read);
    EXPECT_EQ(read.getName()->getFirstName(), "");
    EXPECT_EQ(typesOf(read), defaults);
    ASSERT_EQ(notices.size(), 1u) << "told once";
    EXPECT_EQ(notices[0].name, "your report settings");
    EXPECT_EQ(vantrel_test::setAsideOnce(prefsPath(), c.kind), "");
  }
  DamagedFile::setListener(nullptr);
  // The whole file is read; cut by one byte it is not.
  writePrefs(good);
  std::string text;
  EXPECT_EQ(CRestoreReportPreferences().ReadFromFile(prefsPath(), text), 1);
  EXPECT_EQ(text, good);
  writePrefs(good.substr(0, good.size() - 1));
  EXPECT_EQ(CRestoreReportPreferences().ReadFromFile(prefsPath(), text), 0);
  DamagedFile::takeWaiting();
}

TEST_F(ReportPreferencesFileTest, RestoringIntoItselfKeepsEverything) {
  fillExample(*settings_);
  const auto snapshot = settings_->getReportSet()->getReportSet(0);
  const CRestoreReportPreferences restore;
  EXPECT_EQ(restore.RestoreBackedupFields(*settings_, *settings_), 1);
  EXPECT_EQ(settings_->getName()->getFirstName(), "Ingrid");
  EXPECT_EQ(settings_->getReportSet()->getReportSet(0), snapshot);
  EXPECT_EQ(settings_->getReportSet()->count(), 2);
  EXPECT_EQ(settings_->getAutoSave()->getPath(), "/home/ingrid/Reports");
  EXPECT_EQ(settings_->getGlucoseTargets()->getCustomRangeMax(), 180);

  // Into another object: the listed parts, the reports shared, not the print choices.
  CReportSettingVO other;
  EXPECT_EQ(restore.RestoreBackedupFields(other, *settings_), 1);
  EXPECT_EQ(other.getName()->getLastName(), "Berg");
  EXPECT_NE(other.getName(), settings_->getName());
  EXPECT_EQ(other.getReportSet()->getReportSet(0), snapshot);
  EXPECT_EQ(other.getReportConfigured(6113), 1);
  EXPECT_EQ(other.getTimeFrame()->getType(), 1u);
  EXPECT_EQ(other.getGlucoseTargets()->getHypoThreshold(), 60);
  EXPECT_EQ(other.getAutoSave()->getStrFileNameFormat(), "Name_Date");
  EXPECT_EQ(other.isColorPrint(), 0);
  // The file read into the settings object and copied into another.
  ASSERT_EQ(save(*settings_), 1);
  CReportSettingVO store, target;
  restore.RestoreReportPreferences(target, prefsPath(), store);
  EXPECT_EQ(target.getName()->getFirstName(), "Ingrid");
  EXPECT_EQ(target.getReportSet()->count(), 2);
  EXPECT_EQ(store.isColorPrint(), 1);
}

}  // namespace
}  // namespace reportconfigtest
