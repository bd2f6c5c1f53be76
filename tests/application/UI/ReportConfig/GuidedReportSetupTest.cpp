// The guided report set-up as a person goes through it in the headless application: started with
// the Guided Set-up button of the create-reports screen or of the reports home, injected clicks
// and keys on its six steps, the report preferences file read back from the temporary root, and a
// picture of each step kept as an artefact.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Application.h"
#include "AutoSaveClassView.h"
#include "CReportSettingVO.h"
#include "CalendarPlacement.h"
#include "Controller.h"
#include "CreateReportsView.h"
#include "CustomGuidedReport.h"
#include "EventInjector.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetTriangle.h"
#include "GlucoseTargetsClassView.h"
#include "GuidedReportScreenModel.h"
#include "HeadlessBackend.h"
#include "MonthCalendar.h"
#include "MyStatusBar.h"
#include "NameConfirmationView.h"
#include "NavigationController.h"
#include "RecordingPrintService.h"
#include "ReadyToCreateClassView.h"
#include "ReportConfigTestSupport.h"
#include "ReportHomeView.h"
#include "ReportViewerScreenModel.h"
#include "ReportsClassView.h"
#include "TimeFrameClassView.h"
#include "UIRenderer.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
CReportSettingVO& settings() { return CReportSettingVO::Instance(); }
kit::HeadlessBackend& headless() { return static_cast<kit::HeadlessBackend&>(kit::Application::shared().backend()); }

class GuidedReportSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto printing = std::make_unique<kit::RecordingPrintService>();
    printing_ = printing.get();
    kit::PrintService::setShared(std::move(printing));
    app_.launch();
    app_.skipSplash();
    AppHarness::setMeterClock();
    // A set-up meter holding its patient's name and ID; no report preferences file yet.
    reportconfigtest::connectSetUpMeter("Maria", "Lindqvist");
    std::strcpy(stDeviceObject::sharedDevObj().sz_PatientID_$ptid, "PT-20451");
  }
  void TearDown() override {
    headless().setPanelHandler(nullptr);
    kit::PrintService::setShared(std::make_unique<kit::RecordingPrintService>());
  }

  std::string prefsPath() const { return app_.root() / "/Applications/Vantrel Obrixa/Reportsettting.mrx"; }
  bool prefsExist() const { return std::filesystem::exists(prefsPath()); }
  std::vector<std::string> records() const { return reportconfigtest::preferencesRecords(prefsPath()); }

  template <class T>
  static T& step() {
    T* view = AppHarness::currentPiece<T>();
    if (view == nullptr) throw std::runtime_error("the step is not on screen: " + AppHarness::screenModelName());
    return *view;
  }
  // The reports home (where the shell leads a legacy meter and where Exit leads), which always
  // offers the set-up.
  static ReportHomeView& reportsHome() {
    Controller::sharedController().execute(2, 13);
    return step<ReportHomeView>();
  }
  // The home's Guided Set-up button, then Next on each step until step `tag` (1-6) shows.
  template <class T>
  static T& startAndGoTo(int tag) {
    if (!AppHarness::click(step<ReportHomeView>().guidedSetUpButton())) throw std::runtime_error("no click on Guided Set-up");
    return goOnTo<T>(tag);
  }
  // Next on each step from the one shown until step `tag` shows.
  template <class T>
  static T& goOnTo(int tag) {
    for (int shown = step<GuidedReportStepView>().newGuidedReport().currentStep() + 1; shown < tag; ++shown) {
      GuidedReportStepView& current = step<GuidedReportStepView>();
      if (current.newGuidedReport().currentStep() != shown - 1 || current.nextButton() == nullptr ||
          !AppHarness::click(*current.nextButton()))
        throw std::runtime_error("Next did not go on from step " + std::to_string(shown));
    }
    T& reached = step<T>();
    if (reached.newGuidedReport().currentStep() != tag - 1) throw std::runtime_error("not at step " + std::to_string(tag));
    return reached;
  }
  template <class T>
  static T& enter(int tag) {
    reportsHome();
    return startAndGoTo<T>(tag);
  }
  static int currentTag() { return Controller::sharedController().lastAction().second; }
  void chooseFolder(AutoSaveView& editor, const std::string& folder) {
    headless().setPanelHandler([folder](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {folder}}; });
    ASSERT_TRUE(AppHarness::click(editor.chooseButton()));
    headless().setPanelHandler(nullptr);
  }

  AppHarness app_;
  kit::RecordingPrintService* printing_ = nullptr;
};

TEST_F(GuidedReportSetupTest, MeterWithoutPreferencesGoesThroughEveryStepAndTheFileHoldsTheChoices) {
  ASSERT_FALSE(prefsExist());
  // What the shell shows once it read the meter and found no report preferences file: create
  // reports, with the set-up offered beside the heading.
  state().setBGuidedReportCompleted(false);
  Controller::sharedController().execute(2, 8);
  CustomButton* offer = step<CreateReportsView>().guidedSetUpButton();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->title(), text(2620));
  app_.writePNG(app_.mainWindow(), "0-create-reports");
  ASSERT_TRUE(AppHarness::click(*offer));

  // Name: the meter's patient.
  NameConfirmationView& name = step<NameConfirmationView>();
  EXPECT_EQ(AppHarness::screenModelName(), "NameConfirmationScreenModel");
  EXPECT_EQ(name.textTitle().stringValue(), text(1056));
  NameModule& module = name.nameControl().nameModule();
  EXPECT_EQ(module.firstNameTextfield().stringValue(), "Maria");
  EXPECT_EQ(module.lastNameTextfield().stringValue(), "Lindqvist");
  EXPECT_EQ(module.patientIDTextfield().stringValue(), "PT-20451");
  EXPECT_EQ(name.previousButton(), nullptr) << "the first step has no way back";
  EXPECT_EQ(name.newGuidedReport().currentStep(), 0);
  app_.writePNG(app_.mainWindow(), "1-name");
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));

  // Time frame: the last two weeks.
  TimeFrameClassView& frame = step<TimeFrameClassView>();
  EXPECT_EQ(frame.newGuidedReport().currentStep(), 1);
  EXPECT_EQ(frame.newGuidedReport().captions()[1]->stringValue(), text(1307));
  ASSERT_TRUE(AppHarness::clickListEntry(frame.newCalenderComponent().timeFrameComboBox(), 1));
  app_.writePNG(app_.mainWindow(), "2-time-frame");
  ASSERT_TRUE(AppHarness::click(*frame.nextButton()));

  // Reports: the snapshot is chosen on arrival; the logbook is added.
  ReportsClassView& reports = step<ReportsClassView>();
  ReportSelectionView& panel = reports.newReportSelectionView();
  EXPECT_TRUE(panel.icon(ReportType::Snapshot)->reportSelected());
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::LogBook)));
  app_.writePNG(app_.mainWindow(), "3-reports");
  ASSERT_TRUE(AppHarness::click(*reports.nextButton()));

  // Glucose targets: a maximum under the minimum is shown beside the fields and holds the step.
  GlucoseTargetsClassView& targets = step<GlucoseTargetsClassView>();
  GlucoseTargetView& editor = targets.newGlucoseTargetsView();
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMinField(), "80"));
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMaxField(), "75"));
  EXPECT_FALSE(editor.objAlertView().isHidden());
  EXPECT_EQ(editor.objAlertView().alertMessageLable().stringValue(), text(1507));
  app_.writePNG(app_.mainWindow(), "4-glucose-max-below-min");
  ASSERT_TRUE(AppHarness::click(*targets.nextButton()));
  ASSERT_EQ(AppHarness::currentPiece<GlucoseTargetsClassView>(), &targets) << "the wrong range keeps the user here";
  ASSERT_TRUE(AppHarness::click(*targets.previousButton()));
  ASSERT_EQ(AppHarness::currentPiece<GlucoseTargetsClassView>(), &targets);
  AppHarness::pressKey(app_.mainWindow(), kit::Key::Tab);
  kit::EventInjector::pressCharacter(app_.mainWindow(), "a", kit::ModifierControl);
  AppHarness::typeText(app_.mainWindow(), "160");
  EXPECT_TRUE(editor.objAlertView().isHidden());
  ASSERT_TRUE(AppHarness::replaceText(editor.hypoGlycemiaField(), "65"));
  app_.writePNG(app_.mainWindow(), "4-glucose");
  ASSERT_TRUE(AppHarness::click(*targets.nextButton()));

  // Auto-save: on, format 1, the folder from the open panel.
  AutoSaveClassView& autoSave = step<AutoSaveClassView>();
  AutoSaveView& saving = autoSave.newAutoSaveView();
  ASSERT_TRUE(AppHarness::click(saving.autoSaveCheckBox()));
  ASSERT_TRUE(AppHarness::click(*autoSave.nextButton()));
  ASSERT_EQ(AppHarness::currentPiece<AutoSaveClassView>(), &autoSave) << "a ticked box needs a format";
  EXPECT_EQ(saving.objAlertView().alertMessageLable().stringValue(), text(1752));
  ASSERT_TRUE(AppHarness::clickListEntry(saving.comboBoxInAutoSave(), 1));
  const std::string folder = app_.root() / "/home/maria/Reports";
  chooseFolder(saving, folder);
  app_.writePNG(app_.mainWindow(), "5-auto-save");
  ASSERT_TRUE(AppHarness::click(*autoSave.nextButton()));

  // Ready: the set holds reports, so both ways on are open and the Print menu item is on.
  ReadyToCreateClassView& ready = step<ReadyToCreateClassView>();
  EXPECT_TRUE(ready.printButton().isEnabled());
  EXPECT_TRUE(ready.viewonScreenButton().isEnabled());
  EXPECT_TRUE(app_.delegate().printEnabled());
  EXPECT_TRUE(state().bGuidedReportCompleted()) << "the last step ends the set-up";
  app_.writePNG(app_.mainWindow(), "6-ready");
  ASSERT_TRUE(AppHarness::click(ready.exitSetupButton()));
  EXPECT_EQ(currentTag(), 13);
  app_.writePNG(app_.mainWindow(), "7-reports-home");

  // The file holds exactly what was chosen.
  const std::vector<std::string> file = records();
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0], "Maria\t\tLindqvist\tPT-20451\t0\t");
  EXPECT_EQ(file[1], "1\t");
  EXPECT_EQ(file[2], "6110\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t");
  EXPECT_EQ(file[3], "0\t80\t160\t65\t");
  EXPECT_EQ(file[4], "1\t1\t" + folder + "\tLindqvist_Maria__031413.pdf\t");
  EXPECT_EQ(file[5], "0\t0\t");

  // Set up now: create reports no longer offers it.
  ASSERT_TRUE(AppHarness::click(step<ReportHomeView>().createReportButton()));
  EXPECT_EQ(step<CreateReportsView>().guidedSetUpButton(), nullptr);
}

TEST_F(GuidedReportSetupTest, EachStepsScreenHasItsPartsInTheShellsOrder) {
  struct Expected {
    int tag;
    const char* model;
    double barHeight;
    bool viewFirst;
    size_t navigationItems;
  };
  const double twice = 2.0 * state().twentyPixelMeasure();
  const Expected rows[] = {
      {1, "NameConfirmationScreenModel", twice, false, 0}, {2, "TimeframeScreenModel", twice, false, 0},
      {3, "ReportsScreenModel", 40, false, 0},              {4, "GlucoseTargetsScreenModel", twice, true, 0},
      {5, "AutoSaveScreenModel", twice, true, 0},           {6, "ReadyToCreateScreenModel", twice, false, 1},
  };
  reportsHome();
  for (const Expected& row : rows) {
    SCOPED_TRACE(row.model);
    if (row.tag == 1) {
      ASSERT_TRUE(AppHarness::click(step<ReportHomeView>().guidedSetUpButton()));
    } else {
      ASSERT_TRUE(AppHarness::click(*step<GuidedReportStepView>().nextButton()));
    }
    const auto pieces = AppHarness::currentScreen();
    ASSERT_EQ(pieces.size(), 3u) << "the earlier step's pieces are gone";
    auto* view = dynamic_cast<GuidedReportStepView*>(pieces[row.viewFirst ? 0 : 2].get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->screenModelName(), row.model);
    EXPECT_EQ(view->newGuidedReport().currentStep(), row.tag - 1);
    auto* bar = dynamic_cast<MyStatusBar*>(pieces[row.viewFirst ? 1 : 0].get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->status(), kStatusConnectedWithChecks);
    EXPECT_EQ(bar->MeterstatusBar().superview()->frame().height, row.barHeight);
    auto* navigation = dynamic_cast<NavigationController*>(pieces[row.viewFirst ? 2 : 1].get());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->labelNames().size(), row.navigationItems);
    // Every text shown has its English wording.
    for (const std::string& shown : AppHarness::labelTexts(app_.mainWindow().contentView()))
      EXPECT_EQ(shown.find("ID:"), std::string::npos) << shown;
  }
}

// Every button of the flow: where it leads, whether it writes the preferences file itself, and
// that a failing condition keeps the step and writes nothing. Each row starts the set-up from the
// reports home and clicks Next up to its step. Leaving a step also writes the file once the name
// step was shown; that is turned off before the click so that only the buttons' own writes count.
TEST_F(GuidedReportSetupTest, FlowTableOfTheSteps) {
  enum class Button { Previous, Next, Exit, ViewOnScreen };
  // Makes the button's condition fail, then presses the button (`press`) while it fails.
  using Breaker = std::function<void(GuidedReportStepView&, const std::function<void()>& press)>;
  const Breaker openCalendar = [](GuidedReportStepView& v, const std::function<void()>& press) {
    CalenderComponent& chooser = static_cast<TimeFrameClassView&>(v).newCalenderComponent();
    ASSERT_TRUE(AppHarness::clickListEntry(chooser.timeFrameComboBox(), CalenderComponent::kCustomRange));
    ASSERT_TRUE(AppHarness::click(*chooser.calenderButton1()));
    ASSERT_TRUE(chooser.bStartCalenderDisplayed());
    press();
  };
  // The meal-event targets popup up with a maximum under the minimum, which Done refuses: the
  // popup stays, and the step's buttons wait for it.
  const Breaker mealPopupOpen = [](GuidedReportStepView& v, const std::function<void()>& press) {
    ReportSelectionView& panel = static_cast<ReportsClassView&>(v).newReportSelectionView();
    bool heldOpen = false;
    kit::Application::performOnMainThread([&] {
      GlucoseTargetTriangle* meal = panel.glucoseTriangleWindowMeal();
      ASSERT_NE(meal, nullptr);
      kit::Window* popup = kit::Application::shared().modalWindow();
      ASSERT_NE(popup, nullptr);
      ASSERT_TRUE(AppHarness::replaceText(meal->glucoseTargetMaxField(), "60"));
      ASSERT_TRUE(AppHarness::click(meal->editButtonForGlucoseTarget()));
      ASSERT_TRUE(meal->isVisible()) << "Done refuses the wrong targets";
      press();
      heldOpen = meal->isVisible() && panel.bMealEventDisplayed();
      AppHarness::pressKey(*popup, kit::Key::Escape);
    });
    ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::MealEventAverages)));
    EXPECT_TRUE(heldOpen);
    EXPECT_FALSE(panel.bMealEventDisplayed()) << "Escape closed it";
  };
  const Breaker maxBelowMin = [](GuidedReportStepView& v, const std::function<void()>& press) {
    ASSERT_TRUE(AppHarness::replaceText(static_cast<GlucoseTargetsClassView&>(v).newGlucoseTargetsView().customTargetMaxField(), "65"));
    press();
  };
  const Breaker tickedWithoutFormat = [](GuidedReportStepView& v, const std::function<void()>& press) {
    ASSERT_TRUE(AppHarness::click(static_cast<AutoSaveClassView&>(v).newAutoSaveView().autoSaveCheckBox()));
    press();
  };
  struct Row {
    int tag;
    Button button;
    Breaker breaker;  // null: the condition holds
    int goesTo;       // 0: the step stays
    bool writes;
  };
  const Row rows[] = {
      {1, Button::Next, nullptr, 2, false},
      {1, Button::Exit, nullptr, 13, true},
      {2, Button::Previous, nullptr, 1, false},
      {2, Button::Next, nullptr, 3, false},
      {2, Button::Exit, nullptr, 13, true},
      {2, Button::Previous, openCalendar, 0, false},
      {2, Button::Next, openCalendar, 0, false},
      {2, Button::Exit, openCalendar, 0, false},
      {3, Button::Previous, nullptr, 2, false},
      {3, Button::Next, nullptr, 4, false},
      {3, Button::Exit, nullptr, 13, true},
      {3, Button::Previous, mealPopupOpen, 0, false},
      {3, Button::Next, mealPopupOpen, 0, false},
      {3, Button::Exit, mealPopupOpen, 0, false},
      {4, Button::Previous, nullptr, 3, false},
      {4, Button::Next, nullptr, 5, false},
      {4, Button::Exit, nullptr, 13, true},
      {4, Button::Previous, maxBelowMin, 0, false},
      {4, Button::Next, maxBelowMin, 0, false},
      {4, Button::Exit, maxBelowMin, 0, false},
      {5, Button::Previous, nullptr, 4, false},
      {5, Button::Next, nullptr, 6, false},
      {5, Button::Exit, nullptr, 13, true},
      {5, Button::Previous, tickedWithoutFormat, 0, false},
      {5, Button::Next, tickedWithoutFormat, 0, false},
      {5, Button::Exit, tickedWithoutFormat, 0, false},
      {6, Button::Previous, nullptr, 5, false},
      {6, Button::Next, nullptr, 7, false},  // Print
      {6, Button::ViewOnScreen, nullptr, 7, true},
      {6, Button::Exit, nullptr, 13, true},
  };
  printing_->setPrinters({"Office"});
  size_t printed = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("step " + std::to_string(row.tag) + " button " + std::to_string(static_cast<int>(row.button)) +
                 (row.breaker ? " condition failing" : ""));
    reportsHome();
    reportconfigtest::setReports(settings(), {reportconfigtest::makeReport(ReportType::Snapshot)});
    settings().getAutoSave()->setEnabled(0);
    UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
    GuidedReportStepView* view = &startAndGoTo<GuidedReportStepView>(row.tag);
    CustomButton* button = row.button == Button::Previous ? view->previousButton()
                           : row.button == Button::Next   ? view->nextButton()
                           : row.button == Button::Exit   ? &view->exitSetupButton()
                                                          : &static_cast<ReadyToCreateClassView*>(view)->viewonScreenButton();
    ASSERT_NE(button, nullptr);
    int before = 0;
    bool landed = false, popupUp = false;
    const auto press = [&] {
      state().setBReportSettingWriteToFile(false);
      std::filesystem::remove(prefsPath());
      before = Controller::sharedController().executedCount();
      popupUp = kit::Application::shared().modalWindow() != nullptr;
      landed = AppHarness::click(*button);
    };
    if (row.breaker) {
      row.breaker(*view, press);
    } else {
      press();
    }
    if (!popupUp) {
      EXPECT_TRUE(landed);
    }
    if (row.goesTo == 0) {
      EXPECT_EQ(Controller::sharedController().executedCount(), before);
      EXPECT_EQ(AppHarness::currentPiece<GuidedReportStepView>(), view);
    } else {
      EXPECT_EQ(Controller::sharedController().executedCount(), before + 1);
      EXPECT_EQ(currentTag(), row.goesTo);
    }
    EXPECT_EQ(prefsExist(), row.writes);
    if (row.tag == 6 && row.button == Button::Next) {
      EXPECT_EQ(printing_->jobs().size(), ++printed) << "Print prints";
    }
    if (row.breaker) {
      // Away from the held step as the meter is unplugged (the shell then asks nothing).
      stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
      Controller::sharedController().execute(2, 13);
      stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 1;
      state().setBViewCanChange(true);
    }
  }
  EXPECT_EQ(printing_->jobs().size(), 1u);
}

TEST_F(GuidedReportSetupTest, LeavingAStepStoresItsEditorAndWritesOnlyOnceTheNameStepWasShown) {
  // Not yet through the name step: the chosen time frame reaches the settings, not the file. (No
  // button leads there before the name step; the step is built directly to check its own rule.)
  state().setBReportSettingWriteToFile(false);
  Controller::sharedController().execute(2, 2);
  TimeFrameClassView& frame = step<TimeFrameClassView>();
  ASSERT_TRUE(AppHarness::clickListEntry(frame.newCalenderComponent().timeFrameComboBox(), 3));
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(settings().getTimeFrame()->getType(), 3u);
  EXPECT_FALSE(prefsExist());

  // The name typed on the first step goes in with Next, and from then on every change writes.
  NameConfirmationView& name = enter<NameConfirmationView>(1);
  EXPECT_TRUE(state().bReportSettingWriteToFile());
  ASSERT_TRUE(AppHarness::replaceText(name.nameControl().nameModule().firstNameTextfield(), "Mia"));
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));
  EXPECT_EQ(settings().getName()->getFirstName(), "Mia");
  ASSERT_TRUE(prefsExist());
  EXPECT_EQ(records()[0], "Mia\t\tLindqvist\tPT-20451\t0\t");

  // The auto-save step left without a meter: its editor is not copied and nothing is written.
  AutoSaveClassView& autoSave = goOnTo<AutoSaveClassView>(5);
  ASSERT_TRUE(AppHarness::click(autoSave.newAutoSaveView().autoSaveCheckBox()));
  ASSERT_TRUE(AppHarness::clickListEntry(autoSave.newAutoSaveView().comboBoxInAutoSave(), 2));
  std::filesystem::remove(prefsPath());
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  Controller::sharedController().execute(0, 1);
  EXPECT_FALSE(prefsExist());
  EXPECT_EQ(settings().getAutoSave()->getStrFileNameFormat(), "");

  // Wrong glucose targets never reach the settings, even when the screen goes without asking.
  GlucoseTargetsClassView& targets = enter<GlucoseTargetsClassView>(4);
  std::filesystem::remove(prefsPath());
  ASSERT_TRUE(AppHarness::replaceText(targets.newGlucoseTargetsView().customTargetMaxField(), "65"));
  Controller::sharedController().execute(0, 1);
  EXPECT_EQ(settings().getGlucoseTargets()->getCustomRangeMax(), 140);
  EXPECT_FALSE(prefsExist());
}

TEST_F(GuidedReportSetupTest, NameStepTakesTheMetersIdWhenTheMeterHoldsNoName) {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.sz_FirstName_$ptname[0] = u.sz_SecondName_$ptname[0] = '\0';
  auto stored = std::make_shared<CNameVO>();
  stored->setFirstName("Ada");
  stored->setLastName("Lind");
  stored->setPatientID("OLD-1");
  stored->setHideName(1);
  // The names kept in the settings when the set-up starts.
  reportsHome();
  settings().setName(stored);
  NameConfirmationView& name = startAndGoTo<NameConfirmationView>(1);
  NameModule& module = name.nameControl().nameModule();
  EXPECT_EQ(module.firstNameTextfield().stringValue(), "Ada");
  EXPECT_EQ(module.lastNameTextfield().stringValue(), "Lind");
  EXPECT_EQ(module.patientIDTextfield().stringValue(), "PT-20451");
  EXPECT_EQ(module.hideNameIdCheckBox().state(), 1);
  // Exit stores and writes what the step showed.
  ASSERT_TRUE(AppHarness::click(name.exitSetupButton()));
  EXPECT_EQ(records().at(0), "Ada\t\tLind\tPT-20451\t1\t");
  // Nor an ID on the meter: the stored one.
  u.sz_PatientID_$ptid[0] = '\0';
  reportsHome();
  settings().setName(stored);
  EXPECT_EQ(startAndGoTo<NameConfirmationView>(1).nameControl().nameModule().patientIDTextfield().stringValue(), "OLD-1");
}

// The name step's hide box ticked or cleared by a click alone (no key typed) is what the step
// stores, what the file holds, and what the step shows when the person comes back to it.
TEST_F(GuidedReportSetupTest, TheNameStepsHideBoxClickedAloneIsStoredWrittenAndShownAgain) {
  NameConfirmationView& name = enter<NameConfirmationView>(1);
  ASSERT_EQ(name.nameControl().nameModule().hideNameIdCheckBox().state(), 0);
  ASSERT_TRUE(AppHarness::click(name.nameControl().nameModule().hideNameIdCheckBox()));
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));
  EXPECT_EQ(settings().getName()->isHideName(), 1);
  EXPECT_EQ(records().at(0), "Maria\t\tLindqvist\tPT-20451\t1\t");

  TimeFrameClassView& frame = step<TimeFrameClassView>();
  ASSERT_NE(frame.previousButton(), nullptr);
  ASSERT_TRUE(AppHarness::click(*frame.previousButton()));
  NameModule& again = step<NameConfirmationView>().nameControl().nameModule();
  EXPECT_EQ(again.hideNameIdCheckBox().state(), 1) << "ticked when the person comes back";
  ASSERT_TRUE(AppHarness::click(again.hideNameIdCheckBox()));
  ASSERT_TRUE(AppHarness::click(step<NameConfirmationView>().exitSetupButton()));
  EXPECT_EQ(settings().getName()->isHideName(), 0);
  EXPECT_EQ(records().at(0), "Maria\t\tLindqvist\tPT-20451\t0\t");
}

// Names typed with blanks around them are stored and written without them, the blanks inside kept,
// as the Profile editor stores a name on the meter.
TEST_F(GuidedReportSetupTest, ANameTypedWithBlanksAroundItIsStoredAndWrittenWithoutThem) {
  NameConfirmationView& name = enter<NameConfirmationView>(1);
  NameModule& module = name.nameControl().nameModule();
  ASSERT_TRUE(AppHarness::replaceText(module.firstNameTextfield(), " Jo  Ann"));
  ASSERT_TRUE(AppHarness::replaceText(module.lastNameTextfield(), "Lindqvist  "));
  ASSERT_EQ(module.firstNameTextfield().stringValue(), " Jo  Ann") << "the field keeps what was typed";
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));
  EXPECT_EQ(settings().getName()->getFirstName(), "Jo  Ann");
  EXPECT_EQ(records().at(0), "Jo  Ann\t\tLindqvist\tPT-20451\t0\t");
  EXPECT_EQ(GlobalVariableClass::sharedGlobalVariableClass().getPatientName(), "Jo  Ann Lindqvist") << "the pages' name line";
}

// A name the meter holds with tabs and line ends in it shows on the name step, is stored and is
// written with a blank for each of them inside and none at either end.
TEST_F(GuidedReportSetupTest, AMetersNameWithTabsAndLineEndsIsShownStoredAndWrittenWithBlanks) {
  stDeviceObject& meter = stDeviceObject::sharedDevObj();
  std::strcpy(meter.sz_FirstName_$ptname, "\tJo\tAnn");
  std::strcpy(meter.sz_SecondName_$ptname, "Lindqvist\r\n");
  std::strcpy(meter.sz_PatientID_$ptid, "PT\n20451\t");
  NameConfirmationView& name = enter<NameConfirmationView>(1);
  NameModule& module = name.nameControl().nameModule();
  EXPECT_EQ(module.firstNameTextfield().stringValue(), "Jo Ann");
  EXPECT_EQ(module.lastNameTextfield().stringValue(), "Lindqvist");
  EXPECT_EQ(module.patientIDTextfield().stringValue(), "PT 20451");
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));
  EXPECT_EQ(settings().getName()->getFirstName(), "Jo Ann");
  EXPECT_EQ(settings().getName()->getPatientID(), "PT 20451");
  EXPECT_EQ(records().at(0), "Jo Ann\t\tLindqvist\tPT 20451\t0\t");
  EXPECT_EQ(GlobalVariableClass::sharedGlobalVariableClass().getPatientName(), "Jo Ann Lindqvist") << "the pages' name line";
}

TEST_F(GuidedReportSetupTest, ReportsStepAlwaysOffersTheSnapshotAndReadyStepNeedsAReport) {
  reportsHome();
  reportconfigtest::setReports(settings(), {reportconfigtest::makeReport(ReportType::LogBook)});
  ReportsClassView& reports = startAndGoTo<ReportsClassView>(3);
  ReportSelectionView& panel = reports.newReportSelectionView();
  EXPECT_TRUE(panel.icon(ReportType::Snapshot)->reportSelected());
  EXPECT_TRUE(panel.icon(ReportType::LogBook)->reportSelected());
  // Both taken out: the ready step has nothing to print or show.
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::Snapshot)));
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::LogBook)));
  ASSERT_TRUE(AppHarness::click(*reports.nextButton()));
  ASSERT_NE(AppHarness::currentPiece<GlucoseTargetsClassView>(), nullptr);
  ReadyToCreateClassView& ready = goOnTo<ReadyToCreateClassView>(6);
  EXPECT_FALSE(ready.printButton().isEnabled());
  EXPECT_FALSE(ready.viewonScreenButton().isEnabled());
  EXPECT_FALSE(app_.delegate().printEnabled());
  app_.writePNG(app_.mainWindow(), "ready-without-reports");
  ASSERT_TRUE(AppHarness::click(ready.printButton()));
  EXPECT_EQ(AppHarness::currentPiece<ReadyToCreateClassView>(), &ready);
}

TEST_F(GuidedReportSetupTest, GlucoseStepOfAMeterInMmolShowsAndKeepsTheStoredTargets) {
  stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;
  reportsHome();
  settings().getGlucoseTargets()->setCustomRange(70, 100);
  GlucoseTargetsClassView& targets = startAndGoTo<GlucoseTargetsClassView>(4);
  EXPECT_FLOAT_EQ(state().m_dMinTargetFromMgdl(), 3.9f);
  EXPECT_FLOAT_EQ(state().m_dMaxTargetFromMgdl(), 5.6f);
  GlucoseTargetView& editor = targets.newGlucoseTargetsView();
  const std::string shown = editor.customTargetMinField().stringValue();
  EXPECT_TRUE(shown == "3.9" || shown == "3,9") << shown;
  app_.writePNG(app_.mainWindow(), "glucose-mmol");
  ASSERT_TRUE(AppHarness::click(targets.exitSetupButton()));
  EXPECT_EQ(records().at(3), "0\t70\t100\t60\t") << "values left as shown keep their exact mg/dL";
}

// Turns the calendar to the day's month with its arrows and clicks the day.
void pickDay(kit::MonthCalendar& calendar, const kit::CalendarDate& day) {
  const auto clickAt = [&calendar](const kit::Rect& r) {
    ASSERT_TRUE(kit::EventInjector::click(*calendar.window(), calendar.convertToWindow({r.midX(), r.midY()})));
  };
  const int wanted = day.year * 12 + day.month;
  for (int turns = 0; turns < 24 && calendar.displayedYear() * 12 + calendar.displayedMonth() != wanted; ++turns)
    clickAt(calendar.displayedYear() * 12 + calendar.displayedMonth() < wanted ? calendar.nextMonthRect()
                                                                              : calendar.previousMonthRect());
  ASSERT_EQ(calendar.displayedYear() * 12 + calendar.displayedMonth(), wanted);
  clickAt(calendar.dayRect(day));
}

// Each calendar of the time-frame step opens beside its own date field, clear of the other one,
// inside the window; Escape closes it.
TEST_F(GuidedReportSetupTest, CalendarsOpenBesideTheirFieldsInsideTheWindow) {
  CalenderComponent& chooser = enter<TimeFrameClassView>(2).newCalenderComponent();
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.timeFrameComboBox(), CalenderComponent::kCustomRange));
  const auto inWindow = [](kit::View& field, kit::View& button) {
    return CalendarPlacement::unite(field.convertRectToWindow(field.bounds()), button.convertRectToWindow(button.bounds()));
  };
  const kit::Rect startRow = inWindow(*chooser.timeFieldforStartDate(), *chooser.calenderButton1());
  const kit::Rect endRow = inWindow(*chooser.timeFieldforEndDate(), *chooser.calenderButton2());
  const kit::Rect window{0, 0, app_.mainWindow().contentRect().width, app_.mainWindow().contentRect().height};
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start ? "start" : "end");
    ASSERT_TRUE(AppHarness::click(*(start ? chooser.calenderButton1() : chooser.calenderButton2())));
    kit::MonthCalendar* calendar = start ? chooser.datePickerControlforStartDate() : chooser.datePickerControlforEndDate();
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(calendar->superview(), nullptr);
    const kit::Rect box = calendar->convertRectToWindow(calendar->bounds());
    EXPECT_EQ(reportconfigtest::calendarPlacementFaults(box, window, start ? startRow : endRow, start ? endRow : startRow), "");
    app_.writePNG(app_.mainWindow(), start ? "start-calendar" : "end-calendar");
    AppHarness::pressKey(app_.mainWindow(), kit::Key::Escape);
    EXPECT_EQ(calendar->superview(), nullptr) << "Escape closes the calendar";
  }
}

// The time-frame step's chooser on Thursday 14 March 2013: each preset's first and last day, the
// custom range started from the preset shown, and a table of picks in the two calendars with the
// range check of each (both ends on one day, one day beyond today, end before start from either
// calendar). While a calendar is open the list and that calendar's button wait, and the step may
// not be left.
TEST_F(GuidedReportSetupTest, TimeFrameChooserPresetsAndCalendarPicks) {
  TimeFrameClassView& frame = enter<TimeFrameClassView>(2);
  CalenderComponent& chooser = frame.newCalenderComponent();
  ASSERT_NE(chooser.timeFieldforStartDate(), nullptr);
  const auto fields = [&chooser] {
    return chooser.timeFieldforStartDate()->stringValue() + " - " + chooser.timeFieldforEndDate()->stringValue();
  };
  const std::pair<int, const char*> presets[] = {
      {0, "3/8/2013 - 3/14/2013"}, {1, "3/1/2013 - 3/14/2013"}, {2, "2/22/2013 - 3/14/2013"}, {3, "2/15/2013 - 3/14/2013"}};
  for (const auto& [index, range] : presets) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(AppHarness::clickListEntry(chooser.timeFrameComboBox(), index));
    EXPECT_EQ(fields(), range);
    EXPECT_FALSE(chooser.calenderButton1()->isEnabled());
    EXPECT_FALSE(chooser.calenderButton2()->isEnabled());
    EXPECT_TRUE(chooser.isValidate());
  }
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.timeFrameComboBox(), CalenderComponent::kCustomRange));
  EXPECT_EQ(fields(), "2/15/2013 - 3/14/2013");
  EXPECT_TRUE(chooser.calenderButton1()->isEnabled());
  EXPECT_TRUE(chooser.calenderButton2()->isEnabled());

  struct Pick {
    bool start;
    kit::CalendarDate day;
    int message;
    const char* range;
  };
  const Pick picks[] = {
      {false, {2013, 3, 14}, 0, "2/15/2013 - 3/14/2013"},
      {true, {2013, 3, 14}, 0, "3/14/2013 - 3/14/2013"},     // both on today
      {false, {2013, 3, 13}, 1790, "3/14/2013 - 3/13/2013"},  // end before start
      {false, {2013, 3, 14}, 0, "3/14/2013 - 3/14/2013"},
      {true, {2013, 3, 15}, 1510, "3/15/2013 - 3/14/2013"},   // start after today
      {true, {2013, 3, 1}, 0, "3/1/2013 - 3/14/2013"},
      {false, {2013, 3, 15}, 1511, "3/1/2013 - 3/15/2013"},   // end after today
      {false, {2013, 2, 28}, 1790, "3/1/2013 - 2/28/2013"},
      {true, {2013, 2, 28}, 0, "2/28/2013 - 2/28/2013"},
      {true, {2013, 3, 1}, 1790, "3/1/2013 - 2/28/2013"},     // start after end, from the start
      {true, {2013, 2, 1}, 0, "2/1/2013 - 2/28/2013"},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(std::string(p.start ? "start " : "end ") + std::to_string(p.day.month) + "/" + std::to_string(p.day.day));
    ASSERT_TRUE(AppHarness::click(*(p.start ? chooser.calenderButton1() : chooser.calenderButton2())));
    kit::MonthCalendar* calendar = p.start ? chooser.datePickerControlforStartDate() : chooser.datePickerControlforEndDate();
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(calendar->superview(), nullptr);
    EXPECT_FALSE(chooser.timeFrameComboBox().isEnabled()) << "the list waits while a calendar is open";
    EXPECT_FALSE((p.start ? chooser.calenderButton1() : chooser.calenderButton2())->isEnabled());
    EXPECT_TRUE((p.start ? chooser.calenderButton2() : chooser.calenderButton1())->isEnabled());
    EXPECT_FALSE(chooser.isValidate());
    EXPECT_FALSE(state().bViewCanChange());
    pickDay(*calendar, p.day);
    EXPECT_EQ(calendar->superview(), nullptr) << "a pick closes the calendar";
    EXPECT_EQ(fields(), p.range);
    EXPECT_TRUE(chooser.timeFrameComboBox().isEnabled());
    EXPECT_TRUE(chooser.calenderButton1()->isEnabled());
    EXPECT_TRUE(chooser.calenderButton2()->isEnabled());
    EXPECT_EQ(chooser.isValidate(), p.message == 0);
    EXPECT_EQ(state().bViewCanChange(), p.message == 0);
    EXPECT_EQ(chooser.objAlertView()->isHidden(), p.message == 0);
    if (p.message != 0) { EXPECT_EQ(chooser.objAlertView()->alertMessageLable().stringValue(), text(p.message)); }
  }

  // The start calendar open, the end button: the start calendar goes without its day taken.
  ASSERT_TRUE(AppHarness::click(*chooser.calenderButton1()));
  kit::MonthCalendar* start = chooser.datePickerControlforStartDate();
  ASSERT_TRUE(AppHarness::click(*chooser.calenderButton2()));
  EXPECT_EQ(start->superview(), nullptr);
  EXPECT_TRUE(chooser.bEndCalenderDisplayed());
  EXPECT_FALSE(chooser.bStartCalenderDisplayed());
  EXPECT_FALSE(chooser.timeFrameComboBox().isEnabled());
  app_.writePNG(app_.mainWindow(), "time-frame-end-calendar");
  pickDay(*chooser.datePickerControlforEndDate(), {2013, 1, 31});
  EXPECT_EQ(fields(), "2/1/2013 - 1/31/2013");
  app_.writePNG(app_.mainWindow(), "time-frame-end-before-start");
  ASSERT_FALSE(chooser.isValidate());
  AppHarness::click(*frame.nextButton());
  ASSERT_EQ(AppHarness::currentPiece<TimeFrameClassView>(), &frame) << "the step is not left while the range is wrong";

  // A preset ends the wrong range.
  ASSERT_TRUE(AppHarness::clickListEntry(chooser.timeFrameComboBox(), 0));
  EXPECT_TRUE(chooser.objAlertView()->isHidden());
  EXPECT_TRUE(chooser.isValidate());
  EXPECT_TRUE(state().bViewCanChange());
  EXPECT_EQ(fields(), "3/8/2013 - 3/14/2013");
}

}  // namespace
