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
    if (frame.type == sb::kHello) {
      auto hello = sb::decodeHello(frame.payload);
      if (!hello) abort();  // takeFrames only passes greetings long enough to decode
    } else if (frame.payload.size() != 64 && frame.type != sb::kReenumerate) {
      abort();
    }
  }
  if (ok && buffer.size() >= sb::kHeadSize + sb::kMaxPayload + 1) abort();  // a whole frame was left behind
  return 0;
}
