#pragma once
// Device notifications of the HID transports: arrivals and removals of the USB devices of the
// match rows, handed to the programming-access layer.
#include <cstdint>
#include <vector>

#include "MALTprogaccess.h"

class MALTdeviceaccess {
 public:
  // Starts the notifications on the bus; devices already present are taken on before it returns.
  static uint32_t initDeviceAccess(const std::vector<ProgMatchRow>& rows);
  static void stopDeviceAccess();
};
