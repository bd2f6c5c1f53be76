#pragma once

#include <glib.h>

#include <memory>

#include "BridgeBus.h"
#include "HidBus.h"

namespace vantrel::usb {

// The buses of this computer: the simulator's socket buses in the folder named by VANTREL_USB_BUS
// when that is set, else the Linux buses. Kept apart from the bus interfaces, which the buses
// themselves build on.
class BusChoice {
 public:
  static std::unique_ptr<HidBus> hidBus(GMainContext* context = nullptr);
  static std::unique_ptr<BridgeBus> bridgeBus(GMainContext* context = nullptr);
};

}  // namespace vantrel::usb
