/*
 * Runs a devhubd server and a simulated meter for a test, then reads that meter through the
 * application's own link. start() makes the bus folder and exports its path, which plugVantrel()
 * hands to the simulator, so the calls go start, plug, read. The environment variables are
 * process-wide and stay set until the destructor clears them.
 */
#include "ReportMeterRig.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "BuildPaths.h"
#include "DeviceDataMutex.h"
#include "Eventually.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace vantrel_test {

ReportMeterRig::~ReportMeterRig() {
  if (bridge_.pid() > 0) {
    bridge_.writeInput("quit\n");
    bridge_.wait(5000);
  }
  if (server_.running()) server_.stop();
  unsetenv("VANTREL_ROOT");
  unsetenv("VANTREL_USB_BUS");
}

bool ReportMeterRig::start(std::string& error) {
  bus_ = server_.root() + "/usb-bus";
  if (mkdir(bus_.c_str(), 0700) != 0) {
    error = "cannot make the bus folder " + bus_;
    return false;
  }
  // Set before the server starts, because a child process gets its environment at launch.
  setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
  if (!server_.start({"-p", std::to_string(DevhubdServer::freePort())})) {
    error = server_.log();
    return false;
  }
  setenv("VANTREL_ROOT", server_.root().c_str(), 1);
  return true;
}

bool ReportMeterRig::plugVantrel(const std::string& scenario, std::string& error) {
  const bool ready = bridge_.start(buildDir() + "/bin/metersim",
                                   {"--bus", bus_, "--name", "bridge1", "--bridge-pid", "0x3410", "--model",
                                    "vantrel", "--scenario", scenario}) &&
                     bridge_.waitForOutput("ready ");
  if (!ready) error = bridge_.output();
  return ready;
}

bool ReportMeterRig::readIntoApplication(std::string& error) {
  stDeviceObject* device = GlobalVariableClass::sharedGlobalVariableClass().readMeterData();
  const bool read = eventually(
      [&] {
        // The finished check and the copy share one lock, so no other holder of the mutex can
        // change the data between them.
        std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
        if (device->m_nIsDeviceConnected != 1 || device->m_eFlag != kDevFlagFinished) return false;
        stDeviceObject::sharedDevObj().copyFrom(*device);
        return true;
      },
      60000);
  if (read) return true;
  error = "the meter was not read within a minute: " + server_.log();
  return false;
}

}  // namespace vantrel_test
