// The report selection panel's model as its three hosts use it: clicks, the two popups with
// Done and Escape, the report set rebuilt from the icons, and the preferences file it writes.
#include "CRestoreReportPreferences.h"
#include "GlobalVariableClass.h"
#include "ReportConfigTestSupport.h"
#include "ReportSelectionModel.h"
#include "UpdateReportObject.h"
#include "WallClock.h"
#include "ZoneScope.h"

namespace reportconfigtest {
namespace {

using Popup = ReportSelectionModel::Popup;
using Field = CalenderPopUpModel::Field;
using Meal = MealEventTargetsModel;

// Drives the panel model against a settings object and a preferences file, with counters in place
// of the host window. A test builds a panel with panel(), clicks icons or edit buttons, confirms
// or dismisses the popup, then checks three places that can differ: the icons through selected(),
// the report set through setTypes(), and the file through prefsRecords(). Report numbers in the
// expectations are ReportType values, such as 6110 for the snapshot and 6113 for the daily
// statistics.
class ReportSelectionModelTest : public ReportConfigTest {
 protected:
  void SetUp() override {
    ReportConfigTest::SetUp();
    // The first-use defaults, and the stored time frame counted back from today (14 March 2013).
    settings_->Reset();
    // Cleared after Reset so that panels start as on a later run; the test for an empty stored set
    // raises the flag again itself.
    settings_->setFirstTime(0);
    // The day is passed in rather than read from the clock, so the two-week frame is 1 to 14 March
    // on whatever day the tests run.
    UpdateReportObject(*settings_, GlobalVariableClass::sharedGlobalVariableClass(), prefsPath())
        .refreshTimeFrameToToday(UpdateReportObject::Reports::All, CMRXDate(3, 14, 2013));
  }
  // A panel as a host builds it, counting what it tells the outside.
  std::unique_ptr<ReportSelectionModel> panel(bool large, bool mode, bool legacy = false,
                                              CReportSettingVO* settings = nullptr) {
    // The model works directly on the settings given here, so a test sees its changes in the same
    // object. Without an argument that is the fixture's settings_.
    auto made = std::make_unique<ReportSelectionModel>(settings ? *settings : *settings_);
    // The model's own write is kept and called from inside the counting hook, so the file is still
    // written and prefsRecords() has something to read. Replacing the hook outright would leave
    // only the count.
    auto write = made->hooks().writePreferences;
    made->hooks().writePreferences = [this, write] {
      ++writes_;
      write();
    };
    made->hooks().viewOnScreenButtonState = [this](int count) { viewOnScreen_ = count; };
    made->hooks().printMenuEnabled = [this](bool on) { print_ = on; };
    made->hooks().disableStatusBarButtons = [this] { ++statusBarOff_; };
    // Called after the hooks are in place, so that whatever the model reports while it builds its
    // icons is caught as well.
    made->createReportSelection(large, mode, legacy);
    return made;
  }
  // Reads the report set slot by slot, so the expectations check its order as well as its
  // contents.
  std::vector<unsigned> setTypes(const CReportSettingVO& settings) const {
    std::vector<unsigned> types;
    for (int slot = 0; slot < settings.getReportSet()->count(); ++slot)
      types.push_back(settings.getReportSet()->getReportSet(slot)->getReportType());
    return types;
  }
  std::vector<unsigned> setTypes() const { return setTypes(*settings_); }
  // Reads the icons and not the report set. An icon the panel does not offer is left out even if
  // it is flagged as selected.
  static std::vector<unsigned> selected(const ReportSelectionModel& model) {
    std::vector<unsigned> types;
    for (const auto& icon : model.icons())
      if (icon.present && icon.selected) types.push_back(static_cast<unsigned>(icon.type));
    return types;
  }
  // Sends begin, change and end for one field before the other, as a person tabbing through would.
  // The texts go in unchecked, so a test can type a date that does not exist.
  static void typeDates(CalenderPopUpModel& popUp, const std::string& start, const std::string& end) {
    popUp.controlTextDidBeginEditing(Field::Start);
    popUp.controlTextDidChange(Field::Start, start);
    popUp.controlTextDidEndEditing(Field::Start);
    popUp.controlTextDidBeginEditing(Field::End);
    popUp.controlTextDidChange(Field::End, end);
    popUp.controlTextDidEndEditing(Field::End);
  }
  // With true as second argument the number is looked up as a report type; with one argument, as
  // in setTypes(), it is a slot.
  std::shared_ptr<CReportVO> reportOf(ReportType type) const {
    return settings_->getReportSet()->getReportSet(static_cast<unsigned>(type), true);
  }

  int writes_ = 0;
  // Starts at -1 because 0 is a real answer, reported when no report is selected.
  int viewOnScreen_ = -1;
  bool print_ = false;
  int statusBarOff_ = 0;
};

TEST_F(ReportSelectionModelTest, TheReportSetScreenAddsReportsAndARestartShowsThemAgain) {
  auto model = panel(true, false);
  model->setBShouldPrintEnabled(false);
  EXPECT_EQ(selected(*model), (std::vector<unsigned>{6110}));
  // Daily statistics on this screen follows the stored time frame: the last two weeks.
  EXPECT_EQ(model->mouseClickedInReport(ReportType::DailyStatistics), Popup::None);
  // On this screen a click on an icon that needs no popup writes the file at once, so the count
  // follows the clicks.
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(prefsRecords()[2] + "\r\n", kSnapshotAndDailyRecord + "\r\n");
  EXPECT_EQ(model->icon(ReportType::DailyStatistics).settingsLabel, "14 days");
  EXPECT_EQ(viewOnScreen_, 2);

  EXPECT_EQ(model->mouseClickedInReport(ReportType::LogBook), Popup::None);
  EXPECT_EQ(writes_, 2);
  ASSERT_EQ(model->mouseClickedInReport(ReportType::MealEventAverages), Popup::MealEvent);
  Meal& targets = *model->mealEventPopUp();
  // The panel refuses to close while the meal popup waits for Done, and agrees once
  // mealEventDone() has run.
  EXPECT_FALSE(model->closePopUp());
  EXPECT_FALSE(model->icon(ReportType::LogBook).enabled);  // icons wait for the popup
  // Only one of the four targets is typed. The 70, 130 and 180 in the record below are the values
  // the popup opened with.
  targets.controlTextDidChange(Meal::AfterMealMin, "100");
  ASSERT_TRUE(targets.editButtonForGlucoseTargetAction());
  model->mealEventDone();
  EXPECT_TRUE(model->closePopUp());
  // The daily statistics were clicked before the log book, yet 6112 stands before 6113: the set is
  // rebuilt in the order of the icons, not of the clicks.
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6110, 6112, 6113, 6114}));
  EXPECT_EQ(prefsRecords()[2],
            "6110\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t3\t1\t2013\t3\t14\t2013\t~\t"
            "6114\t70\t130\t100\t180\t");
  // Four reports are selected, but printing stays off because setBShouldPrintEnabled(false) was
  // called at the start.
  EXPECT_FALSE(print_);

  // The next run reads the file and shows the same icons with the same targets.
  CReportSettingVO restarted;
  CRestoreReportPreferences().RestoreReportPreferences(restarted, prefsPath(), restarted);
  auto again = panel(true, false, false, &restarted);
  EXPECT_EQ(selected(*again), (std::vector<unsigned>{6110, 6112, 6113, 6114}));
  EXPECT_EQ(again->icon(ReportType::MealEventAverages).afterMealGlucoseMinValue, 100);
  EXPECT_EQ(again->icon(ReportType::DailyStatistics).settingsLabel, "14 days");
}

// Both ways of entering a range must end in the same icon, label and file record. The set is put
// back to the snapshot alone on each pass, since a click on a daily report already selected would
// deselect it instead of opening the popup.
TEST_F(ReportSelectionModelTest, TheGuidedSetUpTakesTheDailyRangeTypedOrPicked) {
  settings_->getTimeFrame()->setStartDate(CMRXDate(3, 8, 2013));  // the last week
  for (bool picked : {false, true}) {
    SCOPED_TRACE(picked ? "picked in the calendar" : "typed");
    setReports(*settings_, {makeReport(ReportType::Snapshot)});
    auto model = panel(true, true);
    model->setBCreateReportsView(true);
    ASSERT_EQ(model->mouseClickedInReport(ReportType::DailyStatistics), Popup::DailyStatistics);
    CalenderPopUpModel& popUp = *model->calenderPopUp();
    // The popup opens with the settings' time frame, whose start was moved to 8 March above,
    // because the set holds no daily report with dates of its own.
    EXPECT_EQ(popUp.text(Field::Start), "3/8/2013");
    if (picked) {
      popUp.SelectCalenderOne();
      popUp.datePickerActionOne(CMRXDate(3, 1, 2013));
      popUp.SelectCalenderTwo();
      popUp.datePickerActionTwo(CMRXDate(3, 14, 2013));
    } else {
      typeDates(popUp, "3/1/2013", "3/14/2013");
    }
    ASSERT_TRUE(model->dailyStatisticsDone());
    EXPECT_EQ(writes_, 0);  // the guided set-up writes when it is left
    const auto& icon = model->icon(ReportType::DailyStatistics);
    EXPECT_EQ(icon.startDate.day(), 1);
    EXPECT_EQ(icon.endDate.day(), 14);
    // Both end days count: 14 - 1 + 1 = 14.
    EXPECT_EQ(icon.settingsLabel, "14 days");
    ASSERT_EQ(UpdateReportObject(*settings_, GlobalVariableClass::sharedGlobalVariableClass(), prefsPath())
                  .reportSettingWrite(),
              1);
    EXPECT_EQ(prefsRecords()[2], kSnapshotAndDailyRecord);
  }
}

TEST_F(ReportSelectionModelTest, AnImpossibleDateOrAnEndBeforeTheStartKeepsThePopupOpen) {
  auto model = panel(true, true);
  ASSERT_EQ(model->mouseClickedInReport(ReportType::DailyStatistics), Popup::DailyStatistics);
  CalenderPopUpModel& popUp = *model->calenderPopUp();
  // 30 February fails as a date, which marks the field red; the second attempt has two real dates
  // in the wrong order, which raises the alert instead.
  typeDates(popUp, "2/30/2013", "3/14/2013");
  EXPECT_FALSE(model->dailyStatisticsDone());
  EXPECT_TRUE(model->bDailyStatiticsDisplayed());
  EXPECT_TRUE(popUp.isRed(Field::Start));
  typeDates(popUp, "3/10/2013", "3/5/2013");
  EXPECT_FALSE(model->dailyStatisticsDone());
  EXPECT_TRUE(popUp.alertShown());
  EXPECT_EQ(popUp.alertMessageId(), 1790);
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6110}));  // nothing taken yet
  // Escape: a report picked by this click is dropped again.
  model->removeChildWindows();
  EXPECT_FALSE(model->icon(ReportType::DailyStatistics).selected);
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6110}));
  EXPECT_TRUE(model->icon(ReportType::Snapshot).enabled);
}

// Escape has two outcomes, depending on how the popup was opened. From an edit button the report
// was already chosen, so it stays with its old values; from a click that had just selected it, the
// selection goes too.
TEST_F(ReportSelectionModelTest, EscapeFromAnEditButtonKeepsTheEarlierChoice) {
  auto meal = makeReport(ReportType::MealEventAverages);
  meal->setBeforeMealTargets(80, 120);
  meal->setAfterMealGlucoseTargets(110, 170);
  // The daily report has its own range, 1 to 10 February, apart from the settings' frame in March.
  // The label must therefore read 10 days, and a value leaking in from the frame would show.
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeDaily(CMRXDate(2, 1, 2013), CMRXDate(2, 10, 2013)), meal});
  auto model = panel(true, true);
  model->setBCreateReportsView(true);
  EXPECT_EQ(model->icon(ReportType::DailyStatistics).settingsLabel, "10 days");

  ASSERT_EQ(model->dailyStatiticsEditClicked(), Popup::DailyStatistics);
  EXPECT_EQ(model->mealEventEditClicked(), Popup::None);  // one popup at a time
  typeDates(*model->calenderPopUp(), "3/1/2013", "3/14/2013");
  model->removeChildWindows();
  EXPECT_TRUE(model->icon(ReportType::DailyStatistics).selected);
  EXPECT_EQ(model->icon(ReportType::DailyStatistics).endDate.day(), 10);
  EXPECT_EQ(reportOf(ReportType::DailyStatistics)->getTimeFrame()->getEndDate().Compare(CMRXDate(2, 10, 2013)), 0);

  ASSERT_EQ(model->mealEventEditClicked(), Popup::MealEvent);
  EXPECT_EQ(model->mealEventPopUp()->text(Meal::BeforeMealMin), "80");
  model->mealEventPopUp()->controlTextDidChange(Meal::BeforeMealMin, "90");
  model->removeChildWindows();
  EXPECT_TRUE(model->icon(ReportType::MealEventAverages).selected);
  EXPECT_EQ(reportOf(ReportType::MealEventAverages)->beforeMealMin, 80);

  // A fresh click that opens the meal popup, then Escape: the report is not in the set.
  model->mouseClickedInReport(ReportType::MealEventAverages);  // deselects
  ASSERT_EQ(model->mouseClickedInReport(ReportType::MealEventAverages), Popup::MealEvent);
  model->removeChildWindows();
  EXPECT_FALSE(model->icon(ReportType::MealEventAverages).selected);
  // The last click and Escape remove only the meal-event report; the daily report edited earlier
  // is still in the set.
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6110, 6113}));
}

// The first click on the icon after a confirmed edit leaves the report selected, and the one after
// it deselects as usual.
TEST_F(ReportSelectionModelTest, AfterTheEditButtonTheNextClickKeepsTheDailyReport) {
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeDaily(CMRXDate(2, 1, 2013), CMRXDate(2, 10, 2013))});
  auto model = panel(true, true);
  ASSERT_EQ(model->dailyStatiticsEditClicked(), Popup::DailyStatistics);
  ASSERT_TRUE(model->dailyStatisticsDone());
  EXPECT_EQ(model->mouseClickedInReport(ReportType::DailyStatistics), Popup::None);
  EXPECT_TRUE(model->icon(ReportType::DailyStatistics).selected);
  EXPECT_EQ(model->mouseClickedInReport(ReportType::DailyStatistics), Popup::None);
  EXPECT_FALSE(model->icon(ReportType::DailyStatistics).selected);
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6110}));
}

TEST_F(ReportSelectionModelTest, ALegacyMeterIsOfferedFourReportsWhereReportsAreCreated) {
  // The stored set holds two reports, 6114 and 6115, that a legacy meter is not offered in this
  // mode. They must drop out of the selection and, once the set is rebuilt from the icons, out of
  // the set.
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeReport(ReportType::MealEventAverages),
                          makeReport(ReportType::MeterSettings)});
  auto guided = panel(true, true, true);
  int present = 0;
  for (const auto& icon : guided->icons()) present += icon.present;
  EXPECT_EQ(present, 4);
  EXPECT_EQ(selected(*guided), (std::vector<unsigned>{6110}));
  EXPECT_EQ(guided->mouseClickedInReport(ReportType::MeterSettings), Popup::None);
  EXPECT_EQ(guided->mealEventEditClicked(), Popup::None);
  guided->setTimeFrameForAllReports();
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6110}));

  setReports(*settings_, {makeReport(ReportType::Snapshot), makeReport(ReportType::MealEventAverages),
                          makeReport(ReportType::MeterSettings)});
  // With the second argument false the same legacy meter shows all three stored reports, so the
  // limit depends on the mode as well as on the meter.
  auto preferences = panel(true, false, true);
  EXPECT_EQ(selected(*preferences), (std::vector<unsigned>{6110, 6114, 6115}));
}

TEST_F(ReportSelectionModelTest, AnUnchangedMmolTargetKeepsItsExactMgdlValue) {
  useMmol(true);
  auto meal = makeReport(ReportType::MealEventAverages);
  meal->setBeforeMealTargets(70, 100);
  meal->setAfterMealGlucoseTargets(100, 180);
  setReports(*settings_, {makeReport(ReportType::Snapshot), meal});
  auto model = panel(true, false);
  const auto& icon = model->icon(ReportType::MealEventAverages);
  // 100 mg/dL divided by about 18 is 5.56, shown as 5.6. The after-meal maximum of 180 would give
  // 10.0, so whatever its name says, this field does not hold that value.
  EXPECT_FLOAT_EQ(icon.postMealMaxValue, 5.6f);
  ASSERT_EQ(model->mealEventEditClicked(), Popup::MealEvent);
  EXPECT_EQ(model->mealEventPopUp()->text(Meal::BeforeMealMax), "5.6");
  // Confirmed without typing, so each text is still the rounded one the popup put there. The
  // stored number has to be kept rather than computed again from the text.
  ASSERT_TRUE(model->mealEventPopUp()->editButtonForGlucoseTargetAction());
  model->mealEventDone();
  // 5.6 converted back would be 101.
  EXPECT_EQ(reportOf(ReportType::MealEventAverages)->beforeMealMax, 100);
  EXPECT_EQ(reportOf(ReportType::MealEventAverages)->afterMealMin, 100);
  EXPECT_EQ(prefsRecords()[2], "6110\t0\t0\t0\t0\t~\t6114\t70\t100\t100\t180\t");

  ASSERT_EQ(model->mealEventEditClicked(), Popup::MealEvent);
  model->mealEventPopUp()->controlTextDidChange(Meal::BeforeMealMax, "5.7");
  ASSERT_TRUE(model->mealEventPopUp()->editButtonForGlucoseTargetAction());
  model->mealEventDone();
  // A text that did change is converted: 5.7 times about 18 is 102.6, rounded to 103. The minimum
  // beside it was not touched and stays at 70.
  EXPECT_EQ(reportOf(ReportType::MealEventAverages)->beforeMealMax, 103);
  EXPECT_EQ(reportOf(ReportType::MealEventAverages)->beforeMealMin, 70);
}

TEST_F(ReportSelectionModelTest, TheCreateReportsScreenWritesOnlyWhenMealTargetsAreConfirmed) {
  auto model = panel(false, true);
  model->setBCreateReportsView(true);
  model->setBShouldPrintEnabled(true);
  // The snapshot starts out selected, so this click deselects it and leaves nothing to view or
  // print.
  model->mouseClickedInReport(ReportType::Snapshot);
  EXPECT_EQ(viewOnScreen_, 0);
  EXPECT_FALSE(print_);
  model->mouseClickedInReport(ReportType::LogBook);
  model->mouseClickedInReport(ReportType::MeterSettings);
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6112, 6115}));
  EXPECT_EQ(viewOnScreen_, 2);
  EXPECT_TRUE(print_);
  EXPECT_EQ(writes_, 0);
  // The small panel leaves the large layout's configured flags alone.
  EXPECT_EQ(settings_->getReportConfigured(6112), 0);
  EXPECT_EQ(settings_->getReportConfigured(6110), 1);

  ASSERT_EQ(model->mouseClickedInReport(ReportType::MealEventAverages), Popup::MealEvent);
  model->mealEventPopUp()->controlTextDidChange(Meal::AfterMealMin, "100");
  ASSERT_TRUE(model->mealEventPopUp()->editButtonForGlucoseTargetAction());
  model->mealEventDone();
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(setTypes(), (std::vector<unsigned>{6112, 6114, 6115}));
  // The file holds the meal-event report with the targets just confirmed; the reports this
  // screen only picked stay out of it.
  EXPECT_EQ(prefsRecords()[2], "6114\t70\t130\t100\t180\t");
  // Read back as the report-set screen reads it, the set holds the meal-event report.
  CReportSettingVO stored;
  CRestoreReportPreferences().RestoreReportPreferences(stored, prefsPath(), stored);
  EXPECT_EQ(setTypes(stored), (std::vector<unsigned>{6114}));

  // A part of the settings in error turns the status-bar buttons off after a click.
  EXPECT_EQ(statusBarOff_, 0);
  settings_->getTimeFrame()->setError(1);
  // The earlier clicks, made with no error set, left the count at 0; this one finds the error in
  // the time frame and calls the hook once.
  model->mouseClickedInReport(ReportType::ModalDay);
  EXPECT_EQ(statusBarOff_, 1);
}

TEST_F(ReportSelectionModelTest, AnEmptyStoredSetSelectsTheSnapshot) {
  setReports(*settings_, {});
  // Clearing the flag first means that the 1 expected below can only come from building the panel.
  settings_->setReportConfigured(6110, 0);
  settings_->setFirstTime(1);
  auto model = panel(true, true);
  EXPECT_EQ(selected(*model), (std::vector<unsigned>{6110}));
  EXPECT_EQ(settings_->getReportConfigured(6110), 1);
  EXPECT_EQ(settings_->isFirstTime(), 0);
  EXPECT_EQ(settings_->getReportSet()->count(), 0);  // the set changes at the next rebuild
}

TEST_F(ReportSelectionModelTest, DaysShownInAZoneThirteenHoursEastOfUtc) {
  // The sign in this zone name runs opposite to common use: GMT-13 is thirteen hours ahead of UTC.
  // Midnight on 1 March there is 11:00 on 28 February in UTC, so a date taken through UTC would
  // slip back a day.
  vantrel::testing::ZoneScope zone("Etc/GMT-13");
  setWallClockForTesting(kMarch14Noon - 30 * 60);  // 00:30 on 15 March there
  setReports(*settings_, {makeReport(ReportType::Snapshot), makeDaily(CMRXDate(3, 1, 2013), CMRXDate(3, 14, 2013))});
  auto model = panel(true, true);
  EXPECT_EQ(model->icon(ReportType::DailyStatistics).settingsLabel, "14 days");
  EXPECT_EQ(model->icon(ReportType::DailyStatistics).startDate.day(), 1);
  ASSERT_EQ(model->dailyStatiticsEditClicked(), Popup::DailyStatistics);
  EXPECT_EQ(model->calenderPopUp()->text(Field::Start), "3/1/2013");
  // The end is already 15 March, today in that zone while UTC is still on the 14th.
  typeDates(*model->calenderPopUp(), "3/2/2013", "3/15/2013");
  ASSERT_TRUE(model->dailyStatisticsDone());
  EXPECT_EQ(model->icon(ReportType::DailyStatistics).settingsLabel, "14 days");
  EXPECT_EQ(reportOf(ReportType::DailyStatistics)->getTimeFrame()->getStartDate().Compare(CMRXDate(3, 2, 2013)), 0);
}

// A single day placeholder, in any of the three spellings, is replaced by the count. A text with
// other placeholders, or with more than one, comes back unchanged, so a translation is not handed
// to a formatter that would look for arguments that are not there.
TEST(ReportSelectionModelText, TheDayCountTextIsFilledNeverRun) {
  const CMRXDate start(3, 1, 2013), end(3, 14, 2013);
  EXPECT_EQ(ReportSelectionModel::dayCountText("%d days", start, end), "14 days");
  EXPECT_EQ(ReportSelectionModel::dayCountText("(%1$d Tage)", start, end), "(14 Tage)");
  EXPECT_EQ(ReportSelectionModel::dayCountText("%@ jours", start, end), "14 jours");
  // Placeholders a translation should not hold are left as they stand.
  EXPECT_EQ(ReportSelectionModel::dayCountText("%s%s%n days", start, end), "%s%s%n days");
  EXPECT_EQ(ReportSelectionModel::dayCountText("%d of %d days", start, end), "%d of %d days");
  // Counts across the year end: four days in December, 28 to 31, and three in January.
  EXPECT_EQ(ReportSelectionModel::dayCountText("%d days", CMRXDate(12, 28, 2012), CMRXDate(1, 3, 2013)), "7 days");
}

}  // namespace
}  // namespace reportconfigtest
