/*
 * Connects the bus's arrival and removal notifications to the slot handling: the match rows are
 * reduced to vendor and product id pairs, and both callbacks look up the shared object instead of
 * holding a pointer to it.
 */
#include "MALTdeviceaccess.h"

uint32_t MALTdeviceaccess::initDeviceAccess(const std::vector<ProgMatchRow>& rows) {
  vantrel::usb::HidBus* bus = MALTprogaccess::shared().bus();
  if (bus == nullptr) return vantrel::usb::kHidErrGeneral;
  std::vector<vantrel::usb::HidMatch> matches;
  for (const ProgMatchRow& row : rows) matches.push_back({row.vendorId, row.productId});
  return bus->watch(
      matches, [](const vantrel::usb::HidDeviceInfo& device) { MALTprogaccess::shared().doAddDeviceSH(device); },
      [](const vantrel::usb::HidDeviceInfo& device) { MALTprogaccess::shared().doRemoveDeviceSH(device); });
}

void MALTdeviceaccess::stopDeviceAccess() {
  if (vantrel::usb::HidBus* bus = MALTprogaccess::shared().bus()) bus->unwatch();
}
