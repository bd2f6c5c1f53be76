/*
 * Drives one meter test from end to end: a server starts in its own root, the application is
 * launched against it, and a simulated meter is plugged in and read. Starting and stopping answer
 * with a text, empty for success, while the helpers that read the meter back report trouble as
 * failed expectations. The calls that use the application's link or the meter's model need a start
 * that succeeded.
 */
#include "MeterScreenRig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "GlobalVariableClass.h"
#include "OQMALClient.h"
#include "ProgressBar.h"
#include "WallClock.h"
#include "stDeviceObject.h"

using vantrel::testing::AppHarness;

namespace vantrel_test {

namespace {
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
}  // namespace

// A test that already called stop() gets "" here, so a bad end of the server is reported once.
MeterScreenRig::~MeterScreenRig() {
  const std::string stopped = stop();
  EXPECT_EQ(stopped, "");
}

DosaltoMeterModel MeterScreenRig::defaultMeter(time_t clock, int firstStart) {
  DosaltoMeterModel model;
  std::string error;
  EXPECT_TRUE(loadDosaltoScenario(defaultDosaltoScenario(), model, error)) << error;
  model.firstStart = firstStart;
  struct tm t {};
  gmtime_r(&clock, &t);
  // The model counts months from 1 and keeps two digits of the year: January 2024 comes as tm_mon
  // 0 and tm_year 124 and is stored as 1 and 24.
  model.month = t.tm_mon + 1, model.day = t.tm_mday, model.year = t.tm_year % 100;
  model.hour = t.tm_hour, model.minute = t.tm_min;
  return model;
}

std::string MeterScreenRig::start(const DosaltoMeterModel& model) {
  // Set before the first step that can fail, so that stop() also cleans up after a start that
  // broke off halfway.
  started_ = true;
  bus_ = server_.root() + "/usb-bus";
  if (mkdir(bus_.c_str(), 0700) != 0) return "cannot make " + bus_;
  setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
  if (!server_.start({"-p", std::to_string(DevhubdServer::freePort())})) return "devhubd did not start: " + server_.log();
  app_.useDeviceServer(server_.root(), server_.port());
  const std::string scenario = server_.root() + "/scenario.json";
  if (!writeDosaltoScenario(scenario, model)) return "cannot write " + scenario;
  app_.launch();
  if (!waitFor([&] { return app_.splashWindow() == nullptr; })) return "the splash stayed";
  meter_ = std::make_unique<DosaltoSimMeter>();
  if (!meter_->start(bus_, "meter1", scenario)) return "metersim did not start: " + meter_->output();
  // The count alone is not enough: the reading window may still be running over the screen the
  // test wants to click.
  if (!waitFor([&] { return app_.delegate().meterWatch().connectionsHandled() > 0 && !readingWindowUp(); }))
    return "the meter was not read: " + linkState() + "\n" + server_.log();
  return "";
}

std::string MeterScreenRig::stop() {
  if (!started_) return "";
  started_ = false;
  if (meter_) meter_->quit();
  // The link ends before its server does, and the meter has quit before both.
  if (OQMALClient* link = state().malClient()) link->stopMAL();
  const int status = server_.stop();
  unsetenv("VANTREL_USB_BUS");
  return status == 0 ? "" : "devhubd ended with " + std::to_string(status) + ": " + server_.log();
}

DosaltoMeterModel MeterScreenRig::meterModel() {
  DosaltoMeterModel model;
  std::string error;
  EXPECT_TRUE(meter_ && meter_->model(model, error)) << error;
  return model;
}

long MeterScreenRig::meterClockOffset() {
  const DosaltoMeterModel m = meterModel();
  struct tm t {};
  t.tm_year = 100 + m.year, t.tm_mon = m.month - 1, t.tm_mday = m.day, t.tm_hour = m.hour, t.tm_min = m.minute;
  // Seconds are not taken from the model, so a meter showing 12:34 when the computer has 12:34:56
  // gives -56; tests need a tolerance of a minute.
  return static_cast<long>(timegm(&t) - wallClockNow());
}

bool MeterScreenRig::readingWindowUp() const {
  ProgressBar* bar = app_.delegate().meterWatch().firmwareProgressBar();
  return bar != nullptr && bar->isRunning();
}

std::string MeterScreenRig::linkState() const {
  // Held until the text is built, so that the fields are read together under the device data's
  // lock.
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& p = *state().readMeterData();
  return "plugged " + std::to_string(p.m_bDevicePlugged) + " connected " + std::to_string(p.m_nIsDeviceConnected) +
         " flag " + std::to_string(p.m_eFlag) + " slot0 " + std::to_string(p.nErrorValuesAgainstEachCommand[0]) +
         " screen " + AppHarness::screenModelName();
}

}  // namespace vantrel_test
