// The guided report set-up as a person goes through it in the headless application: injected
// clicks and keys on its six steps, the report preferences file read back from the temporary
// root, and a picture of each step kept as an artefact.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "AppConfig.h"
#include "AppHarness.h"
#include "Application.h"
#include "AutoSaveClassView.h"
#include "CReportSettingVO.h"
#include "Controller.h"
#include "CustomGuidedReport.h"
#include "GlobalVariableClass.h"
#include "GlucoseTargetsClassView.h"
#include "GuidedReportScreenModel.h"
#include "HeadlessBackend.h"
#include "MyStatusBar.h"
#include "NameConfirmationView.h"
#include "NavigationController.h"
#include "PrintService.h"
#include "ReadyToCreateClassView.h"
#include "ReportConfigTestSupport.h"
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
  template <class T>
  static T& open(int tag) {
    Controller::sharedController().execute(2, tag);
    return step<T>();
  }
  static int currentTag() { return Controller::sharedController().lastAction().second; }
  static void chooseInList(kit::ComboBox& list, int index) {
    ASSERT_TRUE(AppHarness::click(list));
    ASSERT_TRUE(list.isPoppedUp());
    list.choose(index);
  }
  static void typeInto(kit::TextField& field, const std::string& typed) {
    ASSERT_TRUE(AppHarness::click(field));
    kit::Window& w = *field.window();
    kit::EventInjector::pressCharacter(w, "a", kit::ModifierControl);
    kit::EventInjector::typeText(w, typed);
  }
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
  // Name: the meter's patient.
  NameConfirmationView& name = open<NameConfirmationView>(1);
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
  chooseInList(frame.newCalenderComponent().timeFrameComboBox(), 1);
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
  typeInto(editor.customTargetMinField(), "80");
  typeInto(editor.customTargetMaxField(), "75");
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
  typeInto(editor.hypoGlycemiaField(), "65");
  app_.writePNG(app_.mainWindow(), "4-glucose");
  ASSERT_TRUE(AppHarness::click(*targets.nextButton()));

  // Auto-save: on, format 1, the folder from the open panel.
  AutoSaveClassView& autoSave = step<AutoSaveClassView>();
  AutoSaveView& saving = autoSave.newAutoSaveView();
  ASSERT_TRUE(AppHarness::click(saving.autoSaveCheckBox()));
  ASSERT_TRUE(AppHarness::click(*autoSave.nextButton()));
  ASSERT_EQ(AppHarness::currentPiece<AutoSaveClassView>(), &autoSave) << "a ticked box needs a format";
  EXPECT_EQ(saving.objAlertView().alertMessageLable().stringValue(), text(1752));
  chooseInList(saving.comboBoxInAutoSave(), 1);
  const std::string folder = app_.root() / "/home/maria/Reports";
  chooseFolder(saving, folder);
  app_.writePNG(app_.mainWindow(), "5-auto-save");
  ASSERT_TRUE(AppHarness::click(*autoSave.nextButton()));

  // Ready: the set holds reports, so both ways on are open and the Print menu item is on.
  ReadyToCreateClassView& ready = step<ReadyToCreateClassView>();
  EXPECT_TRUE(ready.printButton().isEnabled());
  EXPECT_TRUE(ready.viewonScreenButton().isEnabled());
  EXPECT_TRUE(app_.delegate().printEnabled());
  app_.writePNG(app_.mainWindow(), "6-ready");
  ASSERT_TRUE(AppHarness::click(ready.exitSetupButton()));
  EXPECT_EQ(currentTag(), 13);

  // The file holds exactly what was chosen.
  const std::vector<std::string> file = records();
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0], "Maria\t\tLindqvist\tPT-20451\t0\t");
  EXPECT_EQ(file[1], "1\t");
  EXPECT_EQ(file[2], "6110\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t");
  EXPECT_EQ(file[3], "0\t80\t160\t65\t");
  EXPECT_EQ(file[4], "1\t1\t" + folder + "\tLindqvist_Maria__031413.pdf\t");
  EXPECT_EQ(file[5], "0\t0\t");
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
  for (const Expected& row : rows) {
    SCOPED_TRACE(row.model);
    Controller::sharedController().execute(2, row.tag);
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
// that a failing condition keeps the step and writes nothing. Leaving a step also writes the file
// once the name step was shown; that is turned off here so that only the buttons' own writes count.
TEST_F(GuidedReportSetupTest, FlowTableOfTheSteps) {
  enum class Button { Previous, Next, Exit, ViewOnScreen };
  using Breaker = std::function<void(GuidedReportStepView&)>;
  const Breaker openCalendar = [](GuidedReportStepView& v) {
    CalenderComponent& chooser = static_cast<TimeFrameClassView&>(v).newCalenderComponent();
    chooseInList(chooser.timeFrameComboBox(), CalenderComponent::kCustomRange);
    ASSERT_TRUE(AppHarness::click(*chooser.calenderButton1()));
    ASSERT_TRUE(chooser.bStartCalenderDisplayed());
  };
  const Breaker maxBelowMin = [](GuidedReportStepView& v) {
    typeInto(static_cast<GlucoseTargetsClassView&>(v).newGlucoseTargetsView().customTargetMaxField(), "65");
  };
  const Breaker tickedWithoutFormat = [](GuidedReportStepView& v) {
    ASSERT_TRUE(AppHarness::click(static_cast<AutoSaveClassView&>(v).newAutoSaveView().autoSaveCheckBox()));
  };
  struct Row {
    int tag;
    Button button;
    Breaker breaker;  // makes the button's condition fail; null: the condition holds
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
    reportconfigtest::setReports(settings(), {reportconfigtest::makeReport(ReportType::Snapshot)});
    settings().getAutoSave()->setEnabled(0);
    Controller::sharedController().execute(2, row.tag);
    auto* view = AppHarness::currentPiece<GuidedReportStepView>();
    ASSERT_NE(view, nullptr);
    if (row.breaker) row.breaker(*view);
    state().setBReportSettingWriteToFile(false);
    std::filesystem::remove(prefsPath());
    const int before = Controller::sharedController().executedCount();
    CustomButton* button = row.button == Button::Previous ? view->previousButton()
                           : row.button == Button::Next   ? view->nextButton()
                           : row.button == Button::Exit   ? &view->exitSetupButton()
                                                          : &static_cast<ReadyToCreateClassView*>(view)->viewonScreenButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(AppHarness::click(*button));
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
  // Not yet through the name step: the chosen time frame reaches the settings, not the file.
  state().setBReportSettingWriteToFile(false);
  TimeFrameClassView& frame = open<TimeFrameClassView>(2);
  chooseInList(frame.newCalenderComponent().timeFrameComboBox(), 3);
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(settings().getTimeFrame()->getType(), 3u);
  EXPECT_FALSE(prefsExist());

  // The name typed on the first step goes in with Next, and from then on every change writes.
  NameConfirmationView& name = open<NameConfirmationView>(1);
  EXPECT_TRUE(state().bReportSettingWriteToFile());
  typeInto(name.nameControl().nameModule().firstNameTextfield(), "Mia");
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));
  EXPECT_EQ(settings().getName()->getFirstName(), "Mia");
  ASSERT_TRUE(prefsExist());
  EXPECT_EQ(records()[0], "Mia\t\tLindqvist\tPT-20451\t0\t");

  // The auto-save step left without a meter: its editor is not copied and nothing is written.
  AutoSaveClassView& autoSave = open<AutoSaveClassView>(5);
  ASSERT_TRUE(AppHarness::click(autoSave.newAutoSaveView().autoSaveCheckBox()));
  chooseInList(autoSave.newAutoSaveView().comboBoxInAutoSave(), 2);
  std::filesystem::remove(prefsPath());
  stDeviceObject::sharedDevObj().m_nIsDeviceConnected = 0;
  Controller::sharedController().execute(0, 1);
  EXPECT_FALSE(prefsExist());
  EXPECT_EQ(settings().getAutoSave()->getStrFileNameFormat(), "");

  // Wrong glucose targets never reach the settings, even when the screen goes without asking.
  GlucoseTargetsClassView& targets = open<GlucoseTargetsClassView>(4);
  typeInto(targets.newGlucoseTargetsView().customTargetMaxField(), "65");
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
  settings().setName(stored);
  NameModule& module = open<NameConfirmationView>(1).nameControl().nameModule();
  EXPECT_EQ(module.firstNameTextfield().stringValue(), "Ada");
  EXPECT_EQ(module.lastNameTextfield().stringValue(), "Lind");
  EXPECT_EQ(module.patientIDTextfield().stringValue(), "PT-20451");
  EXPECT_EQ(module.hideNameIdCheckBox().state(), 1);
  // Leaving stores what the step showed.
  Controller::sharedController().execute(2, 13);
  EXPECT_EQ(settings().getName()->getPatientID(), "PT-20451");
  // Nor an ID on the meter: the stored one.
  u.sz_PatientID_$ptid[0] = '\0';
  settings().setName(stored);
  EXPECT_EQ(open<NameConfirmationView>(1).nameControl().nameModule().patientIDTextfield().stringValue(), "OLD-1");
}

TEST_F(GuidedReportSetupTest, ReportsStepAlwaysOffersTheSnapshotAndReadyStepNeedsAReport) {
  reportconfigtest::setReports(settings(), {reportconfigtest::makeReport(ReportType::LogBook)});
  ReportsClassView& reports = open<ReportsClassView>(3);
  ReportSelectionView& panel = reports.newReportSelectionView();
  EXPECT_TRUE(panel.icon(ReportType::Snapshot)->reportSelected());
  EXPECT_TRUE(panel.icon(ReportType::LogBook)->reportSelected());
  // Both taken out: the ready step has nothing to print or show.
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::Snapshot)));
  ASSERT_TRUE(AppHarness::click(*panel.icon(ReportType::LogBook)));
  ASSERT_TRUE(AppHarness::click(*reports.nextButton()));
  ASSERT_NE(AppHarness::currentPiece<GlucoseTargetsClassView>(), nullptr);
  ReadyToCreateClassView& ready = open<ReadyToCreateClassView>(6);
  EXPECT_FALSE(ready.printButton().isEnabled());
  EXPECT_FALSE(ready.viewonScreenButton().isEnabled());
  EXPECT_FALSE(app_.delegate().printEnabled());
  app_.writePNG(app_.mainWindow(), "ready-without-reports");
  ASSERT_TRUE(AppHarness::click(ready.printButton()));
  EXPECT_EQ(AppHarness::currentPiece<ReadyToCreateClassView>(), &ready);
}

TEST_F(GuidedReportSetupTest, GlucoseStepOfAMeterInMmolShowsAndKeepsTheStoredTargets) {
  stDeviceObject::sharedDevObj().nGluUnits_$gunits = 0;
  settings().getGlucoseTargets()->setCustomRange(70, 100);
  GlucoseTargetsClassView& targets = open<GlucoseTargetsClassView>(4);
  EXPECT_FLOAT_EQ(state().m_dMinTargetFromMgdl(), 3.9f);
  EXPECT_FLOAT_EQ(state().m_dMaxTargetFromMgdl(), 5.6f);
  GlucoseTargetView& editor = targets.newGlucoseTargetsView();
  const std::string shown = editor.customTargetMinField().stringValue();
  EXPECT_TRUE(shown == "3.9" || shown == "3,9") << shown;
  app_.writePNG(app_.mainWindow(), "glucose-mmol");
  ASSERT_TRUE(AppHarness::click(targets.exitSetupButton()));
  EXPECT_EQ(records().at(3), "0\t70\t100\t60\t") << "values left as shown keep their exact mg/dL";
}

}  // namespace
