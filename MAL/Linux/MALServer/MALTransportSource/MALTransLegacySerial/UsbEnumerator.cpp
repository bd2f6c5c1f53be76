/*
 * Turns the match table into a watch on the bus and passes arrivals and removals to the delegate.
 * bus_ is not owned and is set only while a watch runs, so the bus must outlive it.
 */
#include "UsbEnumerator.h"

#include "fileio.h"

using vantrel::usb::BridgeDeviceInfo;
using vantrel::usb::BridgeMatch;

UsbEnumerator::~UsbEnumerator() {
  if (bus_ != nullptr) bus_->unwatch();
}

int UsbEnumerator::setupUSBnotification(vantrel::usb::BridgeBus* bus, const matchTable& table) {
  if (bus == nullptr) return -1;
  std::vector<BridgeMatch> rows;
  for (const matchItem& row : table.rows) {
    // A row whose p1 is 0 counts as empty.
    if (row.p1 != 0) rows.push_back({static_cast<uint16_t>(row.p1), static_cast<uint16_t>(row.p2)});
  }
  if (rows.empty()) return 0;
  // Set before watch(), which may already report chips that are present.
  bus_ = bus;
  UsbEnumDelegate* delegate = theDelegate;
  uint32_t error = bus->watch(
      rows,
      [delegate](const BridgeDeviceInfo& info) {
        if (delegate != nullptr) delegate->addDevice(info.location, info.vendorId, info.productId, info.release);
      },
      [delegate](const BridgeDeviceInfo& info) {
        if (delegate != nullptr) delegate->removeDevice(info.location, info.vendorId, info.productId, info.release);
      });
  if (error != 0) {
    bus_ = nullptr;
    return static_cast<int>(error);
  }
  return 0;
}

void UsbEnumerator::shutDownUSBNotification() {
  if (bus_ != nullptr) bus_->unwatch();
  bus_ = nullptr;
  eprintf(0, "shutDownUSBNotification\n");
}
