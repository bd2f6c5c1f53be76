#include "BridgeBus.h"

#include <cstdlib>

#include "fileio.h"

namespace vantrel::usb {

std::unique_ptr<BridgeBus> BridgeBus::create(GMainContext* context) {
  (void)context;
  eprintf(1, "bridge bus: no bridge bus in this build\n");
  return nullptr;
}

bool BridgeBus::matches(const std::vector<BridgeMatch>& rows, uint16_t vendorId, uint16_t productId) {
  for (const BridgeMatch& row : rows) {
    if (row.vendorId == vendorId && row.productId == productId) return true;
  }
  return false;
}

}  // namespace vantrel::usb
