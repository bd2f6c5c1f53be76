// The guided report set-up after the application read a set-up meter (the simulator's default
// scenario) through the real device server and found no report preferences file: the person starts
// it from the create-reports screen and clicks through its six steps; the preferences file then
// holds exactly what was chosen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "AppHarness.h"
#include "Application.h"
#include "AutoSaveClassView.h"
#include "CreateReportsView.h"
#include "GlucoseTargetsClassView.h"
#include "HeadlessBackend.h"
#include "ReadyToCreateClassView.h"
#include "ReportsClassView.h"
#include "TimeFrameClassView.h"
#include "Controller.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "MeterWatch.h"
#include "NameConfirmationView.h"
#include "OQMALClient.h"
#include "WallClock.h"
#include "stDeviceObject.h"

namespace {

using vantrel::testing::AppHarness;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;

constexpr int kWaitMs = 60000;

std::vector<std::string> records(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

class GuidedReportScenario : public ::testing::Test {
 protected:
  GuidedReportScenario() : app_(AppHarness::Options{.virtualClock = false}) {}

  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    app_.useDeviceServer(server_.root(), server_.port());
    // The default scenario's meter, set up, its clock at the computer's.
    DosaltoMeterModel model;
    std::string error;
    ASSERT_TRUE(vantrel_test::presentDosaltoMeter(model, wallClockNow(), 1, error)) << error;
    model.clockType = 0;
    const std::string scenario = server_.root() + "/scenario.json";
    ASSERT_TRUE(vantrel_test::writeDosaltoScenario(scenario, model));
    app_.launch();
    ASSERT_TRUE(AppHarness::waitUntil([&] { return app_.splashWindow() == nullptr; }, kWaitMs));
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(bus_, "meter1", scenario)) << meter_->output();
    // Read whole, the set-up meter's results lead to the create-reports screen.
    ASSERT_TRUE(AppHarness::waitUntil(
        [&] {
          return app_.delegate().meterWatch().connectionsHandled() > 0 &&
                 stDeviceObject::sharedDevObj().m_nIsDeviceConnected != 0 &&
                 AppHarness::screenModelName() == "CreateReportsModel";
        },
        kWaitMs))
        << AppHarness::screenModelName() << "\n" << server_.log();
  }

  void TearDown() override {
    if (meter_) meter_->quit();
    if (OQMALClient* link = GlobalVariableClass::sharedGlobalVariableClass().malClient()) link->stopMAL();
    EXPECT_EQ(0, server_.stop()) << server_.log();
    unsetenv("VANTREL_USB_BUS");
  }

  DevhubdServer server_;
  AppHarness app_;
  std::string bus_;
  std::unique_ptr<DosaltoSimMeter> meter_;
};

template <class T>
T& shown() {
  T* view = AppHarness::currentPiece<T>();
  if (view == nullptr) throw std::runtime_error("not on screen: " + AppHarness::screenModelName());
  return *view;
}

TEST_F(GuidedReportScenario, MeterWithoutPreferencesIsSetUpStepByStepFromCreateReports) {
  const std::string prefs = app_.root() / "/Applications/Vantrel Obrixa/Reportsettting.mrx";
  ASSERT_EQ(stDeviceObject::sharedDevObj().nGluUnits_$gunits, 1) << "the scenario's meter shows mg/dL";
  // No preferences file was found when the meter was read: create reports offers the set-up.
  CustomButton* offer = shown<CreateReportsView>().guidedSetUpButton();
  ASSERT_NE(offer, nullptr);
  app_.writePNG(app_.mainWindow(), "0-create-reports");
  ASSERT_TRUE(AppHarness::click(*offer));

  // Name, from the meter.
  NameConfirmationView& name = shown<NameConfirmationView>();
  NameModule& module = name.nameControl().nameModule();
  EXPECT_EQ(module.firstNameTextfield().stringValue(), "Maria");
  EXPECT_EQ(module.middleNameTextfield().stringValue(), "E");
  EXPECT_EQ(module.lastNameTextfield().stringValue(), "Lindqvist");
  EXPECT_EQ(module.patientIDTextfield().stringValue(), "PT-20451");
  app_.writePNG(app_.mainWindow(), "1-name");
  ASSERT_TRUE(AppHarness::click(*name.nextButton()));

  // Time frame: the last two weeks.
  TimeFrameClassView& frame = shown<TimeFrameClassView>();
  ASSERT_TRUE(AppHarness::clickListEntry(frame.newCalenderComponent().timeFrameComboBox(), 1));
  app_.writePNG(app_.mainWindow(), "2-time-frame");
  ASSERT_TRUE(AppHarness::click(*frame.nextButton()));

  // Reports: the snapshot chosen on arrival, the logbook added.
  ReportsClassView& reports = shown<ReportsClassView>();
  ASSERT_TRUE(AppHarness::click(*reports.newReportSelectionView().icon(ReportType::LogBook)));
  app_.writePNG(app_.mainWindow(), "3-reports");
  ASSERT_TRUE(AppHarness::click(*reports.nextButton()));

  // Glucose targets: a custom 80-160, the hypo threshold 65.
  GlucoseTargetsClassView& targets = shown<GlucoseTargetsClassView>();
  GlucoseTargetView& editor = targets.newGlucoseTargetsView();
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMinField(), "80"));
  ASSERT_TRUE(AppHarness::replaceText(editor.customTargetMaxField(), "160"));
  ASSERT_TRUE(AppHarness::replaceText(editor.hypoGlycemiaField(), "65"));
  app_.writePNG(app_.mainWindow(), "4-glucose-targets");
  ASSERT_TRUE(AppHarness::click(*targets.nextButton()));

  // Auto-save: on, file names of format 1, the folder from the open panel.
  AutoSaveClassView& autoSave = shown<AutoSaveClassView>();
  AutoSaveView& saving = autoSave.newAutoSaveView();
  ASSERT_TRUE(AppHarness::click(saving.autoSaveCheckBox()));
  ASSERT_TRUE(AppHarness::clickListEntry(saving.comboBoxInAutoSave(), 1));
  const std::string folder = app_.root() / "/home/maria/Reports";
  std::filesystem::create_directories(folder);
  auto& backend = static_cast<kit::HeadlessBackend&>(kit::Application::shared().backend());
  backend.setPanelHandler([folder](const kit::FilePanelRequest&) { return kit::FilePanelResult{true, {folder}}; });
  const bool chosen = AppHarness::click(saving.chooseButton());
  backend.setPanelHandler(nullptr);
  ASSERT_TRUE(chosen);
  app_.writePNG(app_.mainWindow(), "5-auto-save");
  ASSERT_TRUE(AppHarness::click(*autoSave.nextButton()));

  // Ready: Exit Setup keeps it all and goes to the reports home.
  ReadyToCreateClassView& ready = shown<ReadyToCreateClassView>();
  EXPECT_TRUE(ready.viewonScreenButton().isEnabled());
  app_.writePNG(app_.mainWindow(), "6-ready");
  ASSERT_TRUE(AppHarness::click(ready.exitSetupButton()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 13));

  const time_t now = wallClockNow();
  struct tm t {};
  localtime_r(&now, &t);  // the computer's day names the file
  char day[40];
  std::snprintf(day, sizeof day, "%02d%02d%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  const std::vector<std::string> file = records(prefs);
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0], "Maria\tE\tLindqvist\tPT-20451\t0\t");
  EXPECT_EQ(file[1], "1\t");
  EXPECT_EQ(file[2], "6110\t0\t0\t0\t0\t~\t6112\t0\t0\t0\t0\t");
  EXPECT_EQ(file[3], "0\t80\t160\t65\t");
  EXPECT_EQ(file[4], "1\t1\t" + folder + "\tLindqvist_Maria_E_" + day + ".pdf\t");
  EXPECT_EQ(file[5], "0\t0\t");
}

}  // namespace
