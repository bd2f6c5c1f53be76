// The report screens as a person uses them: the reports home, the report-set preference screen
// and the report selection panel's popups, driven by injected clicks and keys in the headless
// application, with the report preferences file read back from the temporary root. Pictures of
// each screen and popup are kept as artefacts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>

#include "AppConfig.h"
#include "AccessibleName.h"
#include "AppHarness.h"
#include "Application.h"
#include "CRptPreferencesFormatter.h"
#include "DamagedFileCases.h"
#include "CReportSettingVO.h"
#include "CalendarPlacement.h"
#include "CalenderPopUp.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetTriangle.h"
#include "MeterNavigationID.h"
#include "MonthCalendar.h"
#include "MyReportImageView.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "CommaLocale.h"
#include "ReportConfigTestSupport.h"
#include "ReportHomeView.h"
#include "ReportSelectionView.h"
#include "ReportSetView.h"
#include "ScreenOperations.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;
using reportconfigtest::kSnapshotAndDailyRecord;
using reportconfigtest::makeDaily;
using reportconfigtest::makeReport;
using reportconfigtest::setReports;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
CReportSettingVO& settings() { return CReportSettingVO::Instance(); }
bool isRed(const kit::TextField& field) { return field.textColor().red > 0.9 && field.textColor().green < 0.1; }

template <class T>
T* piece() {
  return AppHarness::currentPiece<T>();
}

class ReportScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The no-meter screen of the start holds a connected meter's screens; they may be left.
    app_.launchForReports();
    // The defaults a first connection stores: a snapshot over the last two weeks (1-14 March 2013).
    settings().Reset();
    UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  }

  std::string prefsPath() const { return app_.root() / "/Applications/Vantrel Obrixa/Reportsettting.mrx"; }
  std::vector<std::string> prefsRecords() const {
    std::ifstream in(prefsPath(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> records;
    std::string rest = all.str();
    for (size_t end; (end = rest.find("\r\n")) != std::string::npos; rest.erase(0, end + 2)) records.push_back(rest.substr(0, end));
    return records;
  }
  std::string reportSetRecord() const {
    const std::vector<std::string> records = prefsRecords();
    return records.size() > 2 ? records[2] : "<no report-set record>";
  }
  static std::string reportSetInMemory() { return CRptPreferencesFormatter().GetSelectReportDetails(settings()); }

  ReportSetView& openReportSet() {
    Controller::sharedController().execute(2, 9);
    ReportSetView* view = piece<ReportSetView>();
    if (view == nullptr) throw std::runtime_error("no report-set screen");
    return *view;
  }



  AppHarness app_;
};

TEST_F(ReportScreensTest, ReportsHomeOffersBothWaysOnAndTheMeterBox) {
  state().setBGuidedReportCompleted(false);
  Controller::sharedController().execute(2, 13);
  ReportHomeView* home = piece<ReportHomeView>();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(AppHarness::screenModelName(), "ReportHomeModel");
  EXPECT_TRUE(state().bGuidedReportCompleted()) << "the home marks the set-up completed";
  EXPECT_EQ(home->headerTextField().stringValue(), text(1351));
  EXPECT_EQ(home->labelCreateReportHeader().stringValue(), text(1062));
  EXPECT_EQ(home->labelReportPreferenceHeader().stringValue(), text(1166));
  EXPECT_EQ(home->createReportButton().title(), text(1062));
  EXPECT_EQ(home->preferenceButton().title(), text(1214));
  ASSERT_NE(home->createReportIcon().image(), nullptr);
  ASSERT_NE(home->preferenceIcon().image(), nullptr);
  ASSERT_NE(home->objMeterView(), nullptr);
  EXPECT_EQ(home->objMeterView()->shownStatus(), MeterControl::kNormal);
  EXPECT_EQ(home->objMeterView()->label_PatientName()->stringValue().find("Ada") != std::string::npos, true);
  // The rows lie top to bottom, each button under its description, nothing off the view.
  EXPECT_GT(home->labelCreateReportHeader().frame().y, home->createReportButton().frame().maxY());
  EXPECT_GT(home->createReportButton().frame().y, home->labelReportPreferenceHeader().frame().maxY());
  EXPECT_GT(home->preferenceButton().frame().y, home->lineBox().frame().maxY());
  for (const std::string& shown : AppHarness::labelTexts(app_.mainWindow().contentView()))
    EXPECT_EQ(shown.rfind("ID:", 0), std::string::npos) << shown;
  app_.writePNG(app_.mainWindow(), "reports-home");
  // The settings took the meter's patient name.
  EXPECT_EQ(settings().getName()->getFirstName(), "Ada");

  // Report preferences leads to the report set.
  ASSERT_TRUE(AppHarness::click(home->preferenceButton()));
  EXPECT_EQ(AppHarness::screenModelName(), "ReportSetModel");
}

TEST_F(ReportScreensTest, ReportsHomeMeterBoxTellsAClockOffByMoreThanFiveMinutes) {
  // The meter's clock has whole minutes: five minutes off is in time, six are not.
  for (int seconds : {300, 360}) {
    SCOPED_TRACE(seconds);
    AppHarness::setMeterClock(seconds);
    Controller::sharedController().execute(2, 13);
    ReportHomeView* home = piece<ReportHomeView>();
    ASSERT_NE(home, nullptr);
    MyStatusBar* bar = piece<MyStatusBar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->status(), seconds > 300 ? kStatusClockDiffers : kStatusConnectedWithChecks);
    EXPECT_EQ(home->objMeterView()->shownStatus(), seconds > 300 ? MeterControl::kClockOutOfSync : MeterControl::kNormal);
  }
}

TEST_F(ReportScreensTest, TheMeterBoxButtonLeadsToTheProfileOrTheSetUpInMeterMode) {
  struct Case {
    int firstStart;
    int tag;
  };
  for (const Case c : {Case{1, 5}, Case{0, 1}}) {
    SCOPED_TRACE(c.firstStart);
    stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt = c.firstStart;
    ScreenOperations::setTabsState(false);
    app_.delegate().setReportMenuState(1);
    app_.delegate().setMeterMenuState(0);
    Controller::sharedController().execute(2, 13);
    ReportHomeView* home = piece<ReportHomeView>();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->objMeterView()->profile_Button(), nullptr);
    if (c.firstStart != 0) {
      ASSERT_TRUE(AppHarness::click(*home->objMeterView()->profile_Button()));
    } else {
      // A meter never set up shows no button in its box; its action leads to the set-up.
      EXPECT_EQ(home->objMeterView()->profile_Button()->superview(), nullptr);
      home->editProfileButtonAction();
    }
    EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(1, c.tag));
    EXPECT_EQ(MeterNavigationID::sharedManager().actionTagID(), c.tag);
    EXPECT_EQ(state().iApplicationMode(), 0);
    EXPECT_EQ(app_.delegate().meterMenuState(), 1);
    EXPECT_EQ(app_.delegate().reportMenuState(), 0);
  }
}

TEST_F(ReportScreensTest, CreateReportsCountsACustomRangeBackFromToday) {
  auto frame = std::make_shared<CTimeFrameVO>();
  frame->setType(4);
  frame->setStartDate(CMRXDate(1, 2, 2013));
  frame->setEndDate(CMRXDate(1, 20, 2013));
  settings().setTimeFrame(frame);
  setReports(settings(), {makeReport(ReportType::Snapshot), makeReport(ReportType::LogBook)});
  Controller::sharedController().execute(2, 13);
  ReportHomeView* home = piece<ReportHomeView>();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(AppHarness::click(home->createReportButton()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 8));
  const auto& now = settings().getTimeFrame();
  EXPECT_EQ(now->getType(), 1u);
  const auto mdy = [](const CMRXDate& d) { return std::vector<int>{d.m_imonth, d.m_iday, d.m_iyear}; };
  EXPECT_EQ(mdy(now->getStartDate()), (std::vector<int>{3, 1, 2013}));
  EXPECT_EQ(mdy(now->getEndDate()), (std::vector<int>{3, 14, 2013}));
  for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(settings().getReportSet()->getReportSet(slot)->getTimeFrame(), now);
}

TEST_F(ReportScreensTest, ReportSetAddsReportsWritesTheFileAndARestartShowsThem) {
  ReportSetView& screen = openReportSet();
  ReportSelectionView& panel = screen.objReportSelection();
  for (unsigned id = 6110; id <= 6115; ++id) ASSERT_NE(panel.icon(static_cast<ReportType>(id)), nullptr) << id;
  EXPECT_TRUE(panel.icon(ReportType::Snapshot)->reportSelected());
  EXPECT_TRUE(panel.icon(ReportType::DailyStatistics)->editButton().isHidden()) << "the range follows the time frame";
  EXPECT_FALSE(app_.delegate().printEnabled());
  ASSERT_NE(piece<NavigationController>(), nullptr);
  EXPECT_EQ(piece<NavigationController>()->selectedTags(), (std::vector<int>{1, 200}));

  // Daily statistics: selected at once, over the report time frame (1-14 March 2013).
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::DailyStatistics)));
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr) << "no popup on this screen";
  EXPECT_EQ(reportSetRecord(), kSnapshotAndDailyRecord);
  EXPECT_EQ(panel.icon(ReportType::DailyStatistics)->settingsLabel().stringValue(), "14 days");

  // Logbook, then the meal event with its targets confirmed in the popup.
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::LogBook)));
  bool popupShown = false;
  AppHarness::inPopup([&] {
    GlucoseTargetTriangle* meal = panel.glucoseTriangleWindowMeal();
    ASSERT_NE(meal, nullptr);
    popupShown = meal->isVisible();
    EXPECT_FALSE(state().bViewCanChange()) << "the screen is held while the popup is up";
    EXPECT_EQ(meal->glucoseTargetMinField().stringValue(), "70");
    EXPECT_EQ(meal->glucoseTargetMaxField().stringValue(), "130");
    EXPECT_EQ(meal->afterMealGlucoseTargetMinField().stringValue(), "100");
    EXPECT_EQ(meal->afterMealGlucoseTargetMaxField().stringValue(), "180");
    ASSERT_TRUE(AppHarness::replaceText(meal->glucoseTargetMaxField(), "125"));
    AppHarness::writePNG(*meal, "meal-popup");
    AppHarness::writePNG(app_.mainWindow(), "report-set-with-meal-popup");
    ASSERT_TRUE(AppHarness::click(meal->editButtonForGlucoseTarget()));
  });
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
  EXPECT_TRUE(popupShown);
  EXPECT_TRUE(state().bViewCanChange());
  EXPECT_EQ(reportSetRecord(),
            "6110\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t3\t1\t2013\t3\t14\t2013\t~\t6114\t70\t125\t100\t180\t");
  EXPECT_TRUE(state().mealEventStatus());
  EXPECT_EQ(state().maxBeforeMeal(), 125);
  app_.writePNG(app_.mainWindow(), "report-set");

  // A restart: the settings come from the file alone, then the screen shows the same selection.
  CReportSettingVO::setToDefaultSetting(settings());
  app_.delegate().settingReportObject();
  ReportSelectionView& again = openReportSet().objReportSelection();
  for (unsigned id = 6110; id <= 6115; ++id) {
    const bool expected = id != 6111 && id != 6115;
    EXPECT_EQ(again.icon(static_cast<ReportType>(id))->reportSelected(), expected) << id;
  }
  EXPECT_EQ(again.icon(ReportType::MealEventAverages)->postMealMaxValue, 125);

  // Taking a report out writes the file again.
  ASSERT_TRUE(AppHarness::click(*again.icon(ReportType::LogBook)));
  EXPECT_EQ(reportSetRecord().find("6112"), std::string::npos);
}

TEST_F(ReportScreensTest, EscapeInTheMealPopupRestoresTheEarlierSelection) {
  ReportSelectionView& panel = openReportSet().objReportSelection();
  const std::string before = reportSetInMemory();
  AppHarness::inPopup([&] {
    GlucoseTargetTriangle* meal = panel.glucoseTriangleWindowMeal();
    ASSERT_NE(meal, nullptr);
    ASSERT_TRUE(AppHarness::replaceText(meal->glucoseTargetMinField(), "80"));
    kit::EventInjector::pressKey(*meal, kit::Key::Escape);
  });
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
  EXPECT_FALSE(panel.icon(ReportType::MealEventAverages)->reportSelected()) << "a fresh click leaves it unselected";
  EXPECT_FALSE(panel.bMealEventDisplayed());
  EXPECT_EQ(reportSetInMemory().find("6114"), std::string::npos);
  EXPECT_EQ(reportSetRecord(), before);
  EXPECT_TRUE(state().bViewCanChange());
}

// Return, with no field taking it, is the popup's Done.
TEST_F(ReportScreensTest, ReturnInTheMealPopupConfirmsItAsDoneDoes) {
  ReportSelectionView& panel = openReportSet().objReportSelection();
  AppHarness::inPopup([&] {
    GlucoseTargetTriangle* meal = panel.glucoseTriangleWindowMeal();
    ASSERT_NE(meal, nullptr);
    ASSERT_TRUE(AppHarness::replaceText(meal->glucoseTargetMinField(), "80"));
    ASSERT_TRUE(meal->makeFirstResponder(nullptr));
    kit::EventInjector::pressKey(*meal, kit::Key::Return);
  });
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
  EXPECT_TRUE(panel.icon(ReportType::MealEventAverages)->reportSelected());
  EXPECT_NE(reportSetInMemory().find("6114\t80\t"), std::string::npos) << reportSetInMemory();
  EXPECT_TRUE(state().bViewCanChange());
}

TEST_F(ReportScreensTest, MealPopupHoldsAFieldInRangeErrorUntilItIsMended) {
  ReportSelectionView& panel = openReportSet().objReportSelection();
  AppHarness::inPopup([&] {
    GlucoseTargetTriangle* meal = panel.glucoseTriangleWindowMeal();
    ASSERT_NE(meal, nullptr);
    CustomTextField& beforeMax = meal->glucoseTargetMaxField();
    ASSERT_TRUE(AppHarness::replaceText(beforeMax, "131"));
    EXPECT_TRUE(meal->alertBox().isHidden()) << "typing shows no message";
    ASSERT_TRUE(AppHarness::pressKey(*meal, kit::Key::Tab));
    EXPECT_FALSE(meal->alertBox().isHidden());
    EXPECT_EQ(meal->alertLabel().stringValue(), text(1585));
    EXPECT_EQ(meal->firstResponder(), &beforeMax) << "the focus stays in the field in error";
    EXPECT_FALSE(meal->glucoseTargetMinField().isEditable());
    EXPECT_FALSE(meal->afterMealGlucoseTargetMaxField().isEditable());
    // A letter is refused, the last accepted text comes back.
    kit::EventInjector::typeText(*meal, "x");
    EXPECT_EQ(beforeMax.stringValue(), "131");
    ASSERT_TRUE(AppHarness::replaceText(beforeMax, "129"));
    ASSERT_TRUE(AppHarness::pressKey(*meal, kit::Key::Tab));
    EXPECT_TRUE(meal->alertBox().isHidden());
    EXPECT_TRUE(meal->glucoseTargetMinField().isEditable());
    EXPECT_EQ(meal->firstResponder(), &meal->afterMealGlucoseTargetMinField());
    ASSERT_TRUE(AppHarness::click(meal->editButtonForGlucoseTarget()));
  });
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
  EXPECT_EQ(reportSetRecord(), "6110\t0\t0\t0\t0\t~\t6114\t70\t129\t100\t180\t");
}

TEST_F(ReportScreensTest, AMeterUnpluggedUnderAPopupClosesItAndLeavesTheScreen) {
  ReportSelectionView& panel = openReportSet().objReportSelection();
  std::weak_ptr<kit::View> screen = AppHarness::currentPiece<ReportSetView>()->shared_from_this();
  AppHarness::inPopup([&] {
    ASSERT_NE(panel.glucoseTriangleWindowMeal(), nullptr);
    // What the screen state machine does when the meter goes, while the popup runs.
    Controller::sharedController().execute(1, 15);
  });
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
  EXPECT_EQ(AppHarness::screenModelName(), "NoMeterConnectedModel");
  EXPECT_TRUE(screen.expired()) << "the report-set screen is gone";
  EXPECT_EQ(kit::Application::shared().modalWindow(), nullptr);
  EXPECT_EQ(reportSetRecord().find("6114"), std::string::npos) << "the unconfirmed report is not kept";
}

// The meal-event popup for a user whose decimal character is a point or a comma (then in a real
// decimal-comma locale, set the way the toolkit sets it at start).
class ReportScreensDecimalTest : public vantrel_test::InUsersLocale<ReportScreensTest> {};
INSTANTIATE_TEST_SUITE_P(UsersDecimal, ReportScreensDecimalTest, vantrel_test::kBothDecimals, vantrel_test::decimalName);

TEST_P(ReportScreensDecimalTest, MealPopupRefusesTargetsOutOfRangeAndKeepsExactMgdlForUnchangedMmol) {
  // A meter in mmol/L whose stored meal-event report holds 100 mg/dL (shown as 5.6) before meals.
  stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;
  auto meal = makeReport(ReportType::MealEventAverages);
  meal->setBeforeMealTargets(100, 126);
  meal->setAfterMealGlucoseTargets(110, 170);
  setReports(settings(), {makeReport(ReportType::Snapshot), meal});
  ReportSelectionView& panel = openReportSet().objReportSelection();
  ASSERT_TRUE(panel.icon(ReportType::MealEventAverages)->reportSelected());

  AppHarness::inPopup([&] {
    GlucoseTargetTriangle* popup = panel.glucoseTriangleWindowMeal();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->glucoseTargetMinField().stringValue(), local("5.6"));
    EXPECT_EQ(popup->afterMealGlucoseTargetMinField().stringValue(), local("6.1"));
    EXPECT_EQ(popup->field(MealEventTargetsModel::AfterMealMin).stringValue(), local("6.1"));
    // 5.4 after meals is below what the report takes: Done shows the message and stays.
    ASSERT_TRUE(AppHarness::replaceText(popup->afterMealGlucoseTargetMinField(), local("5.4")));
    ASSERT_TRUE(AppHarness::click(popup->editButtonForGlucoseTarget()));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->alertBox().isHidden());
    EXPECT_EQ(popup->alertLabel().stringValue().find(local("5.5")) != std::string::npos, true) << popup->alertLabel().stringValue();
    AppHarness::writePNG(*popup, "meal-popup-refused");
    ASSERT_TRUE(AppHarness::replaceText(popup->afterMealGlucoseTargetMinField(), local("6.1")));
    ASSERT_TRUE(AppHarness::replaceText(popup->glucoseTargetMaxField(), local("7.2")));
    ASSERT_TRUE(AppHarness::click(popup->editButtonForGlucoseTarget()));
  });
  ASSERT_TRUE(AppHarness::click(panel.icon(ReportType::MealEventAverages)->editButton()));
  // Unchanged 5.6 and 6.1 keep 100 and 110 mg/dL; the changed 7.2 is floor(18 x 7.2 + 0.5) = 130.
  EXPECT_EQ(reportSetRecord(), "6110\t0\t0\t0\t0\t~\t6114\t100\t130\t110\t170\t");
  // Opened again, the popup shows the targets it took, with the user's decimal character.
  AppHarness::inPopup([&] {
    GlucoseTargetTriangle* popup = panel.glucoseTriangleWindowMeal();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->glucoseTargetMinField().stringValue(), local("5.6"));
    EXPECT_EQ(popup->glucoseTargetMaxField().stringValue(), local("7.2"));
    EXPECT_EQ(popup->afterMealGlucoseTargetMinField().stringValue(), local("6.1"));
    ASSERT_TRUE(AppHarness::click(popup->editButtonForGlucoseTarget()));
  });
  ASSERT_TRUE(AppHarness::click(panel.icon(ReportType::MealEventAverages)->editButton()));
  EXPECT_EQ(reportSetRecord(), "6110\t0\t0\t0\t0\t~\t6114\t100\t130\t110\t170\t");
}

// The hosts that edit the daily range (guided set-up, create reports) show the panel with the
// edit control; here it sits in the main window in the large layout of the guided set-up's
// report step, whose choices the file keeps when the set-up is left.
class DailyPopupTest : public ReportScreensTest {
 protected:
  void SetUp() override {
    ReportScreensTest::SetUp();
    Controller::sharedController().execute(2, 13);
    panel_ = std::make_shared<ReportSelectionView>(kit::Rect{180, 120, 800, 340});
    panel_->createReportSelection({0, 0, 800, 340}, {20, 200, 110, 102}, true, true);
    panel_->setBCreateReportsView(true);
    app_.mainWindow().contentView().addSubview(panel_);
  }
  void TearDown() override { panel_->removeFromSuperview(); }

  std::shared_ptr<ReportSelectionView> panel_;
};

TEST_F(DailyPopupTest, TypedDatesBecomeTheReportsOwnRange) {
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  AppHarness::inPopup([&] {
    CalenderPopUp* calendar = panel_->calenderPopUpWindow();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(daily.bSetDisabled()) << "the icons wait for the popup";
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforStartDate(), "3/1/2013"));
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforEndDate(), "3/14/2013"));
    EXPECT_FALSE(isRed(calendar->timeFieldforStartDate()));
    EXPECT_FALSE(isRed(calendar->timeFieldforEndDate()));
    AppHarness::writePNG(*panel_->dailyStatisticsPopUp(), "daily-popup-typed");
    ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
  });
  ASSERT_TRUE(AppHarness::click(daily));
  EXPECT_TRUE(daily.reportSelected());
  EXPECT_EQ(daily.settingsLabel().stringValue(), "14 days");
  EXPECT_EQ(reportSetInMemory(), kSnapshotAndDailyRecord);
  // The guided set-up writes the file when it is left: the record is the one shown.
  UpdateReportObject().reportSettingWrite();
  EXPECT_EQ(reportSetRecord(), kSnapshotAndDailyRecord);
  app_.writePNG(app_.mainWindow(), "daily-selected");
}

TEST_F(DailyPopupTest, DatesPickedInTheCalendarByClickAndKeys) {
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  AppHarness::inPopup([&] {
    CalenderPopUp* calendar = panel_->calenderPopUpWindow();
    ASSERT_NE(calendar, nullptr);
    // The start calendar opens on the start text's day; a click on 1 March picks it.
    ASSERT_TRUE(AppHarness::click(calendar->startCalendarButton()));
    kit::MonthCalendar* start = calendar->datePickerControlforStartDate();
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->superview(), nullptr);
    EXPECT_EQ(start->frame().size(), kit::Size(150, 150));
    AppHarness::writePNG(*panel_->dailyStatisticsPopUp(), "daily-popup-calendar");
    const kit::Rect day = start->dayRect({2013, 3, 1});
    const kit::Point at = start->convertToWindow({day.midX(), day.midY()});
    ASSERT_TRUE(kit::EventInjector::click(*start->window(), at));
    EXPECT_EQ(calendar->timeFieldforStartDate().stringValue(), "3/1/2013");
    EXPECT_EQ(start->superview(), nullptr) << "a pick closes the calendar";
    // The end calendar by keys: one day back from 14 March, then Return.
    ASSERT_TRUE(AppHarness::click(calendar->endCalendarButton()));
    kit::MonthCalendar* end = calendar->datePickerControlforEndDate();
    ASSERT_NE(end, nullptr);
    kit::EventInjector::pressKey(*end->window(), kit::Key::Left);
    kit::EventInjector::pressKey(*end->window(), kit::Key::Return);
    EXPECT_EQ(calendar->timeFieldforEndDate().stringValue(), "3/13/2013");
    ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
  });
  ASSERT_TRUE(AppHarness::click(daily));
  EXPECT_EQ(daily.settingsLabel().stringValue(), "13 days");
  EXPECT_EQ(reportSetInMemory(), "6110\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t3\t1\t2013\t3\t13\t2013\t");
}

// Each calendar opens next to its own date field inside the popup's body, leaving both dates
// and both captions readable; a pick closes it and Done takes the range.
TEST_F(DailyPopupTest, CalendarsLeaveBothDatesAndTheirCaptionsReadable) {
  AppHarness::inPopup([&] {
    CalenderPopUp* dates = panel_->calenderPopUpWindow();
    ASSERT_NE(dates, nullptr);
    const auto inWindow = [](const kit::View& view) { return view.convertRectToWindow(view.bounds()); };
    const kit::Rect body = inWindow(*panel_->dailyStatisticsPopUp()->customBox());
    const auto row = [&](const kit::View& field, const kit::View& button) {
      return CalendarPlacement::unite(inWindow(field), inWindow(button));
    };
    const kit::Rect startRow = row(dates->timeFieldforStartDate(), dates->startCalendarButton());
    const kit::Rect endRow = row(dates->timeFieldforEndDate(), dates->endCalendarButton());
    const std::vector<kit::Rect> captions = {inWindow(dates->startCaption()), inWindow(dates->endCaption())};
    kit::MonthCalendar* calendar = nullptr;
    for (const bool start : {true, false}) {
      SCOPED_TRACE(start ? "start" : "end");
      ASSERT_TRUE(AppHarness::click(start ? dates->startCalendarButton() : dates->endCalendarButton()));
      calendar = start ? dates->datePickerControlforStartDate() : dates->datePickerControlforEndDate();
      ASSERT_NE(calendar, nullptr);
      ASSERT_NE(calendar->superview(), nullptr);
      EXPECT_EQ(reportconfigtest::calendarPlacementFaults(inWindow(*calendar), body, start ? startRow : endRow,
                                                          start ? endRow : startRow, captions),
                "");
      AppHarness::writePNG(*panel_->dailyStatisticsPopUp(),
                           start ? "daily-popup-start-calendar" : "daily-popup-end-calendar");
    }
    kit::EventInjector::pressKey(*calendar->window(), kit::Key::Return);
    EXPECT_EQ(calendar->superview(), nullptr) << "a pick closes the calendar";
    ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
  });
  ASSERT_TRUE(AppHarness::click(*panel_->icon(ReportType::DailyStatistics)));
  EXPECT_EQ(reportSetInMemory(), kSnapshotAndDailyRecord);
}

// A day picked from the keyboard (Return or Space) closes its calendar and leaves the keyboard in
// the popup, on what a person goes on with: after the start date the end date's calendar button
// (Return on it opens that calendar), after the end date Done. From there Escape closes the popup
// without the report and Return takes it, as in the other popups.
TEST_F(DailyPopupTest, APickedDayLeavesTheKeyboardWhereEscapeAndReturnWork) {
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  struct Case {
    const char* what;
    bool start;          // the calendar the day is picked in
    const char* pick;    // "Return" or " "
    const char* next;    // the control that then has the keyboard
    bool openEnd;        // Return there opens the end date's calendar, Escape then
    kit::Key last;       // the key that ends the popup
    bool taken;          // the report is chosen after it
  };
  const Case cases[] = {
      {"start date with Return, then Escape", true, "Return", "Choose end date", false, kit::Key::Escape, false},
      {"start date with Space, Return on to the end date, then Escape", true, " ", "Choose end date", true,
       kit::Key::Escape, false},
      {"end date with Return, then Return", false, "Return", "Done", false, kit::Key::Return, true},
      {"end date with Space, then Escape", false, " ", "Done", false, kit::Key::Escape, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness::inPopup([&] {
      kit::Window& popup = *panel_->dailyStatisticsPopUp();
      CalenderPopUp& dates = *panel_->calenderPopUpWindow();
      ASSERT_TRUE(AppHarness::click(c.start ? dates.startCalendarButton() : dates.endCalendarButton()));
      kit::MonthCalendar* calendar = c.start ? dates.datePickerControlforStartDate() : dates.datePickerControlforEndDate();
      ASSERT_NE(calendar, nullptr);
      ASSERT_EQ(popup.firstResponder(), calendar) << "the calendar has not the keyboard";
      kit::EventInjector::pressKey(popup, kit::Key::Left);
      if (std::string(c.pick) == " ") {
        kit::EventInjector::typeText(popup, " ");
      } else {
        kit::EventInjector::pressKey(popup, kit::Key::Return);
      }
      EXPECT_EQ(calendar->superview(), nullptr) << "the pick closes the calendar";
      kit::View* focus = popup.firstResponder();
      ASSERT_NE(focus, nullptr) << "the keyboard is nowhere";
      EXPECT_EQ(focus->window(), &popup) << "the keyboard is on a view no longer on the screen";
      EXPECT_EQ(kit::AccessibleName::of(*focus), c.next);
      AppHarness::writePNG(popup, std::string("daily-popup-after-pick-") + (c.start ? "start" : "end"));
      if (c.openEnd) {
        kit::EventInjector::pressKey(popup, kit::Key::Return);
        EXPECT_EQ(popup.firstResponder(), dates.datePickerControlforEndDate()) << "Return did not open the end's calendar";
      }
      kit::EventInjector::pressKey(popup, c.last);
      if (popup.isVisible()) {
        ADD_FAILURE() << "the popup stays after the last key";
        panel_->removeChildWindows();  // ended all the same: a key lost in the popup would hold the test
      }
    });
    ASSERT_TRUE(AppHarness::click(daily));
    EXPECT_FALSE(panel_->dailyStatisticsPopUp()->isVisible());
    EXPECT_EQ(daily.reportSelected(), c.taken);
    if (daily.reportSelected()) {
      ASSERT_TRUE(AppHarness::click(daily));  // off again for the next case
    }
    ASSERT_FALSE(daily.reportSelected());
  }
}

// The popup opens with the keyboard on its first control, the start date, whether a fresh click
// on the report or its edit control opened it.
TEST_F(DailyPopupTest, ThePopupOpensWithTheKeyboardOnItsFirstControl) {
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  struct Case {
    const char* opener;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"a fresh click", [&] { ASSERT_TRUE(AppHarness::click(daily)); }},
      {"the edit control", [&] { ASSERT_TRUE(AppHarness::click(daily.editButton())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    std::string landed = "(nowhere)";
    AppHarness::inPopup([&] {
      kit::Window& popup = *panel_->dailyStatisticsPopUp();
      if (kit::View* focus = popup.firstResponder()) landed = kit::AccessibleName::of(*focus);
      AppHarness::writePNG(popup, "daily-popup-opened");
      ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
    });
    c.open();
    EXPECT_EQ(landed, "Start date");
    ASSERT_TRUE(daily.reportSelected());
  }
}

// A day pressed by a screen reader in an open calendar, while the keyboard is on another control
// of the popup, takes the date and closes the calendar; the keyboard stays where it was.
TEST_F(DailyPopupTest, ADayPressedByAScreenReaderLeavesTheKeyboardWhereItWas) {
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  struct Case {
    bool start;                        // the calendar the day is pressed in
    const char* keyboard;              // the control that has the keyboard meanwhile
    const char* field;                 // the date the day gives
  };
  const Case cases[] = {{true, "Done", "3/5/2013"}, {false, "Start date", "3/5/2013"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start ? "start calendar" : "end calendar");
    AppHarness::inPopup([&] {
      kit::Window& popup = *panel_->dailyStatisticsPopUp();
      CalenderPopUp& dates = *panel_->calenderPopUpWindow();
      ASSERT_TRUE(AppHarness::click(c.start ? dates.startCalendarButton() : dates.endCalendarButton()));
      kit::MonthCalendar* calendar = c.start ? dates.datePickerControlforStartDate() : dates.datePickerControlforEndDate();
      ASSERT_NE(calendar, nullptr);
      kit::View* elsewhere = c.start ? static_cast<kit::View*>(panel_->doneButtonForTimerFrame()) : &dates.timeFieldforStartDate();
      ASSERT_TRUE(popup.makeFirstResponder(elsewhere));
      ASSERT_NE(calendar->superview(), nullptr) << "the calendar is still open";
      const kit::Rect day = calendar->dayRect({2013, 3, 5});
      const auto parts = calendar->accessibilityElements();
      const auto part = std::find_if(parts.begin(), parts.end(), [&](const kit::AccessibilityElement& e) { return e.frame == day; });
      ASSERT_NE(part, parts.end()) << "the calendar tells no 5 March";
      ASSERT_TRUE(calendar->accessibilityPressElement(static_cast<size_t>(part - parts.begin())));
      EXPECT_EQ((c.start ? dates.timeFieldforStartDate() : dates.timeFieldforEndDate()).stringValue(), c.field);
      EXPECT_EQ(calendar->superview(), nullptr) << "the press closes the calendar";
      kit::View* focus = popup.firstResponder();
      EXPECT_EQ(focus, elsewhere) << "the keyboard moved to \"" << (focus ? kit::AccessibleName::of(*focus) : "nothing") << "\"";
      EXPECT_EQ(focus ? kit::AccessibleName::of(*focus) : "", c.keyboard);
      kit::EventInjector::pressKey(popup, kit::Key::Escape);
    });
    ASSERT_TRUE(AppHarness::click(daily));
    ASSERT_FALSE(daily.reportSelected());
  }
}

TEST_F(DailyPopupTest, ImpossibleAndBackwardDatesAreRefusedAndEscapeRestores) {
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  AppHarness::inPopup([&] {
    CalenderPopUp* calendar = panel_->calenderPopUpWindow();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforStartDate(), "2/30/2013"));
    EXPECT_TRUE(isRed(calendar->timeFieldforStartDate()));
    ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
    EXPECT_TRUE(panel_->bDailyStatiticsDisplayed()) << "Done keeps the popup while a date is impossible";
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforStartDate(), "3/14/2013"));
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforEndDate(), "3/1/2013"));
    ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
    EXPECT_TRUE(panel_->bDailyStatiticsDisplayed());
    EXPECT_FALSE(calendar->objAlertView().isHidden());
    EXPECT_EQ(calendar->objAlertView().alertMessageLable().stringValue(), text(1790));
    AppHarness::writePNG(*panel_->dailyStatisticsPopUp(), "daily-popup-end-before-start");
    kit::EventInjector::pressKey(*panel_->dailyStatisticsPopUp(), kit::Key::Escape);
  });
  ASSERT_TRUE(AppHarness::click(daily));
  EXPECT_FALSE(daily.reportSelected()) << "Escape after a fresh click leaves the report out";
  EXPECT_FALSE(panel_->dailyStatisticsPopUp()->isVisible());
  EXPECT_EQ(reportSetInMemory().find("6113"), std::string::npos);

  // Opened again from the edit control of a selected icon, Escape keeps the earlier range.
  AppHarness::inPopup([&] { ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame())); });
  ASSERT_TRUE(AppHarness::click(daily));
  const std::string chosen = reportSetInMemory();
  ASSERT_NE(chosen.find("6113"), std::string::npos);
  AppHarness::inPopup([&] {
    ASSERT_TRUE(AppHarness::replaceText(panel_->calenderPopUpWindow()->timeFieldforStartDate(), "3/10/2013"));
    kit::EventInjector::pressKey(*panel_->dailyStatisticsPopUp(), kit::Key::Escape);
  });
  ASSERT_TRUE(AppHarness::click(daily.editButton()));
  EXPECT_TRUE(daily.reportSelected());
  EXPECT_EQ(reportSetInMemory(), chosen);
}

TEST_F(ReportScreensTest, AnUnreadablePreferencesFileChangesNothingAndIsKeptAsideWhole) {
  // Not a preferences file: more than a megabyte of bytes that are no UTF-8 text.
  const std::string junk(1 << 21, '\xff');
  std::filesystem::create_directories(std::filesystem::path(prefsPath()).parent_path());
  std::ofstream(prefsPath(), std::ios::binary) << junk;
  setReports(settings(), {makeReport(ReportType::Snapshot), makeReport(ReportType::LogBook)});
  const std::string before = reportSetInMemory();
  Controller::sharedController().execute(2, 13);
  ASSERT_NE(piece<ReportHomeView>(), nullptr);
  EXPECT_EQ(reportSetInMemory(), before);
  // Reached as from the create-reports screen, the report set screen reads the file again.
  state().setBFromCreateReports(true);
  ReportSelectionView& panel = openReportSet().objReportSelection();
  EXPECT_EQ(settings().getName()->getFirstName(), "Ada") << "the name the home took stays";


  EXPECT_TRUE(panel.icon(ReportType::LogBook)->reportSelected());
  // Reading never changes the file: it is kept whole beside its place, and the next read finds none.
  EXPECT_FALSE(std::filesystem::exists(prefsPath()));
  const std::vector<std::filesystem::path> aside = vantrel_test::keptAside(prefsPath());
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream in(aside[0], std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(kept == junk) << "the file kept aside holds " << kept.size() << " bytes, not the " << junk.size() << " read";
}

TEST_F(ReportScreensTest, ReachedFromCreateReportsTheStoredSetReplacesThatScreensChoice) {
  setReports(settings(), {makeReport(ReportType::Snapshot), makeReport(ReportType::LogBook)});
  ASSERT_EQ(UpdateReportObject().reportSettingWrite(), 1);
  // The create-reports screen chose the modal day alone, for this run only.
  setReports(settings(), {makeReport(ReportType::ModalDay)});
  state().setBFromCreateReports(true);
  ReportSelectionView& panel = openReportSet().objReportSelection();
  EXPECT_FALSE(state().bFromCreateReports());
  EXPECT_TRUE(panel.icon(ReportType::Snapshot)->reportSelected());
  EXPECT_TRUE(panel.icon(ReportType::LogBook)->reportSelected());
  EXPECT_FALSE(panel.icon(ReportType::ModalDay)->reportSelected());
}

TEST_F(ReportScreensTest, PointerOverAnIconLightsItsLabelAndLeavingTheScreenKeepsTheSet) {
  ReportSelectionView& panel = openReportSet().objReportSelection();
  MyReportImageView& modal = *panel.icon(ReportType::ModalDay);
  const kit::Color grey = panel.label(ReportType::ModalDay)->textColor();
  ASSERT_TRUE(kit::EventInjector::mouseMove(app_.mainWindow(), kit::EventInjector::centerOf(modal)));
  EXPECT_EQ(panel.label(ReportType::ModalDay)->textColor().blue, ReportSelectionView::selectedColor().blue);
  ASSERT_TRUE(kit::EventInjector::mouseMove(app_.mainWindow(), {5, 5}));
  EXPECT_EQ(panel.label(ReportType::ModalDay)->textColor().blue, grey.blue);

  // Escape in the main window: the set is rebuilt and written, and the screen may be left.
  state().setBViewCanChange(false);
  ASSERT_TRUE(AppHarness::click(modal));
  ASSERT_TRUE(AppHarness::pressKey(app_.mainWindow(), kit::Key::Escape));
  EXPECT_TRUE(state().bViewCanChange());
  EXPECT_EQ(reportSetRecord(), "6110\t0\t0\t0\t0\t~\t6111\t0\t0\t0\t0\t");

  // Leaving through the navigation panel keeps what the screen shows, in memory and in the file.
  std::remove(prefsPath().c_str());
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(AppHarness::screenModelName(), "ReportHomeModel");
  EXPECT_EQ(reportSetRecord(), "6110\t0\t0\t0\t0\t~\t6111\t0\t0\t0\t0\t");
}

// Dates are calendar days throughout: east of UTC by 13 hours (where the fixed noon UTC is already
// 15 March), a typed range keeps its days.
TEST_F(DailyPopupTest, ARangeKeepsItsDaysFarEastOfUtc) {
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  setenv("TZ", "Etc/GMT-13", 1);
  tzset();
  MyReportImageView& daily = *panel_->icon(ReportType::DailyStatistics);
  AppHarness::inPopup([&] {
    CalenderPopUp* calendar = panel_->calenderPopUpWindow();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforStartDate(), "3/1/2013"));
    ASSERT_TRUE(AppHarness::replaceText(calendar->timeFieldforEndDate(), "3/15/2013"));
    ASSERT_TRUE(AppHarness::click(*panel_->doneButtonForTimerFrame()));
  });
  ASSERT_TRUE(AppHarness::click(daily));
  EXPECT_EQ(daily.settingsLabel().stringValue(), "15 days");
  EXPECT_EQ(reportSetInMemory(), "6110\t0\t0\t0\t0\t~\t6113\t0\t0\t0\t0\t3\t1\t2013\t3\t15\t2013\t");
  EXPECT_EQ(daily.startDate.day(), 1);
  EXPECT_EQ(daily.endDate.day(), 15);
  setenv("TZ", saved.c_str(), 1);
  tzset();
}

TEST_F(ReportScreensTest, ALegacyMeterIsOfferedFourReportsWhereReportsAreCreatedAndSixOnTheReportSet) {
  for (bool mode : {true, false}) {
    SCOPED_TRACE(mode);
    auto panel = std::make_shared<ReportSelectionView>(kit::Rect{180, 120, 800, 340});
    panel->createReportSelection({0, 0, 800, 340}, {20, 155, 110, 102}, true, mode, true);
    int shown = 0;
    for (unsigned id = 6110; id <= 6115; ++id) shown += panel->icon(static_cast<ReportType>(id)) != nullptr;
    EXPECT_EQ(shown, mode ? 4 : 6);
    app_.mainWindow().contentView().addSubview(panel);
    app_.writePNG(app_.mainWindow(), mode ? "legacy-four-reports" : "legacy-report-set");
    panel->removeFromSuperview();
  }
}

}  // namespace
