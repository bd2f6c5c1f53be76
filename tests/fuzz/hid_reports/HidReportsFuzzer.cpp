// Input reports from a meter, in batches, through the HID transport on the fake bus: any
// report codes, lengths and batch shapes.
#include <cstddef>
#include <cstdint>

#include "FakeHidBus.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MalRunLoop.h"

// One fake meter is plugged in before the transport starts; then each batch cut from the input is
// sent, the run loop drained and a write made, so input and output paths alternate.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantrel::usb::HidReport;
  eprintfDebugLevel = 2;
  // The bus is handed over below, so this raw pointer is kept to plug the meter and send reports.
  auto owned = std::make_unique<vantrel::usb::FakeHidBus>(MalRunLoop::current().context());
  vantrel::usb::FakeHidBus* bus = owned.get();
  MALTprogaccess::shared().setBus(std::move(owned));
  MALTransSerialHid transport;
  transport.setCallbacks([&transport](uint32_t id, eventCode code, uint32_t p1, uint32_t) {
    if (code == kTMCharAvail) {
      // Reads until nothing more comes back, so one event may empty several buffers of 256 bytes.
      uint8_t buffer[256];
      while (transport.read(id, buffer, sizeof(buffer)) > 0) {
      }
      (void)p1;
    }
    return 1;
  });
  matchTable table{};
  table.rows[0] = {0x3A5E, 0x3450, 0xFFA7, 0};
  bus->plug({0x14100000, 0x3A5E, 0x3450, 0x100});
  transport.start(&table);
  // First byte: batch size; then 64-byte reports.
  size_t at = 0;
  while (at < size) {
    // Gives 1 to 8 reports: a byte of 10 asks for 3. Input that ends early leaves the last report
    // zero-padded, or the batch short or even empty.
    size_t count = 1 + data[at++] % 8;
    std::vector<HidReport> batch;
    for (size_t i = 0; i < count && at < size; ++i) {
      HidReport report{};
      for (size_t b = 0; b < report.size() && at < size; ++b) report[b] = data[at++];
      batch.push_back(report);
    }
    bus->sendInput(0x14100000, batch);
    MalRunLoop::current().runUntilIdle();
    uint8_t text[130] = {};
    transport.write(0, text, sizeof(text));
  }
  transport.stop();
  MALTprogaccess::shared().setBus(nullptr);
  MalRunLoop::current().runUntilIdle();
  return 0;
}
