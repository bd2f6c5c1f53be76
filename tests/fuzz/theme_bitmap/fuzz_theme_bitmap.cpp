// Feeds arbitrary bytes to the custom theme bitmap readers: the 16-grey conversion, the PNG
// preview and the check before a theme goes to the meter. Whatever a conversion accepts must
// give a bitmap that the preview and the meter check accept in turn.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CustomThemeBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string reason;
  CustomThemeBitmap::isSendable(bytes, reason);
  CustomThemeBitmap::pngPreview(bytes);
  const std::string grey = CustomThemeBitmap::greyScale16(bytes);
  if (!grey.empty()) {
    if (CustomThemeBitmap::pngPreview(grey).empty()) __builtin_trap();
    if (grey.size() <= CustomThemeBitmap::kMaxMeterBytes && !CustomThemeBitmap::isSendable(grey, reason)) __builtin_trap();
  }
  return 0;
}
