/*
 * Provides the bus-independent helpers: fixed pipe tables for a chip's two modes and a linear
 * search for an exact vendor and product pair.
 */
#include "BridgeBus.h"

namespace vantrel::usb {

std::vector<BridgePipe> BridgeBus::chipPipes(bool bootMode) {
  if (bootMode) return {{1, 0x01, PipeDirection::Out, PipeType::Bulk, 64, 0}};
  // Endpoint addresses carry 0x80 for IN: pipe 3 is 0x83, pipe 2 (OUT) plain 0x02.
  return {{1, 0x81, PipeDirection::In, PipeType::Bulk, 64, 0},
          {2, 0x02, PipeDirection::Out, PipeType::Bulk, 64, 0},
          {3, 0x83, PipeDirection::In, PipeType::Interrupt, 2, 1}};
}

bool BridgeBus::matches(const std::vector<BridgeMatch>& rows, uint16_t vendorId, uint16_t productId) {
  for (const BridgeMatch& row : rows) {
    if (row.vendorId == vendorId && row.productId == productId) return true;
  }
  return false;
}

}  // namespace vantrel::usb
