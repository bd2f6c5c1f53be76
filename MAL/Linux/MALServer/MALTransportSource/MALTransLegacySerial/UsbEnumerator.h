#pragma once
// Arrival and removal of the bridge chips named by a match table, told to a delegate on the
// bus's loop. Chips already present are told while the notifications start.
#include <cstdint>

#include "BridgeBus.h"
#include "MALTransportManager.h"

class UsbEnumDelegate {
 public:
  virtual ~UsbEnumDelegate() = default;
  virtual void addDevice(uint32_t location, uint16_t vid, uint16_t pid, uint16_t release) = 0;
  virtual void removeDevice(uint32_t location, uint16_t vid, uint16_t pid, uint16_t release) = 0;
};

class UsbEnumerator {
 public:
  explicit UsbEnumerator(UsbEnumDelegate* delegate) : theDelegate(delegate) {}
  ~UsbEnumerator();
  UsbEnumerator(const UsbEnumerator&) = delete;
  UsbEnumerator& operator=(const UsbEnumerator&) = delete;

  // Starts the notifications for every non-empty row of `table` on `bus`; 0, or -1 without a
  // bus, or the bus's error. A table without rows starts nothing.
  int setupUSBnotification(vantrel::usb::BridgeBus* bus, const matchTable& table);
  void shutDownUSBNotification();
  bool watching() const { return bus_ != nullptr; }

 private:
  UsbEnumDelegate* theDelegate;
  vantrel::usb::BridgeBus* bus_ = nullptr;
};
