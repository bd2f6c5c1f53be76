/*
 * Matches USB devices against vendor and product pairs, and takes the meters' vendor id from the
 * environment or a default.
 */
#include "HidBus.h"

#include <cstdlib>

#include "fileio.h"

namespace vantrel::usb {

bool HidBus::matches(const std::vector<HidMatch>& rows, uint16_t vendorId, uint16_t productId) {
  for (const HidMatch& row : rows) {
    if (row.vendorId == vendorId && row.productId == productId) return true;
  }
  return false;
}

uint16_t meterVendorId() {
  constexpr uint16_t kDefault = 0x3A5E;
  const char* text = getenv("VANTREL_METER_VENDOR_ID");
  if (text == nullptr || text[0] == '\0') return kDefault;
  char* end = nullptr;
  // Base 0 lets the prefix choose the radix, so "0x3A5E" and "14942" give the same id.
  unsigned long value = strtoul(text, &end, 0);
  if (*end != '\0' || value == 0 || value > 0xFFFF) {
    eprintf(1, "VANTREL_METER_VENDOR_ID \"%s\" is not a vendor id; using 0x%04X\n", text, kDefault);
    return kDefault;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace vantrel::usb
