// The guided report set-up after the application read a set-up meter (the simulator's default
// scenario) through the real device server: the name step shows the meter's patient, and the
// preferences file written on leaving holds it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppHarness.h"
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
    // The default scenario's meter, set up, its clock at the computer's (the test runs in UTC).
    DosaltoMeterModel model;
    std::string error;
    ASSERT_TRUE(loadDosaltoScenario(vantrel_test::defaultDosaltoScenario(), model, error)) << error;
    model.firstStart = 1;
    model.clockType = 0;
    const time_t now = wallClockNow();
    struct tm t {};
    gmtime_r(&now, &t);
    model.month = t.tm_mon + 1, model.day = t.tm_mday, model.year = t.tm_year % 100;
    model.hour = t.tm_hour, model.minute = t.tm_min;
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

TEST_F(GuidedReportScenario, NameStepShowsTheMetersPatientAndLeavingWritesIt) {
  const std::string prefs = app_.root() / "/Applications/Vantrel Obrixa/Reportsettting.mrx";
  // Whatever the connection wrote goes: the file below is the set-up's.
  std::filesystem::remove(prefs);
  Controller::sharedController().execute(2, 1);
  auto* name = AppHarness::currentPiece<NameConfirmationView>();
  ASSERT_NE(name, nullptr) << AppHarness::screenModelName();
  NameModule& module = name->nameControl().nameModule();
  EXPECT_EQ(module.firstNameTextfield().stringValue(), "Maria");
  EXPECT_EQ(module.middleNameTextfield().stringValue(), "E");
  EXPECT_EQ(module.lastNameTextfield().stringValue(), "Lindqvist");
  EXPECT_EQ(module.patientIDTextfield().stringValue(), "PT-20451");
  app_.writePNG(app_.mainWindow(), "name-from-the-meter");
  ASSERT_TRUE(AppHarness::click(name->exitSetupButton()));
  EXPECT_EQ(Controller::sharedController().lastAction(), std::make_pair(2, 13));
  const std::vector<std::string> file = records(prefs);
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0], "Maria\tE\tLindqvist\tPT-20451\t0\t");
}

}  // namespace
