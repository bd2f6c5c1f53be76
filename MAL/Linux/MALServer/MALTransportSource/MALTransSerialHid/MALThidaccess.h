#pragma once
// HID access of one device slot: opening the meter's HID interface, receiving its input reports
// (consecutive data reports of one batch are joined into one delivery), writing reports,
// re-enumeration and closing.
#include <cstdint>
#include <vector>

#include "MALTprogaccess.h"

class MALThidaccess {
 public:
  static void startProgHidAccess(int slot);
  // One batch of input reports of the slot, in the order they arrived.
  static void progReadCallbackosx(int slot, const std::vector<vantrel::usb::HidReport>& batch);
  static uint32_t writeReport(int slot, const MALSerialHidMessage& report);
  static uint32_t reenumerate(int slot);
  static void closeSlot(int slot);
  static void stopProgHidAccess();
};
