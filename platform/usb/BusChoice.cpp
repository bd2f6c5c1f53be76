/*
 * Chooses the USB bus implementation at run time. Both factories consult the same environment
 * lookup, so the HID and bridge buses come from the same family as long as the variable does not
 * change between the two calls.
 */
#include "BusChoice.h"

#include <cstdlib>

#include "LinuxBridgeBus.h"
#include "LinuxHidBus.h"
#include "SocketBridgeBus.h"
#include "SocketHidBus.h"
#include "fileio.h"

namespace vantrel::usb {
namespace {

const char* socketBusFolder() {
  // An empty value counts as unset. The returned pointer refers to the environment's own storage,
  // so it is used at once and not kept.
  const char* folder = getenv("VANTREL_USB_BUS");
  return folder != nullptr && folder[0] != '\0' ? folder : nullptr;
}

}  // namespace

std::unique_ptr<HidBus> BusChoice::hidBus(GMainContext* context) {
  if (const char* folder = socketBusFolder()) {
    eprintf(0, "HID bus: socket bus in %s\n", folder);
    return std::make_unique<SocketHidBus>(folder, context);
  }
  return std::make_unique<LinuxHidBus>(context);
}

std::unique_ptr<BridgeBus> BusChoice::bridgeBus(GMainContext* context) {
  if (const char* folder = socketBusFolder()) {
    eprintf(0, "bridge bus: socket bus in %s\n", folder);
    return std::make_unique<SocketBridgeBus>(folder, context);
  }
  return std::make_unique<LinuxBridgeBus>(context);
}

}  // namespace vantrel::usb
