// Frames from a simulated device: whatever arrives, the parser takes only whole, well-formed
// frames and never reads past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SocketBusProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sb = vantrel::usb::socketbus;
  std::vector<uint8_t> buffer(data, data + size);
  std::vector<sb::Frame> frames;
  bool ok = sb::takeFrames(buffer, frames);
  for (const sb::Frame& frame : frames) {
    // takeFrames only passes frames long enough to decode.
    switch (frame.type) {
      case sb::kHello:
        if (!sb::decodeHello(frame.payload)) abort();
        break;
      case sb::kBridgeHello:
        if (!sb::decodeBridgeHello(frame.payload)) abort();
        break;
      case sb::kControl:
        if (!sb::decodeControl(frame.payload)) abort();
        break;
      case sb::kBulkIn:
      case sb::kBulkOut:
        if (!sb::decodePipeData(frame.payload)) abort();
        break;
      case sb::kReenumerate:
        if (!frame.payload.empty()) abort();
        break;
      default:
        if (frame.payload.size() != 64) abort();
    }
  }
  if (ok && buffer.size() >= sb::kHeadSize + sb::kMaxPayload + 1) abort();  // a whole frame was left behind
  return 0;
}
