// The report settings store: writing with the meal-event hand-over, reading for the reports
// home, the patient's name from the meter, and the time frame counted back from today.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GlobalVariableClass.h"
#include "ReportConfigTestSupport.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

namespace reportconfigtest {
namespace {

class UpdateReportObjectTest : public ReportConfigTest {
 protected:
  UpdateReportObject store() { return UpdateReportObject(*settings_, state(), prefsPath()); }
  static GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
};

TEST_F(UpdateReportObjectTest, WritingHandsTheMealTargetsOverCutToWholeNumbers) {
  GlobalVariableClass& gv = state();
  gv.setMinBeforeMeal(11);
  gv.setMaxBeforeMeal(22);
  gv.setMinAfterMeal(33);
  gv.setMaxAfterMeal(44);
  setReports(*settings_, {makeReport(ReportType::Snapshot)});
  EXPECT_EQ(store().reportSettingWrite(), 1);
  EXPECT_EQ(gv.mealEventStatus(), 0);
  EXPECT_EQ(gv.minBeforeMeal(), 11);  // left as they were
  EXPECT_EQ(gv.maxAfterMeal(), 44);

  auto meal = makeReport(ReportType::MealEventAverages);
  meal->setBeforeMealTargets(70.9, 130);
  meal->setAfterMealGlucoseTargets(100.5, 179.99);
  setReports(*settings_, {makeReport(ReportType::LogBook), meal});
  EXPECT_EQ(store().reportSettingWrite(), 1);
  EXPECT_EQ(gv.mealEventStatus(), 1);
  EXPECT_EQ(gv.minBeforeMeal(), 70);
  EXPECT_EQ(gv.maxBeforeMeal(), 130);
  EXPECT_EQ(gv.minAfterMeal(), 100);
  EXPECT_EQ(gv.maxAfterMeal(), 179);
  EXPECT_EQ(prefsRecords()[2], "6112\t0\t0\t0\t0\t~\t6114\t71\t130\t100\t180\t");
}

TEST_F(UpdateReportObjectTest, ReadingForTheReportsHome) {
  setReports(*settings_, {makeReport(ReportType::ModalDay)});
  // No file: the guided set-up is due again; the settings stay.
  store().readReportSettingMrx();
  EXPECT_FALSE(state().bGuidedReportCompleted());
  EXPECT_EQ(settings_->getReportSet()->getReportSet(0)->getReportType(), 6111u);

  state().setBGuidedReportCompleted(true);
  writePrefs("Anna\t\tLee\t\t1\t\r\n2\t\r\n6112\t0\t0\t0\t0\t\r\n\r\n\r\n\r\n");
  store().readReportSettingMrx();
  EXPECT_TRUE(state().bGuidedReportCompleted());
  EXPECT_EQ(settings_->getName()->getLastName(), "Lee");
  EXPECT_EQ(settings_->getName()->isHideName(), 1);
  EXPECT_EQ(settings_->getTimeFrame()->getType(), 2u);
  EXPECT_EQ(settings_->getReportSet()->getReportSet(0)->getReportType(), 6112u);
  EXPECT_EQ(settings_->getReportSet()->count(), 1);
}

TEST_F(UpdateReportObjectTest, TheMetersNameReplacesTheNameAndTheHideFlagStays) {
  auto device = std::make_unique<stDeviceObject>();
  std::strcpy(device->sz_FirstName_$ptname, "J\xFCrgen");  // Windows-1252 u-umlaut
  std::strcpy(device->sz_SecondName_$ptname, " Weiss ");  // blanks around it, as another program may leave them
  std::strcpy(device->sz_MiddleName_$ptname, "K");
  std::strcpy(device->sz_PatientID_$ptid, "ID-9");
  settings_->getName()->setFirstName("Old");
  settings_->getName()->setHideName(1);
  store().refreshNameInReportSetting(*device);
  const CNameVO& name = *settings_->getName();
  EXPECT_EQ(name.getFirstName(), "J\xC3\xBCrgen");
  EXPECT_EQ(name.getLastName(), "Weiss");
  EXPECT_EQ(name.getMiddleName(), "K");
  EXPECT_EQ(name.getPatientID(), "ID-9");
  EXPECT_EQ(name.isHideName(), 1);
}

// A name the meter holds with tabs or line ends in it (set by another program, or a meter that
// sends them) is stored as a typed one is: each such character a blank, none at either end. The
// file's patient record keeps its five fields, and reading it back gives the name stored.
TEST_F(UpdateReportObjectTest, AMetersNameWithTabsOrLineEndsIsStoredTrimmedAndKeepsItsRecord) {
  struct Case {
    const char *first, *middle, *last, *id;  // as the meter holds them
    std::vector<std::string> stored;         // first, middle, last, ID
    std::string record;                      // the file's first record, without its CR LF
  } cases[] = {
      {"Jo\r\nAnn", "\tE", "Lindqvist\r\n", "PT-20451\t", {"Jo  Ann", "E", "Lindqvist", "PT-20451"},
       "Jo  Ann\tE\tLindqvist\tPT-20451\t0\t"},
      {"\tJo\tAnn\t", "E\n", "\r\nLindqvist", "\nPT\t20451\r", {"Jo Ann", "E", "Lindqvist", "PT 20451"},
       "Jo Ann\tE\tLindqvist\tPT 20451\t0\t"},
      // Other control characters too; a field of nothing else is empty.
      {"\t\r\n", "\v", "Lind\x01qvist\f", "\x7f", {"", "", "Lind qvist", ""}, "\t\tLind qvist\t\t0\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    auto device = std::make_unique<stDeviceObject>();
    std::strcpy(device->sz_FirstName_$ptname, c.first);
    std::strcpy(device->sz_MiddleName_$ptname, c.middle);
    std::strcpy(device->sz_SecondName_$ptname, c.last);
    std::strcpy(device->sz_PatientID_$ptid, c.id);
    store().refreshNameInReportSetting(*device);
    const auto fields = [&] {
      const CNameVO& name = *settings_->getName();
      return std::vector<std::string>{name.getFirstName(), name.getMiddleName(), name.getLastName(), name.getPatientID()};
    };
    EXPECT_EQ(fields(), c.stored);
    ASSERT_EQ(store().reportSettingWrite(), 1);
    const std::vector<std::string> records = prefsRecords();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0], c.record);
    settings_->setName(std::make_shared<CNameVO>());
    state().setBGuidedReportCompleted(true);
    store().readReportSettingMrx();
    EXPECT_EQ(fields(), c.stored) << "read back from the file";
  }
}

TEST_F(UpdateReportObjectTest, TheTimeFrameIsCountedBackFromToday) {
  const CMRXDate today(3, 14, 2013);
  struct Case {
    unsigned storedType;
    UpdateReportObject::Reports reports;
    unsigned type;
    CMRXDate start;
    bool dailyTakesIt, snapshotTakesIt;
  } cases[] = {
      {4, UpdateReportObject::Reports::All, 1, CMRXDate(3, 1, 2013), true, true},  // a custom range is not kept
      {0, UpdateReportObject::Reports::All, 0, CMRXDate(3, 8, 2013), true, true},
      {3, UpdateReportObject::Reports::All, 3, CMRXDate(2, 15, 2013), true, true},
      {1, UpdateReportObject::Reports::DailyStatisticsOnly, 1, CMRXDate(3, 1, 2013), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedType);
    settings_->getTimeFrame()->setType(c.storedType);
    auto daily = makeDaily(CMRXDate(1, 1, 2013), CMRXDate(1, 5, 2013));
    auto snapshot = makeReport(ReportType::Snapshot);
    setReports(*settings_, {snapshot, daily});
    store().refreshTimeFrameToToday(c.reports, today);
    const auto& frame = settings_->getTimeFrame();
    EXPECT_EQ(frame->getType(), c.type);
    EXPECT_EQ(frame->getStartDate().Compare(c.start), 0);
    EXPECT_EQ(frame->getEndDate().Compare(today), 0);
    EXPECT_EQ(daily->getTimeFrame() == frame, c.dailyTakesIt);
    EXPECT_EQ(snapshot->getTimeFrame() == frame, c.snapshotTakesIt);
  }
}

TEST_F(UpdateReportObjectTest, TheReportSetScreenFromCreateReportsShowsWhatIsStored) {
  writePrefs("Anna\t\tLee\t\t0\t\r\n4\t\r\n6110\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t2\t1\t2013\t2\t5\t2013\t\r\n"
             "0\t80\t170\t65\t\r\n1\t2\t/srv/r\tName\t\r\n0\t1\t\r\n");
  // Choices made on the create-reports screen, for this run only; the name it showed (the
  // meter's) with the hide box ticked there.
  settings_->getName()->setFirstName("Temp");
  settings_->getName()->setPatientID("PT-1");
  settings_->getName()->setHideName(1);
  setReports(*settings_, {makeReport(ReportType::LogBook)});
  state().setBFromCreateReports(true);
  state().setBGuidedReportCompleted(false);
  store().arriveAtReportSetScreen(CMRXDate(3, 14, 2013));
  EXPECT_FALSE(state().bFromCreateReports());
  EXPECT_TRUE(state().bGuidedReportCompleted());
  // The name stays the one the person saw, so that the file written next holds it.
  EXPECT_EQ(settings_->getName()->getFirstName(), "Temp");
  EXPECT_EQ(settings_->getName()->getLastName(), "");
  EXPECT_EQ(settings_->getName()->getPatientID(), "PT-1");
  EXPECT_EQ(settings_->getName()->isHideName(), 1);
  EXPECT_EQ(settings_->getGlucoseTargets()->getCustomRangeMin(), 80);
  EXPECT_EQ(settings_->isQuickPrint(), 1);
  const auto& frame = settings_->getTimeFrame();
  EXPECT_EQ(frame->getType(), 1u);
  EXPECT_EQ(frame->getStartDate().Compare(CMRXDate(3, 1, 2013)), 0);
  ASSERT_EQ(settings_->getReportSet()->count(), 2);
  EXPECT_EQ(settings_->getReportSet()->getReportSet(1)->getTimeFrame(), frame);   // the daily statistics
  EXPECT_EQ(settings_->getReportSet()->getReportSet(0)->getTimeFrame(), nullptr);

  // Without a file nothing is read, and the flag is cleared all the same.
  std::filesystem::remove(prefsPath());
  settings_->getName()->setFirstName("Temp");
  state().setBFromCreateReports(true);
  store().arriveAtReportSetScreen(CMRXDate(3, 14, 2013));
  EXPECT_EQ(settings_->getName()->getFirstName(), "Temp");
  EXPECT_FALSE(state().bFromCreateReports());
}

TEST_F(UpdateReportObjectTest, APreferenceScreenFromCreateReportsReadsTheFileButKeepsTheNameShown) {
  writePrefs("Anna\tB\tSvensson\tID9\t1\t\r\n2\t\r\n6112\t0\t0\t0\t0\t\r\n0\t80\t170\t65\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n");
  settings_->getName()->setFirstName("Maria");
  settings_->getName()->setLastName("Lindqvist");
  settings_->getName()->setHideName(0);
  state().setBFromCreateReports(true);
  store().arriveAtPreferenceScreen(true);
  EXPECT_EQ(settings_->getGlucoseTargets()->getCustomRangeMin(), 80) << "the file is read";
  EXPECT_EQ(settings_->getName()->getFirstName(), "Maria");
  EXPECT_EQ(settings_->getName()->getLastName(), "Lindqvist");
  EXPECT_EQ(settings_->getName()->isHideName(), 0);
  EXPECT_EQ(store().reportSettingWrite(), 1);
  EXPECT_EQ(prefsRecords()[0], "Maria\t\tLindqvist\t\t0\t");
}

}  // namespace
}  // namespace reportconfigtest
