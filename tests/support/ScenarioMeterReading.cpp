/*
 * Runs the whole chain in one call: bus folder, device server, simulated meter, then a link client
 * that fills a device object of its own. Only a finished read is copied into the shared device
 * object, so a failed one leaves that as it was.
 */
#include "ScenarioMeterReading.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "DeviceDataMutex.h"
#include "Eventually.h"
#include "OQMALClient.h"
#include "stDeviceObject.h"

namespace vantrel_test {

::testing::AssertionResult readScenarioMeter(DevhubdServer& server, DosaltoSimMeter& sim,
                                             const std::string& scenarioFile) {
  const std::string bus = server.root() + "/usb-bus";
  // An existing folder counts as a failure too, so each call needs a fresh server root.
  if (mkdir(bus.c_str(), 0700) != 0) return ::testing::AssertionFailure() << "no bus folder " << bus;
  setenv("VANTREL_USB_BUS", bus.c_str(), 1);
  if (!server.start({"-p", std::to_string(DevhubdServer::freePort())})) {
    return ::testing::AssertionFailure() << "devhubd did not start: " << server.log();
  }
  if (!sim.start(bus, "meter1", scenarioFile)) return ::testing::AssertionFailure() << sim.output();
  setenv("VANTREL_ROOT", server.root().c_str(), 1);
  auto device = std::make_unique<stDeviceObject>();
  DeviceDataMutex mutex;
  OQMALClient adapter(device.get(), mutex);
  adapter.setRetryInterval(50);
  if (adapter.initMAL(5327) != 0) return ::testing::AssertionFailure() << "no meter link: " << server.log();
  // The read ends when the client has the meter and every record of it; poll its state.
  const bool done = vantrel_test::eventually(
      [&] {
        // The client is handed this mutex with the device, so both fields are read under it as one
        // state.
        std::lock_guard<DeviceDataMutex> guard(mutex);
        return device->m_nIsDeviceConnected == 1 && device->m_eFlag == kDevFlagFinished;
      },
      60000);
  if (done) {
    std::lock_guard<DeviceDataMutex> guard(mutex);
    stDeviceObject::sharedDevObj().copyFrom(*device);
  }
  // Runs after a timeout too, while the device and the mutex the client was given still exist.
  adapter.stopMAL();
  if (!done) return ::testing::AssertionFailure() << "the meter was not read within 60 s: " << server.log();
  return ::testing::AssertionSuccess();
}

}  // namespace vantrel_test
