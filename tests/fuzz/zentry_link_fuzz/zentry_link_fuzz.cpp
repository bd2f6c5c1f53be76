// Bytes from a Zentry meter, as they arrive in chunks: the driver's link, frame check and reply
// handlers must stay within their buffers and the collection's capacity whatever comes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "LegacyZentryDriver.h"
#include "MalClock.h"
#include "MalRunLoop.h"

namespace {

class NullTransport : public MALTransportManager {
 public:
  void start(const matchTable*) override {}
  void stop() override {}
  int write(uint32_t, const uint8_t*, int) override { return 0; }
  int writeMsg(uint32_t, int, const uint8_t*, int) override { return 0; }
  int read(uint32_t, uint8_t* buffer, int length) override {
    int count = std::min<int>(length, static_cast<int>(pending.size()));
    std::copy(pending.begin(), pending.begin() + count, buffer);
    pending.erase(0, static_cast<size_t>(count));
    return count;
  }
  int readMsg(uint32_t, int*, uint8_t*, int*) override { return 0; }
  int getDriverVersion(char*, int) override { return 0; }
  int startFirmwareUpdate(uint32_t, const uint8_t*, int) override { return 0; }
  int startIsoUpdate(uint32_t, const uint8_t*, int) override { return 0; }
  std::string pending;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto clock = std::make_shared<MalVirtualClock>();
  static bool once = [] {
    MalClock::setInstance(clock);
    ZentryServerLink link;
    link.deviceNotResponding = [](MeterDriver* child) { child->ignoreInput = true; };
    LegacyZentryDriver::setServerLink(link);
    return true;
  }();
  (void)once;
  NullTransport transport;
  LegacyZentryDriver::TransportEventHandler(&transport, 1, kTMAttach, 0, 0);
  LegacyZentryDriver* driver = LegacyZentryDriver::find(&transport, 1);
  driver->ReadAllMeterData(nullptr, nullptr);
  // Each chunk is a length byte and that many bytes; a length of 0 lets a second pass.
  size_t at = 0;
  while (at < size) {
    size_t length = data[at++];
    if (length == 0) {
      clock->advance(1000);
      MalRunLoop::current().runUntilIdle();
      continue;
    }
    length = std::min(length, size - at);
    transport.pending.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
    LegacyZentryDriver::TransportEventHandler(&transport, 1, kTMCharAvail, static_cast<uint32_t>(length), 0);
  }
  LegacyZentryDriver::TransportEventHandler(&transport, 1, kTMDetach, 0, 0);
  MalRunLoop::current().runUntilIdle();
  return 0;
}
