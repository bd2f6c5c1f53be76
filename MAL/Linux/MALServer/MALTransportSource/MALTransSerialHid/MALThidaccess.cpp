/*
 * Moves reports between the HID bus and the device slots. startProgHidAccess opens the interface
 * and keeps the handle in the slot; input batches then pass through progReadCallbackosx to the
 * shared MALTprogaccess object, and writeReport sends in the other direction. A handle of 0 stands
 * for no open interface, and writeReport then refuses with kHidErrNotOpen. Nothing is stored here;
 * the slots and the bus belong to MALTprogaccess.
 */
#include "MALThidaccess.h"

#include <cstring>
#include <new>

using vantrel::usb::HidReport;

namespace {
MALSerialHidMessage toMessage(const HidReport& report) {
  MALSerialHidMessage message;
  memcpy(&message, report.data(), sizeof(message));
  return message;
}
}  // namespace

void MALThidaccess::startProgHidAccess(int slot) {
  MALTprogaccess& access = MALTprogaccess::shared();
  ProgDevice* device = access.slot(static_cast<uint32_t>(slot));
  vantrel::usb::HidBus* bus = access.bus();
  if (device == nullptr || bus == nullptr) return;
  // The callback keeps the slot number and this count rather than a pointer. An arrival or a
  // removal raises the count, so a batch from an earlier device is dropped instead of being taken
  // for the next meter's.
  uint32_t generation = device->generation;
  vantrel::usb::HidBus::Handle handle = 0;
  uint32_t error = bus->open(device->location, device->usagePage, 1,
                             [slot, generation](const std::vector<HidReport>& batch) {
                               ProgDevice* owner = MALTprogaccess::shared().slot(static_cast<uint32_t>(slot));
                               if (owner != nullptr && owner->generation == generation) progReadCallbackosx(slot, batch);
                             },
                             &handle);
  if (error != 0) {
    // The meter keeps its slot without a HID interface: nothing can be sent to it.
    eprintf(1, "progaccess: startProgHidAccess - Open Hid interface failed(%8x %8x)\n", error, device->location);
    return;
  }
  device->hid = handle;
}

void MALThidaccess::progReadCallbackosx(int slot, const std::vector<HidReport>& batch) {
  MALTprogaccess& access = MALTprogaccess::shared();
  if (batch.size() == 1) {
    access.progReadCallback(slot, toMessage(batch.front()));
    return;
  }
  for (size_t at = 0; at < batch.size();) {
    MALSerialHidMessage first = toMessage(batch[at]);
    if (first.code() != kCmdRspData) {
      access.progReadCallback(slot, first);
      ++at;
      continue;
    }
    // A run of data reports ends at the first report of another kind, which keeps the order of
    // arrival. Three data reports with 62, 62 and 10 bytes reserve 186 bytes and are delivered as
    // one block of 134, raising one event instead of three.
    size_t end = at;
    while (end < batch.size() && toMessage(batch[end]).code() == kCmdRspData) ++end;
    size_t count = end - at;
    auto* joined = new (std::nothrow) uint8_t[count * kHidPayloadMax];
    if (joined == nullptr) {
      eprintf(1, "progaccess: sendMultiple - Allocating memory failed(%8x %8x)\n", 0u, static_cast<unsigned>(count));
      // Only this run is lost; the reports behind it are still handled.
      at = end;
      continue;
    }
    uint32_t total = 0;
    for (size_t i = at; i < end; ++i) {
      MALSerialHidMessage part = toMessage(batch[i]);
      memcpy(joined + total, part.payload, static_cast<size_t>(part.payloadLength()));
      total += static_cast<uint32_t>(part.payloadLength());
    }
    access.deliverData(slot, joined, total);
    delete[] joined;
    at = end;
  }
}

uint32_t MALThidaccess::writeReport(int slot, const MALSerialHidMessage& report) {
  MALTprogaccess& access = MALTprogaccess::shared();
  ProgDevice* device = access.slot(static_cast<uint32_t>(slot));
  if (device == nullptr || device->hid == 0 || access.bus() == nullptr) return vantrel::usb::kHidErrNotOpen;
  HidReport raw{};
  memcpy(raw.data(), &report, sizeof(report));
  return access.bus()->writeReport(device->hid, raw);
}

uint32_t MALThidaccess::reenumerate(int slot) {
  MALTprogaccess& access = MALTprogaccess::shared();
  ProgDevice* device = access.slot(static_cast<uint32_t>(slot));
  if (device == nullptr || access.bus() == nullptr) return vantrel::usb::kHidErrNoDevice;
  return access.bus()->reenumerate(device->location);
}

void MALThidaccess::closeSlot(int slot) {
  MALTprogaccess& access = MALTprogaccess::shared();
  ProgDevice* device = access.slot(static_cast<uint32_t>(slot));
  if (device == nullptr || device->hid == 0) return;
  if (access.bus() != nullptr) access.bus()->close(device->hid);
  // Zeroing the handle makes a second close do nothing, as when stopProgHidAccess runs over slots
  // that are already closed.
  device->hid = 0;
}

void MALThidaccess::stopProgHidAccess() {
  for (int slot = 0; slot < kProgSlots; ++slot) closeSlot(slot);
}
