// Update images from a client, as a firmware update or an image update, sent by the update engine
// to a meter on the fake bus that answers every update command: any head, entry table, length
// field and size. The first byte picks the kind (bit 0) and whether the meter refuses the
// firmware (bit 1); the rest is the image.
#include <cstddef>
#include <cstdint>

#include "FakeHidBus.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MALTupdate.h"
#include "MalRunLoop.h"

namespace {
constexpr uint32_t kLocation = 0x14100000;

vantrel::usb::HidReport reply(uint8_t code, uint8_t first = 0, uint8_t length = 0) {
  vantrel::usb::HidReport report{};
  report[0] = code;
  report[1] = length;
  report[2] = first;
  return report;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  eprintfDebugLevel = 2;
  bool iso = data[0] & 1;
  uint8_t status = data[0] & 2;
  auto owned = std::make_unique<vantrel::usb::FakeHidBus>(MalRunLoop::current().context());
  vantrel::usb::FakeHidBus* bus = owned.get();
  MALTprogaccess::shared().setBus(std::move(owned));
  MALTupdate::registerEngine();
  MALTransSerialHid transport;
  transport.setCallbacks([](uint32_t, eventCode, uint32_t, uint32_t) { return 1; });
  matchTable table{};
  table.rows[0] = {0x3A5E, 0x3450, 0xFFA7, 0};
  bus->plug({kLocation, 0x3A5E, 0x3450, 0x100});
  transport.start(&table);
  bus->sendInput(kLocation, {reply(0x35, 2, 6), reply(0x31, 1, 1), reply(0x34, 4, 1)});
  MalRunLoop::current().runUntilIdle();
  bus->setOutputHandler(kLocation, [bus, status](const vantrel::usb::HidReport& r) {
    switch (r[0]) {
      case 0x17: bus->sendInput(kLocation, {reply(0x37)}); break;
      case 0x18: bus->sendInput(kLocation, {reply(0x38)}); break;
      case 0x19: bus->sendInput(kLocation, {reply(0x39, status, 1)}); break;
      case 0x10: bus->sendInput(kLocation, {reply(0x23)}); break;
      case 0x11: bus->sendInput(kLocation, {reply(0x24)}); break;
      case 0x12: bus->sendInput(kLocation, {reply(0x25)}); break;
      case 0x1A: bus->sendInput(kLocation, {reply(0x3A)}); break;
      case 0x1B: bus->sendInput(kLocation, {reply(0x22, 1, 1)}); break;
      default: break;
    }
  });
  const uint8_t* image = data + 1;
  int length = static_cast<int>(size - 1);
  if (iso) {
    transport.startIsoUpdate(0, image, length);
  } else {
    transport.startFirmwareUpdate(0, image, length);
  }
  MalRunLoop::current().runUntilIdle();
  bus->setOutputHandler(kLocation, nullptr);
  transport.stop();
  MALTransSerialHid::setUpdateFactory(nullptr);
  MALTprogaccess::shared().setBus(nullptr);
  MalRunLoop::current().runUntilIdle();
  return 0;
}
