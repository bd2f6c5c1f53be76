// The create-reports screen as a person uses it, in the headless application: the name from the
// meter, the time-frame chooser (its list, typed dates, the calendars beside the fields, the
// inline alert and the status-bar buttons it turns off), the report icons, and the two buttons
// that open the viewer and print at once. Pictures of the screen are kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Application.h"
#include "ApplicationMenus.h"
#include "AutoSaveView.h"
#include "CalendarPlacement.h"
#include "CommaLocale.h"
#include "Control.h"
#include "Controller.h"
#include "CRptPreferencesFormatter.h"
#include "CreateReportsView.h"
#include "CReportSettingVO.h"
#include "CustomTabFromButton.h"
#include "DateFormatUtil.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetTriangle.h"
#include "HeadlessBackend.h"
#include "HiddenName.h"
#include "KitTestSupport.h"
#include "MyStatusBar.h"
#include "PdfInspector.h"
#include "PelloraView.h"
#include "PrintController.h"
#include "RecordingPrintService.h"
#include "ReportConfigTestSupport.h"
#include "ReportSetView.h"
#include "ReportType.h"
#include "ReportView.h"
#include "ReportViewerScreenModel.h"
#include "ReportsClassView.h"
#include "ScreenOperations.h"
#include "stDeviceObject.h"
#include "TabBarView.h"
#include "UpdateReportObject.h"

using vantrel::testing::AppHarness;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
CReportSettingVO& settings() { return CReportSettingVO::Instance(); }
bool isRed(const kit::TextField& field) { return field.textColor().red > 0.9 && field.textColor().green < 0.1; }

// The harness's today: Thursday 14 March 2013.
const CMRXDate kToday(3, 14, 2013);

CMRXDate day(int month, int d) { return CMRXDate(month, d, 2013); }
std::string shown(const CMRXDate& date) {
  return std::to_string(date.m_imonth) + "/" + std::to_string(date.m_iday) + "/" + std::to_string(date.m_iyear);
}

// The panels of a screen's main view (its direct pieces that are neither controls nor rule lines)
// that overlap another one, as "a / b" pairs: a panel reaching behind its neighbours shows
// through the gaps.
std::string describe(const kit::View& view) {
  const kit::Rect f = view.frame();
  std::ostringstream out;
  out << typeid(view).name() << " (" << f.x << ", " << f.y << ", " << f.width << " x " << f.height << ")";
  return out.str();
}

std::vector<std::string> overlappingPanels(kit::View& screen) {
  std::vector<kit::View*> panels;
  for (const auto& piece : screen.subviews())
    if (!piece->isHidden() && dynamic_cast<kit::Control*>(piece.get()) == nullptr &&
        std::min(piece->frame().width, piece->frame().height) > 2)
      panels.push_back(piece.get());
  std::vector<std::string> pairs;
  for (size_t i = 0; i < panels.size(); ++i) {
    for (size_t j = i + 1; j < panels.size(); ++j) {
      const kit::Rect common = panels[i]->frame().intersection(panels[j]->frame());
      if (common.width > 0.5 && common.height > 0.5)
        pairs.push_back(describe(*panels[i]) + " / " + describe(*panels[j]));
    }
  }
  return pairs;
}

// The main view of the screen on display.
kit::View* screenMainView() {
  for (const auto& piece : AppHarness::currentScreen())
    if (auto* view = dynamic_cast<ScreenMainView*>(piece.get())) return view;
  return nullptr;
}

class CreateReportsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto printing = std::make_unique<kit::RecordingPrintService>();
    printing_ = printing.get();
    kit::PrintService::setShared(std::move(printing));
    app_.launchForReports();
    // A first connection's defaults: a snapshot over the last two weeks.
    settings().Reset();
    UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  }
  void TearDown() override { kit::PrintService::setShared(std::make_unique<kit::RecordingPrintService>()); }

  CreateReportsView& open() {
    Controller::sharedController().execute(2, 8);
    CreateReportsView* view = AppHarness::currentPiece<CreateReportsView>();
    if (view == nullptr) throw std::runtime_error("no create-reports screen");
    return *view;
  }
  static MyStatusBar& statusBar() { return *AppHarness::currentPiece<MyStatusBar>(); }
  static CustomButton& printButton() { return statusBar().saveToMeter_button(); }
  static CustomButton& viewOnScreenButton() { return statusBar().cancelChanges_button(); }

  // Picks list entry `index` with the mouse.
  // Clicks a day in the open calendar of the chooser.
  static void pickInCalendar(TimeFrameComponentCreateReports& chooser, const CMRXDate& date) {
    kit::MonthCalendar* calendar = chooser.calendar();
    ASSERT_NE(calendar, nullptr);
    calendar->showMonth(date.m_iyear, date.m_imonth);
    const kit::Rect cell = calendar->dayRect({date.m_iyear, date.m_imonth, date.m_iday});
    ASSERT_GT(cell.width, 0);
    ASSERT_TRUE(AppHarness::click(*chooser.calendarWindow(), {cell.x + cell.width / 2, cell.y + cell.height / 2}));
  }
  static const CTimeFrameVO& storedFrame() { return *settings().getTimeFrame(); }

  // The meter's patient: Maria E Lindqvist, ID PT-20451, in mg/dL or in mmol/L.
  static void meterPatient(bool mmol) {
    stDeviceObject& u = stDeviceObject::sharedDevObj();
    std::strcpy(u.sz_FirstName_$ptname, "Maria");
    std::strcpy(u.sz_MiddleName_$ptname, "E");
    std::strcpy(u.sz_SecondName_$ptname, "Lindqvist");
    std::strcpy(u.sz_PatientID_$ptid, "PT-20451");
    u.nGluUnits_$gunits = mmol ? 0 : 1;
  }
  static MyCheckBox& hideBox(CreateReportsView& view) { return view.objNameController().nameModule().hideNameIdCheckBox(); }
  // The text of the report set saved as a PDF from the viewer on display.
  static std::string savedPdfText(const std::string& name) {
    const std::string path = AppHarness::artefactFolder() + "/" + name + ".pdf";
    std::string error;
    EXPECT_TRUE(ReportView::sharedReportView({})->fileNameforPDF(path, error)) << error;
    const vantrel_test::PdfInspector pdf(path);
    EXPECT_TRUE(pdf.ok()) << pdf.error();
    return pdf.text();
  }
  // The text of the last job printed, kept as an artefact.
  std::string printedText(const std::string& name) {
    if (printing_->jobs().empty()) return "(nothing printed)";
    const std::string path = AppHarness::artefactFolder() + "/" + name + ".pdf";
    std::ofstream(path, std::ios::binary) << printing_->jobs().back().contents;
    const vantrel_test::PdfInspector pdf(path);
    EXPECT_TRUE(pdf.ok()) << pdf.error();
    return pdf.text();
  }
  // The pages show the patient by the initials only.
  static ::testing::AssertionResult showsOnlyInitials(const std::string& text) {
    return vantrel_test::showsOnlyInitials(text, "MEL", {"Maria", "Lindqvist", "PT-20451", "ID#"});
  }
  std::string prefsFile() const { return app_.root() / "/Applications/Vantrel Obrixa/Reportsettting.mrx"; }

  AppHarness app_;
  kit::RecordingPrintService* printing_ = nullptr;
};

TEST_F(CreateReportsScreenTest, ScreenShowsTheNameTheLastTwoWeeksAndTheStoredReports) {
  CreateReportsView& view = open();
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  EXPECT_EQ(view.headerLabel().stringValue(), text(1062));
  EXPECT_EQ(printButton().title(), text(1216));
  EXPECT_EQ(viewOnScreenButton().title(), text(1323));
  EXPECT_TRUE(printButton().isEnabled() && viewOnScreenButton().isEnabled()) << "the stored set has a report";
  EXPECT_FALSE(app_.delegate().printEnabled()) << "Print belongs to the viewer";

  // The name comes from the meter.
  const NameModule& name = view.objNameController().nameModule();
  EXPECT_EQ(name.firstName(), "Ada");
  EXPECT_EQ(name.lastName(), "Lind");
  EXPECT_EQ(settings().getName()->getFirstName(), "Ada");

  // The last two weeks, read-only; the list holds the five choices.
  TimeFrameComponentCreateReports& chooser = view.objTimeFrameComponent();
  ASSERT_EQ(chooser.comboBoxTimeFrame().numberOfItems(), 5);
  EXPECT_EQ(chooser.comboBoxTimeFrame().indexOfSelectedItem(), 1);
  EXPECT_EQ(chooser.comboBoxTimeFrame().itemAtIndex(4), text(1521));
  EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(3, 1)));
  EXPECT_EQ(chooser.timeFieldforEndDate().stringValue(), shown(kToday));
  EXPECT_FALSE(chooser.timeFieldforStartDate().isEditable());
  EXPECT_TRUE(chooser.alertView().isHidden());
  EXPECT_TRUE(view.objReportSelectionView().model().icon(ReportType::Snapshot).selected);
  AppHarness::writePNG(app_.mainWindow(), "create-reports");
}

// A name typed with blanks, as the patient writes it, goes into the report settings and onto the
// pages as typed.
TEST_F(CreateReportsScreenTest, ANameTypedWithBlanksPrintsOnThePagesAsTyped) {
  CreateReportsView& view = open();
  const NameModule& name = view.objNameController().nameModule();
  ASSERT_TRUE(name.bEditMode());
  for (CustomTextField* field : {&name.firstNameTextfield(), &name.lastNameTextfield()}) {
    AppHarness::click(*field);
    kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
    AppHarness::typeText(app_.mainWindow(), field == &name.firstNameTextfield() ? "Mary Ann" : "Van der Berg");
  }
  EXPECT_EQ(name.firstNameTextfield().stringValue(), "Mary Ann");
  EXPECT_EQ(settings().getName()->getFirstName(), "Mary Ann");
  EXPECT_EQ(settings().getName()->getLastName(), "Van der Berg");
  AppHarness::writePNG(app_.mainWindow(), "name-with-blanks");

  ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));
  ASSERT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
  const std::string pdfPath = AppHarness::artefactFolder() + "/name-with-blanks.pdf";
  std::string error;
  ASSERT_TRUE(ReportView::sharedReportView({})->fileNameforPDF(pdfPath, error)) << error;
  const vantrel_test::PdfInspector pdf(pdfPath);
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  EXPECT_TRUE(pdf.findPhrase("Mary Ann Van der Berg", 1)) << pdf.text(1);
  pdf.renderPage(1, AppHarness::artefactFolder() + "/name-with-blanks-page.png", 100);
}

// The five panels lie in three rows with white gaps between them: the report icons' panel keeps
// to its row, and nothing is drawn between the name panel and the time-frame panel.
TEST_F(CreateReportsScreenTest, PanelsKeepToTheirRowsAndTheGapsBetweenThemStayWhite) {
  CreateReportsView& view = open();
  EXPECT_EQ(overlappingPanels(view), std::vector<std::string>{});
  const kit::Rect name = view.objNameController().nameModule().convertRectToWindow(
      view.objNameController().nameModule().bounds());
  const kit::Rect chooser = view.objTimeFrameComponent().convertRectToWindow(view.objTimeFrameComponent().bounds());
  const kit::Rect reports = view.objReportSelectionView().convertRectToWindow(view.objReportSelectionView().bounds());
  ASSERT_GT(chooser.x - name.maxX(), 4) << "the two panels leave a gap";
  EXPECT_LT(reports.maxY(), std::min(name.y, chooser.y)) << "the icons' panel ends under the row above it";
  EXPECT_NE(AppHarness::labelWithText(view, text(2005)), nullptr) << "the icons' panel shows its heading";

  const std::shared_ptr<kit::Image> picture = app_.mainWindow().snapshot();
  int grey = 0;
  for (double y = name.y + 1; y < name.maxY() - 1; y += 2)
    for (double x = name.maxX() + 1; x < chooser.x - 1; x += 1)
      if (!kittest::pixelAt(*picture, x, y).near({255, 255, 255, 255}, 3)) ++grey;
  EXPECT_EQ(grey, 0) << "pixels drawn in the gap between the name and time-frame panels";
  AppHarness::writePNG(app_.mainWindow(), "panels");
}

// The same for the other report screens and the meter's set-up screens: no panel reaches behind
// another one.
TEST_F(CreateReportsScreenTest, NoScreenHasPanelsReachingBehindOneAnother) {
  const struct {
    int category, tag;
    const char* model;
  } screens[] = {
      {2, 8, "CreateReportsModel"},          {2, 9, "ReportSetModel"},
      {2, 10, "TimeFramePreferenceModel"},   {2, 11, "GlucoseTargetPreferenceModel"},
      {2, 13, "ReportHomeModel"},            {2, 14, "AutoSavePreferenceModel"},
      {2, 15, "PrintColorModel"},            {2, 16, "QuickPrintModel"},
      {2, 0, "ReadyToCreateReportsViewModel"}, {2, 1, "NameConfirmationScreenModel"},
      {2, 2, "TimeframeScreenModel"},        {2, 3, "ReportsScreenModel"},
      {2, 4, "GlucoseTargetsScreenModel"},   {2, 5, "AutoSaveScreenModel"},
      {2, 6, "ReadyToCreateScreenModel"},    {1, 1, "EnterYourNameScreenModel"},
      {1, 2, "TimeDateLanguageScreenModel"}, {1, 5, "ProfileScreenModel"},
      {1, 6, "SettingsScreenModel"},         {1, 7, "InsulinSettingScreenModel"},
      {1, 8, "NotesComponentScreenModel"},   {1, 9, "ReminderComponentScreenModel"},
      {1, 11, "WeeklyPatternScreenModel"},   {1, 12, "InsulinCalculatorScreenModal"},
      {1, 13, "BackUpScreenViewModel"},      {1, 14, "PersonalizationScreenModel"},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.model);
    Controller::sharedController().execute(screen.category, screen.tag);
    AppHarness::runPending();
    ASSERT_EQ(AppHarness::screenModelName(), screen.model);
    kit::View* main = screenMainView();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(overlappingPanels(*main), std::vector<std::string>{});
  }
}

TEST_F(CreateReportsScreenTest, EachChoiceOfTheListIsStoredWithItsRange) {
  TimeFrameComponentCreateReports& chooser = open().objTimeFrameComponent();
  const struct {
    int index;
    CMRXDate start;
  } cases[] = {{0, day(3, 8)}, {1, day(3, 1)}, {2, day(2, 22)}, {3, day(2, 15)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(AppHarness::clickListEntry(chooser.comboBoxTimeFrame(), c.index));
    EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(c.start));
    EXPECT_EQ(chooser.timeFieldforEndDate().stringValue(), shown(kToday));
    ASSERT_TRUE(chooser.isValidate());
    EXPECT_EQ(storedFrame().getType(), static_cast<unsigned>(c.index));
    EXPECT_EQ(storedFrame().getStartDate().Compare(c.start), 0);
    EXPECT_EQ(storedFrame().getEndDate().Compare(kToday), 0);
  }
}

TEST_F(CreateReportsScreenTest, TypedCustomRangeIsTestedWhileTypedAndStored) {
  CreateReportsView& view = open();
  TimeFrameComponentCreateReports& chooser = view.objTimeFrameComponent();
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.comboBoxTimeFrame(), 4));
  ASSERT_TRUE(chooser.timeFieldforStartDate().isEditable());

  // Too short to test yet, then no date at all: red, buttons off.
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforStartDate(), "3/5/13"));
  EXPECT_TRUE(isRed(chooser.timeFieldforStartDate()));
  EXPECT_FALSE(viewOnScreenButton().isEnabled());
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforStartDate(), "2/30/2013"));
  EXPECT_TRUE(isRed(chooser.timeFieldforStartDate()));

  // A whole range: black, buttons on, the day count of 5-18 March stored as typed.
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforStartDate(), "3/5/2013"));
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforEndDate(), "3/13/2013"));
  EXPECT_FALSE(isRed(chooser.timeFieldforStartDate()));
  EXPECT_FALSE(isRed(chooser.timeFieldforEndDate()));
  EXPECT_TRUE(viewOnScreenButton().isEnabled() && printButton().isEnabled());
  ASSERT_TRUE(chooser.isValidate());
  EXPECT_EQ(storedFrame().getType(), 4u);
  EXPECT_EQ(storedFrame().getStartDate().Compare(day(3, 5)), 0);
  EXPECT_EQ(storedFrame().getEndDate().Compare(day(3, 13)), 0);

  // An end before the start: the alert tells why, the buttons go off, the frame is in error.
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforEndDate(), "3/4/2013"));
  EXPECT_FALSE(chooser.alertView().isHidden());
  EXPECT_EQ(chooser.alertView().alertMessageLable().stringValue(), text(1790));
  EXPECT_FALSE(viewOnScreenButton().isEnabled());
  EXPECT_EQ(storedFrame().getError(), 1);
  AppHarness::writePNG(app_.mainWindow(), "end-before-start");
  // Neither button starts reports now.
  ASSERT_FALSE(AppHarness::click(viewOnScreenButton()) && ReportViewerScreenModel::currentViewer());
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");

  // A preset ends it.
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.comboBoxTimeFrame(), 0));
  EXPECT_TRUE(chooser.alertView().isHidden());
  EXPECT_TRUE(viewOnScreenButton().isEnabled());
  EXPECT_EQ(storedFrame().getError(), 0);
}

TEST_F(CreateReportsScreenTest, CalendarsPickDatesAndLockTheListWhileOpen) {
  TimeFrameComponentCreateReports& chooser = open().objTimeFrameComponent();
  // A calendar button over a preset: the list turns to the custom range, the fields stay.
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton1()));
  ASSERT_NE(chooser.calendarWindow(), nullptr);
  EXPECT_EQ(chooser.comboBoxTimeFrame().indexOfSelectedItem(), 4);
  EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(3, 1)));
  EXPECT_FALSE(chooser.comboBoxTimeFrame().isEnabled());
  EXPECT_FALSE(chooser.calenderButton1().isEnabled());
  EXPECT_FALSE(chooser.calenderButton2().isEnabled());
  EXPECT_FALSE(chooser.isValidate()) << "a screen with an open calendar may not be left";
  EXPECT_FALSE(state().bViewCanChange());
  AppHarness::writePNG(app_.mainWindow(), "calendar-open");
  AppHarness::writePNG(*chooser.calendarWindow(), "calendar");

  pickInCalendar(chooser, day(3, 5));
  EXPECT_EQ(chooser.calendarWindow(), nullptr);
  EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(3, 5)));
  EXPECT_TRUE(chooser.comboBoxTimeFrame().isEnabled());
  EXPECT_TRUE(chooser.calenderButton1().isEnabled() && chooser.calenderButton2().isEnabled());
  EXPECT_TRUE(chooser.timeFieldforStartDate().isEditable());
  EXPECT_TRUE(state().bViewCanChange());
  ASSERT_TRUE(chooser.isValidate());
  EXPECT_EQ(storedFrame().getStartDate().Compare(day(3, 5)), 0);

  // Tomorrow as the end: the alert, the buttons off until a valid date is taken.
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton2()));
  pickInCalendar(chooser, day(3, 15));
  EXPECT_EQ(chooser.alertView().alertMessageLable().stringValue(), text(1511));
  EXPECT_FALSE(chooser.alertView().isHidden());
  EXPECT_FALSE(printButton().isEnabled());
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton1()));
  pickInCalendar(chooser, day(3, 15));
  EXPECT_EQ(chooser.alertView().alertMessageLable().stringValue(), text(1510));
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton1()));
  pickInCalendar(chooser, day(3, 10));
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton2()));
  pickInCalendar(chooser, day(3, 12));
  EXPECT_TRUE(chooser.alertView().isHidden());
  EXPECT_TRUE(printButton().isEnabled());

  // Escape in the main window closes an open calendar without a date and gives the list back.
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton1()));
  ASSERT_NE(chooser.calendarWindow(), nullptr);
  AppHarness::pressKey(app_.mainWindow(), kit::Key::Escape);
  EXPECT_EQ(chooser.calendarWindow(), nullptr);
  EXPECT_TRUE(chooser.comboBoxTimeFrame().isEnabled());
  EXPECT_TRUE(state().bViewCanChange());
  EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(3, 10)));
  // So does Escape in the calendar itself, which has the keyboard.
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton1()));
  ASSERT_NE(chooser.calendarWindow(), nullptr);
  AppHarness::pressKey(*chooser.calendarWindow(), kit::Key::Escape);
  EXPECT_EQ(chooser.calendarWindow(), nullptr);
  EXPECT_TRUE(chooser.comboBoxTimeFrame().isEnabled());
  EXPECT_TRUE(state().bViewCanChange());
  EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(3, 10)));

  // A calendar open when the screen goes is torn down with it.
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton2()));
  open();
  EXPECT_TRUE(state().bViewCanChange());
  for (kit::Window* window : AppHarness::visibleWindows()) EXPECT_EQ(window, &app_.mainWindow());
}

// A calendar closed without a day taken, by Escape in it or in the main window, leaves the time
// frame as it was: "Last 2 weeks" stays with its dates, on the screen and in the settings.
TEST_F(CreateReportsScreenTest, ACalendarClosedWithoutADayLeavesTheTimeFrameAsItWas) {
  struct Case {
    const char* what;
    bool start;
    bool inCalendar;  // Escape in the calendar, else in the main window
  };
  const Case cases[] = {{"start, Escape in the calendar", true, true},
                        {"end, Escape in the calendar", false, true},
                        {"start, Escape in the main window", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeFrameComponentCreateReports& chooser = open().objTimeFrameComponent();
    ASSERT_EQ(chooser.comboBoxTimeFrame().selectedTitle(), text(1445)) << "the last two weeks to start with";
    ASSERT_TRUE(AppHarness::click(c.start ? chooser.calenderButton1() : chooser.calenderButton2()));
    ASSERT_NE(chooser.calendarWindow(), nullptr);
    AppHarness::pressKey(c.inCalendar ? *chooser.calendarWindow() : app_.mainWindow(), kit::Key::Escape);
    EXPECT_EQ(chooser.calendarWindow(), nullptr);
    EXPECT_EQ(chooser.comboBoxTimeFrame().selectedTitle(), text(1445));
    EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(3, 1)));
    EXPECT_EQ(chooser.timeFieldforEndDate().stringValue(), shown(kToday));
    EXPECT_FALSE(chooser.timeFieldforStartDate().isEditable()) << "a preset's dates are not typed";
    EXPECT_TRUE(chooser.comboBoxTimeFrame().isEnabled());
    ASSERT_TRUE(chooser.isValidate());
    EXPECT_EQ(storedFrame().getType(), 1u);
    EXPECT_EQ(storedFrame().getStartDate().Compare(day(3, 1)), 0);
    AppHarness::writePNG(app_.mainWindow(), std::string("calendar-closed-") + (c.start ? "start" : "end"));
  }
  // A day taken makes it a custom range.
  TimeFrameComponentCreateReports& chooser = open().objTimeFrameComponent();
  ASSERT_TRUE(AppHarness::click(chooser.calenderButton1()));
  pickInCalendar(chooser, day(3, 5));
  EXPECT_EQ(chooser.comboBoxTimeFrame().selectedTitle(), text(1521));
  ASSERT_TRUE(chooser.isValidate());
  EXPECT_EQ(storedFrame().getType(), 4u);
}

// Each calendar of the chooser opens next to its own date field, clear of the other one, inside
// the main window (all on the screen: the calendar is a window of its own).
TEST_F(CreateReportsScreenTest, CalendarsOpenNextToTheirFieldsInsideTheWindow) {
  TimeFrameComponentCreateReports& chooser = open().objTimeFrameComponent();
  const kit::Rect window = app_.mainWindow().contentRect();
  const auto onScreen = [&window](kit::View& field, kit::View& button) {
    return CalendarPlacement::unite(field.convertRectToWindow(field.bounds()), button.convertRectToWindow(button.bounds()))
        .offsetBy(window.x, window.y);
  };
  const kit::Rect startRow = onScreen(chooser.timeFieldforStartDate(), chooser.calenderButton1());
  const kit::Rect endRow = onScreen(chooser.timeFieldforEndDate(), chooser.calenderButton2());
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start ? "start" : "end");
    ASSERT_TRUE(AppHarness::click(start ? chooser.calenderButton1() : chooser.calenderButton2()));
    ASSERT_NE(chooser.calendarWindow(), nullptr);
    const kit::Rect box = chooser.calendarWindow()->contentRect();
    EXPECT_EQ(reportconfigtest::calendarPlacementFaults(box, window, start ? startRow : endRow, start ? endRow : startRow), "");
    AppHarness::writePNG(*chooser.calendarWindow(), start ? "start-calendar" : "end-calendar");
    AppHarness::pressKey(*chooser.calendarWindow(), kit::Key::Escape);
    EXPECT_EQ(chooser.calendarWindow(), nullptr);
  }
}

// A calendar still open when the window it opened over goes first (the program closing) goes
// with its chooser, without reaching back into the window that is gone.
TEST_F(CreateReportsScreenTest, ACalendarOutlivingItsWindowGoesWithItsChooser) {
  auto host = std::make_unique<kit::Window>(kit::Rect(100, 100, 500, 300), kit::Window::Titled);
  auto chooser = std::make_shared<TimeFrameComponentCreateReports>(kit::Rect(20, 20, 400, 200));
  host->contentView().addSubview(chooser);
  host->makeKeyAndOrderFront();
  ASSERT_TRUE(AppHarness::click(chooser->calenderButton1()));
  const kit::Window* calendar = chooser->calendarWindow();
  ASSERT_NE(calendar, nullptr);
  host.reset();
  chooser.reset();
  AppHarness::runPending();
  const std::vector<kit::Window*> shown = AppHarness::visibleWindows();
  EXPECT_EQ(std::find(shown.begin(), shown.end(), calendar), shown.end());
}

TEST_F(CreateReportsScreenTest, AModuleInErrorKeepsTheButtonsOffForAValidRange) {
  CreateReportsView& view = open();
  // Auto-save ticked without a file-name format.
  ASSERT_NE(view.objAutoSaveView(), nullptr);
  ASSERT_TRUE(AppHarness::click(static_cast<AutoSaveView&>(view.objAutoSaveView()->moduleView()).autoSaveCheckBox()));
  ASSERT_EQ(settings().getAutoSave()->getError(), 1);
  TimeFrameComponentCreateReports& chooser = view.objTimeFrameComponent();
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.comboBoxTimeFrame(), 2));
  EXPECT_FALSE(printButton().isEnabled());
  EXPECT_FALSE(viewOnScreenButton().isEnabled());
}

TEST_F(CreateReportsScreenTest, EntryRecountsAPresetKeepsACustomRangeAndTheViewersChoices) {
  // Type 2 stored with old dates: counted back from today again.
  auto frame = std::make_shared<CTimeFrameVO>();
  frame->setType(2);
  frame->setStartDate(day(1, 1));
  frame->setEndDate(day(1, 21));
  settings().setTimeFrame(frame);
  open();
  EXPECT_EQ(storedFrame().getStartDate().Compare(day(2, 22)), 0);
  EXPECT_EQ(storedFrame().getEndDate().Compare(kToday), 0);

  // A custom range keeps its dates.
  frame = std::make_shared<CTimeFrameVO>();
  frame->setType(4);
  frame->setStartDate(day(2, 3));
  frame->setEndDate(day(2, 9));
  settings().setTimeFrame(frame);
  TimeFrameComponentCreateReports& chooser = open().objTimeFrameComponent();
  EXPECT_EQ(chooser.timeFieldforStartDate().stringValue(), shown(day(2, 3)));
  EXPECT_EQ(chooser.timeFieldforEndDate().stringValue(), shown(day(2, 9)));
  EXPECT_TRUE(chooser.timeFieldforEndDate().isEditable());

  // A time frame without dates becomes the last two weeks.
  settings().setTimeFrame(std::make_shared<CTimeFrameVO>());
  state().setBFromViewReports(true);
  open();
  EXPECT_EQ(storedFrame().getType(), 1u);
  EXPECT_EQ(storedFrame().getStartDate().Compare(day(3, 1)), 0);
}

// The daily statistics report keeps a date range of its own, which it takes from the time frame
// when the screen opens and which only its own tile's popup changes: a range typed afterwards
// moves every other report. Its pages say which range they cover.
TEST_F(CreateReportsScreenTest, ATypedRangeLeavesTheDailyStatisticsRangeWhichItsPagesName) {
  auto set = std::make_shared<CReportSetVO>();
  for (ReportType type : {ReportType::Snapshot, ReportType::DailyStatistics}) {
    auto report = std::make_shared<CReportVO>();
    report->setReportType(static_cast<unsigned>(type));
    set->setReportSet(report, set->count());
  }
  settings().setReportSet(set);
  CreateReportsView& view = open();
  const ReportSelectionModel& panel = view.objReportSelectionView().model();
  ASSERT_TRUE(panel.icon(ReportType::DailyStatistics).selected);
  EXPECT_EQ(panel.icon(ReportType::DailyStatistics).settingsLabel, "14 days") << "1-14 March, from the time frame";

  TimeFrameComponentCreateReports& chooser = view.objTimeFrameComponent();
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.comboBoxTimeFrame(), 4));
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforStartDate(), "3/2/2013"));
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforEndDate(), "3/13/2013"));
  ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));
  PrintController* viewer = ReportViewerScreenModel::currentViewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(AppHarness::clickListEntry(viewer->reportViewer().reportList(), 1));
  AppHarness::writePNG(app_.mainWindow(), "daily-statistics-on-screen");
  const CReportSetVO& shown = *settings().getReportSet();
  const CTimeFrameVO& snapshot = *shown.getReportSet(0)->getTimeFrame();
  const CTimeFrameVO& daily = *shown.getReportSet(1)->getTimeFrame();
  ASSERT_EQ(shown.getReportSet(1)->getReportType(), static_cast<unsigned>(ReportType::DailyStatistics));
  EXPECT_EQ(snapshot.getStartDate().Compare(day(3, 2)), 0);
  EXPECT_EQ(snapshot.getEndDate().Compare(day(3, 13)), 0);
  EXPECT_EQ(daily.getStartDate().Compare(day(3, 1)), 0) << "the daily statistics range is its own";
  EXPECT_EQ(daily.getEndDate().Compare(kToday), 0);

  // Every daily statistics page names its range beside its day; the snapshot names the typed one.
  const std::string pdfPath = AppHarness::artefactFolder() + "/typed-range.pdf";
  std::string error;
  ASSERT_TRUE(ReportView::sharedReportView({})->fileNameforPDF(pdfPath, error)) << error;
  const vantrel_test::PdfInspector pdf(pdfPath);
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  const DateFormatUtil dates;
  const auto range = [&](const CMRXDate& from, const CMRXDate& to, int days) {
    return dates.longDateFormatWithMonthShortNameFirst(from) + " - " + dates.longDateFormatWithMonthShortNameFirst(to) +
           " (" + std::to_string(days) + " " + text(1847) + ")";
  };
  const std::vector<std::string> pages = pdf.pageTexts();
  int dailyPages = 0;
  for (const std::string& page : pages) {
    if (page.find(text(1071)) == std::string::npos) continue;
    ++dailyPages;
    EXPECT_NE(page.find(text(2006) + ": " + range(day(3, 1), kToday, 14)), std::string::npos) << page;
  }
  EXPECT_GT(dailyPages, 0);
  EXPECT_NE(pages.at(0).find(range(day(3, 2), day(3, 13), 12)), std::string::npos) << pages.at(0);
}

TEST_F(CreateReportsScreenTest, NameModuleStateFollowsTheStoredName) {
  const struct {
    const char *first, *middle, *last, *id;
    unsigned state;
  } cases[] = {{"", "", "Lind", "", 4}, {"", "", "", "", 2}, {"Ada", "M", "Lind", "PT-1", 0}, {"Ada", "", "Lind", "", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.last);
    CNameVO& name = *settings().getName();
    name.setFirstName(c.first);
    name.setMiddleName(c.middle);
    name.setLastName(c.last);
    name.setPatientID(c.id);
    name.setHideName(1);
    // Back from the viewer: the stored name stays as it is (no refresh from the meter).
    state().setBFromViewReports(true);
    const NameModule& module = open().objNameController().nameModule();
    EXPECT_EQ(module.lastName(), c.last);
    EXPECT_EQ(module.firstName(), c.first);
    // The box shows the stored choice, which the panel's push into the settings keeps.
    EXPECT_EQ(module.hideNameIdCheckBox().state(), 1);
    EXPECT_EQ(settings().getName()->isHideName(), 1);
    EXPECT_FALSE(state().bFromViewReports());
    // The module then enters its edit state once: the display state plus one.
    EXPECT_EQ(module.nameModuleState(), c.state + 1);
  }
}

TEST_F(CreateReportsScreenTest, ViewOnScreenAndPrintStartOnlyWithAReportChosen) {
  CreateReportsView& view = open();
  ReportSelectionView& panel = view.objReportSelectionView();
  // No report chosen: both buttons do nothing.
  ASSERT_NE(panel.icon(ReportType::Snapshot), nullptr);
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::Snapshot)));
  ASSERT_FALSE(panel.model().icon(ReportType::Snapshot).selected);
  AppHarness::click(viewOnScreenButton());
  AppHarness::click(printButton());
  EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
  EXPECT_TRUE(printing_->jobs().empty());

  // Modal day and logbook over the last week, on screen.
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::ModalDay)));
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::LogBook)));
  ASSERT_TRUE(AppHarness::clickListEntry(view.objTimeFrameComponent().comboBoxTimeFrame(), 0));
  AppHarness::writePNG(app_.mainWindow(), "modal-day-logbook-chosen");
  ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));
  PrintController* viewer = ReportViewerScreenModel::currentViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(state().isViewClicked());
  EXPECT_EQ(viewer->reportViewer().reportList().numberOfItems(), 2);
  EXPECT_TRUE(app_.delegate().printEnabled());
  const auto& set = *settings().getReportSet();
  EXPECT_EQ(set.getReportSet(0)->getReportType(), static_cast<unsigned>(ReportType::ModalDay));
  EXPECT_EQ(set.getReportSet(1)->getReportType(), static_cast<unsigned>(ReportType::LogBook));
  EXPECT_EQ(set.getReportSet(2), nullptr);
  EXPECT_EQ(storedFrame().getStartDate().Compare(day(3, 8)), 0);

  // Modify: the same choices are back.
  ASSERT_TRUE(AppHarness::click(viewer->reportViewer().modifyButton()));
  CreateReportsView* again = AppHarness::currentPiece<CreateReportsView>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->objTimeFrameComponent().comboBoxTimeFrame().indexOfSelectedItem(), 0);
  EXPECT_TRUE(again->objReportSelectionView().model().icon(ReportType::ModalDay).selected);
  EXPECT_TRUE(again->objReportSelectionView().model().icon(ReportType::LogBook).selected);
  EXPECT_FALSE(again->objReportSelectionView().model().icon(ReportType::Snapshot).selected);

  // Print: the viewer opens and the set goes to the printer at once, portrait, one job.
  printing_->setPrinters({"Office"});
  ASSERT_TRUE(AppHarness::click(printButton()));
  ASSERT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
  ASSERT_EQ(printing_->jobs().size(), 1u);
  EXPECT_FALSE(std::ifstream(printing_->jobs()[0].path).good()) << "no print file is left";
}

// The hide box, ticked and cleared by a click alone (no key typed after it), is the choice for
// the reports at once: the pages on screen, the saved PDF and the printed pages then show the
// initials and no patient ID, and the box is ticked again after Modify.
TEST_F(CreateReportsScreenTest, TheHideBoxClickedAloneKeepsTheNameAndIdOffEveryPageAndStaysAfterModify) {
  printing_->setPrinters({"Office"});
  for (bool mmol : {false, true}) {
    SCOPED_TRACE(mmol ? "mmol/L" : "mg/dL");
    meterPatient(mmol);
    CreateReportsView& view = open();
    ASSERT_EQ(hideBox(view).state(), 0);
    ASSERT_FALSE(hideBox(view).isHidden());
    ASSERT_TRUE(AppHarness::click(hideBox(view)));
    ASSERT_EQ(hideBox(view).state(), 1);
    EXPECT_EQ(settings().getName()->isHideName(), 1) << "the click alone reaches the report settings";
    AppHarness::writePNG(app_.mainWindow(), std::string("hide-ticked-") + (mmol ? "mmol" : "mgdl"));

    ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));
    ASSERT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
    AppHarness::writePNG(app_.mainWindow(), std::string("hidden-on-screen-") + (mmol ? "mmol" : "mgdl"));
    const std::string saved = savedPdfText(std::string("hidden-") + (mmol ? "mmol" : "mgdl"));
    EXPECT_TRUE(showsOnlyInitials(saved));

    // Modify: the box is still ticked, and Print prints the initials only.
    ASSERT_TRUE(AppHarness::click(ReportViewerScreenModel::currentViewer()->reportViewer().modifyButton()));
    CreateReportsView* again = AppHarness::currentPiece<CreateReportsView>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(hideBox(*again).state(), 1) << "the tick is kept after Modify";
    const size_t jobs = printing_->jobs().size();
    ASSERT_TRUE(AppHarness::click(printButton()));
    ASSERT_EQ(printing_->jobs().size(), jobs + 1);
    const std::string printed = printedText(std::string("hidden-printed-") + (mmol ? "mmol" : "mgdl"));
    EXPECT_TRUE(showsOnlyInitials(printed));

    // Cleared by a click: the whole name and the ID are back.
    ASSERT_TRUE(AppHarness::click(ReportViewerScreenModel::currentViewer()->reportViewer().modifyButton()));
    CreateReportsView& last = *AppHarness::currentPiece<CreateReportsView>();
    ASSERT_TRUE(AppHarness::click(hideBox(last)));
    EXPECT_EQ(settings().getName()->isHideName(), 0);
    ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));
    const std::string shown = savedPdfText(std::string("shown-") + (mmol ? "mmol" : "mgdl"));
    EXPECT_NE(shown.find("Maria E Lindqvist"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ID#PT-20451"), std::string::npos) << shown;
    Controller::sharedController().execute(0, 1);  // leaves the reports for the next round
  }
}

// Auto-save's files, by each file-name format, as they land on disk: with the hide box clear
// they carry the name and ID as the format says; ticked, no name and no ID (the initials the
// pages show where the name goes), the date and the serial-number format as before.
TEST_F(CreateReportsScreenTest, AutoSavedFilesLeaveTheNameAndIdOutOfTheirNamesWhileTheHideBoxIsTicked) {
  struct Case {
    unsigned format;
    bool hidden;
    const char* expected;  // the file's name on disk
  };
  const Case cases[] = {
      {1, false, "Lindqvist_Maria_E_031413.pdf"}, {1, true, "M E L_031413.pdf"},
      {2, false, "PT-20451_031413.pdf"},          {2, true, "DOS4812073365_031413.pdf"},
      {3, false, "PT-20451_Lindqvist_031413.pdf"}, {3, true, "M E L_031413.pdf"},
      {4, false, "DOS4812073365_031413.pdf"},     {4, true, "DOS4812073365_031413.pdf"},
  };
  auto& headless = dynamic_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << (c.hidden ? ", hide box ticked" : ", hide box clear"));
    const std::string folder = app_.root() / ("/home/saved-" + std::to_string(++round));
    meterPatient(false);
    std::strcpy(stDeviceObject::sharedDevObj().sz_SerialNumber, "DOS4812073365");
    CreateReportsView& view = open();
    auto& editor = static_cast<AutoSaveView&>(view.objAutoSaveView()->moduleView());
    if (editor.autoSaveCheckBox().state() == 0) {
      ASSERT_TRUE(AppHarness::click(editor.autoSaveCheckBox()));
    }
    ASSERT_TRUE(AppHarness::clickListEntry(editor.comboBoxInAutoSave(), static_cast<int>(c.format)));
    headless.setPanelHandler([&](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {folder}}; });
    ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
    headless.setPanelHandler(nullptr);
    if ((hideBox(view).state() != 0) != c.hidden) {
      ASSERT_TRUE(AppHarness::click(hideBox(view)));
    }
    ASSERT_EQ(settings().getName()->isHideName(), c.hidden ? 1 : 0);
    EXPECT_EQ(editor.selectedFileFormat().stringValue(), c.expected) << "the sample shows the name the file gets";
    AppHarness::writePNG(app_.mainWindow(), "auto-save-" + std::to_string(round));

    ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));
    ASSERT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
    std::vector<std::string> saved;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) saved.push_back(entry.path().filename().string());
    EXPECT_EQ(saved, std::vector<std::string>{c.expected}) << error.message();
    if (c.hidden) {
      for (const std::string& name : saved) {
        for (const char* part : {"Lindqvist", "Maria", "PT-20451"}) EXPECT_EQ(name.find(part), std::string::npos) << name;
      }
    }
    Controller::sharedController().execute(0, 1);  // leaves the reports for the next round
  }
}

// A fresh Meal Event popup on a meter in mmol/L starts from the targets 70-130 mg/dL before and
// 100-180 after meals, shown as 3.9-7.2 and 5.6-10.0. Confirmed unchanged, on each screen that
// shows the popup, the report keeps them to the mg/dL (5.6 turned back would be 101), the
// preferences file too where the screen writes it; the set then drawn for a meter in mg/dL
// prints them as they were.
// For a user whose decimal character is a point or a comma (then in a real decimal-comma locale).
class CreateReportsDecimalTest : public vantrel_test::InUsersLocale<CreateReportsScreenTest> {};
INSTANTIATE_TEST_SUITE_P(UsersDecimal, CreateReportsDecimalTest, vantrel_test::kBothDecimals, vantrel_test::decimalName);

TEST_P(CreateReportsDecimalTest, AFreshMmolMealPopupConfirmedUnchangedKeepsItsExactMgdlTargetsOnEveryScreen) {
  struct Screen {
    const char* name;
    int tag;          // the report screen's tag
    bool writesFile;  // the screen writes the preferences file when the popup is confirmed
    std::function<ReportSelectionView&()> panel;
  };
  const Screen screens[] = {
      {"Create Reports", 8, true, []() -> ReportSelectionView& { return AppHarness::currentPiece<CreateReportsView>()->objReportSelectionView(); }},
      {"the guided set-up's report step", 3, false,
       []() -> ReportSelectionView& { return AppHarness::currentPiece<ReportsClassView>()->newReportSelectionView(); }},
      {"Report Set", 9, true, []() -> ReportSelectionView& { return AppHarness::currentPiece<ReportSetView>()->objReportSelection(); }},
  };
  const std::string kept = "6114\t70\t130\t100\t180\t";
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    std::filesystem::remove(prefsFile());
    settings().Reset();
    UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
    stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;
    Controller::sharedController().execute(2, screen.tag);
    ReportSelectionView& panel = screen.panel();
    ASSERT_FALSE(panel.model().icon(ReportType::MealEventAverages).selected);
    std::vector<std::string> shown;
    AppHarness::inPopup([&] {
      GlucoseTargetTriangle* meal = panel.glucoseTriangleWindowMeal();
      ASSERT_NE(meal, nullptr);
      for (CustomTextField* field : {&meal->glucoseTargetMinField(), &meal->glucoseTargetMaxField(),
                                     &meal->afterMealGlucoseTargetMinField(), &meal->afterMealGlucoseTargetMaxField()})
        shown.push_back(field->stringValue());
      AppHarness::writePNG(*meal, "fresh-meal-popup-" + std::to_string(screen.tag));
      ASSERT_TRUE(AppHarness::click(meal->editButtonForGlucoseTarget()));
    });
    ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
    EXPECT_EQ(shown, (std::vector<std::string>{local("3.9"), local("7.2"), local("5.6"), local("10.0")}));
    ASSERT_TRUE(panel.model().icon(ReportType::MealEventAverages).selected);
    const std::string inMemory = CRptPreferencesFormatter().GetSelectReportDetails(settings());
    EXPECT_NE(inMemory.find(kept), std::string::npos) << inMemory;
    if (screen.writesFile) {
      const std::vector<std::string> file = reportconfigtest::preferencesRecords(prefsFile());
      ASSERT_GT(file.size(), 2u);
      EXPECT_NE(file[2].find(kept), std::string::npos) << file[2];
    }

    // The screen left, the same set on a meter in mg/dL: the meal-event page names the targets
    // as they were.
    Controller::sharedController().execute(0, 1);
    EXPECT_NE(CRptPreferencesFormatter().GetSelectReportDetails(settings()).find(kept), std::string::npos);
    stDeviceObject::sharedDevObj().nGluUnits_$gunits = 1;
    CreateReportsView& view = open();
    ASSERT_TRUE(view.objReportSelectionView().model().icon(ReportType::MealEventAverages).selected);
    ASSERT_TRUE(AppHarness::click(viewOnScreenButton()));

    ASSERT_NE(ReportViewerScreenModel::currentViewer(), nullptr);
    const std::string page = savedPdfText(std::string("meal-targets-after-") + std::to_string(screen.tag));
    EXPECT_NE(page.find("Before meal:70 - 130 mg/dL"), std::string::npos) << page;
    EXPECT_NE(page.find("After meal:100 - 180 mg/dL"), std::string::npos) << page;
    Controller::sharedController().execute(0, 1);  // leaves the reports for the next round
  }
}

// With another patient's name in the report preferences (hidden), Create Reports shows the
// meter's; going on to the Report Set screen and choosing a report writes the preferences file
// with that name and the hide box as the person left it.
TEST_F(CreateReportsScreenTest, TheFileWrittenFromTheReportSetScreenHoldsTheNameCreateReportsShowed) {
  std::filesystem::create_directories(std::filesystem::path(prefsFile()).parent_path());
  for (int hide : {1, 0}) {
    SCOPED_TRACE(hide);
    std::ofstream(prefsFile(), std::ios::binary) << "Anna\tB\tSvensson\tID9\t1\t\r\n1\t\r\n6110\t0\t0\t0\t0\t\r\n"
                                                    "0\t70\t180\t65\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n";
    meterPatient(false);
    UpdateReportObject().readReportSettingMrx();  // as when the meter was read
    ScreenOperations::setTabsState(false);         // report mode, as the report tab leaves it
    CreateReportsView& view = open();
    EXPECT_EQ(view.objNameController().nameModule().firstNameTextfield().stringValue(), "Maria");
    ASSERT_EQ(hideBox(view).state(), 1) << "the stored choice";
    if (hide == 0) {
      ASSERT_TRUE(AppHarness::click(hideBox(view)));
    }

    kit::Label* item = AppHarness::labelWithText(app_.mainWindow().contentView(), text(1236));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(AppHarness::click(*item));
    ReportSetView* reportSet = AppHarness::currentPiece<ReportSetView>();
    ASSERT_NE(reportSet, nullptr) << AppHarness::screenModelName();
    ASSERT_TRUE(AppHarness::click(*reportSet->objReportSelection().icon(ReportType::LogBook)));
    const std::vector<std::string> file = reportconfigtest::preferencesRecords(prefsFile());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0], "Maria\tE\tLindqvist\tPT-20451\t" + std::to_string(hide) + "\t");
    EXPECT_NE(file[2].find("6112"), std::string::npos) << "the report chosen there is written: " << file[2];

    // Back on Create Reports, the box is as the person left it.
    state().setBFromCreateReports(false);
    EXPECT_EQ(hideBox(open()).state(), hide);
    Controller::sharedController().execute(0, 1);
  }
}

// An end date after today: the Meter tab and View, Meter Mode are refused and everything stays
// on Create Reports and report mode; once the date is mended the next click on the tab switches.
TEST_F(CreateReportsScreenTest, ARefusedMeterTabLeavesTabsAndMenuOnReportsAndTheNextClickSwitches) {
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 1;
  ScreenOperations::setTabsState(false);
  app_.delegate().setReportMenuState(1);
  app_.delegate().setMeterMenuState(0);
  CreateReportsView& view = open();
  TimeFrameComponentCreateReports& chooser = view.objTimeFrameComponent();
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.comboBoxTimeFrame(), 4));
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforStartDate(), "3/1/2013"));
  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforEndDate(), "3/15/2013"));
  CustomTabFromButton& tabs = app_.delegate().pelloraView()->newBar()->objCustomTabFromButton();
  const auto onReports = [&] {
    EXPECT_EQ(AppHarness::screenModelName(), "CreateReportsModel");
    EXPECT_EQ(tabs.firstTab().state(), 0);
    EXPECT_EQ(tabs.secondTab().state(), 1);
    EXPECT_EQ(app_.delegate().reportMenuState(), 1);
    EXPECT_EQ(app_.delegate().meterMenuState(), 0);
    EXPECT_EQ(state().iApplicationMode(), 1);
  };
  ASSERT_TRUE(AppHarness::click(tabs.firstTab()));
  {
    SCOPED_TRACE("meter tab refused");
    onReports();
  }
  EXPECT_EQ(chooser.alertView().alertMessageLable().stringValue(), text(1511)) << "the screen tells why";
  AppHarness::writePNG(app_.mainWindow(), "meter-tab-refused");
  ASSERT_TRUE(app_.delegate().menus().meterMenuItem()->performAction());
  {
    SCOPED_TRACE("View, Meter Mode refused");
    onReports();
  }

  ASSERT_TRUE(AppHarness::replaceText(chooser.timeFieldforEndDate(), "3/14/2013"));
  ASSERT_TRUE(AppHarness::click(tabs.firstTab()));
  EXPECT_NE(AppHarness::screenModelName(), "CreateReportsModel") << "the next click on the tab switches";
  EXPECT_EQ(tabs.firstTab().state(), 1);
  EXPECT_EQ(app_.delegate().meterMenuState(), 1);
  EXPECT_EQ(app_.delegate().reportMenuState(), 0);
  EXPECT_EQ(state().iApplicationMode(), 0);
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
}

}  // namespace
