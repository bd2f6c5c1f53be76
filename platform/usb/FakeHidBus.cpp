/*
 * Plays HID devices in memory, with one table for what is plugged in and another that ties each
 * open handle to a location and an input callback. Host writes are recorded and passed to the
 * test's handler within the call. Arrivals, removals and input wait in one queue that an idle
 * source drains in order. Queued arrivals and input look at the tables again when they run, so a
 * device or handle that has gone meanwhile gets nothing.
 */
#include "FakeHidBus.h"

namespace vantrel::usb {

FakeHidBus::FakeHidBus(GMainContext* context)
    : HidBus(context), delivery_(this->context(), [this]() { deliverPending(); }) {}

FakeHidBus::~FakeHidBus() = default;

uint32_t FakeHidBus::watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  watching_ = true;
  // Copied out first because the callback may plug or unplug devices, which would change devices_
  // during the loop.
  std::vector<HidDeviceInfo> present;
  for (const auto& [location, device] : devices_) {
    if (matches(rows_, device.info.vendorId, device.info.productId)) present.push_back(device.info);
  }
  for (const HidDeviceInfo& info : present) {
    if (added_) added_(info);
  }
  return 0;
}

void FakeHidBus::unwatch() {
  watching_ = false;
  added_ = nullptr;
  removed_ = nullptr;
}

uint32_t FakeHidBus::open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                          Handle* handle) {
  Device* device = find(location);
  if (device == nullptr) return kHidErrNoDevice;
  // The usage page must equal the one given to plug(), and the usage must be 1. A device plugged
  // with hidOpens false is seen by the watcher but refuses every open.
  if (!device->hidOpens || device->usagePage != usagePage || usage != 1) return kHidErrNotOpen;
  // Opening is not exclusive: the same location can have several handles at once.
  Handle id = nextHandle_++;
  opens_[id] = Open{location, std::move(input)};
  *handle = id;
  return 0;
}

uint32_t FakeHidBus::writeReport(Handle handle, const HidReport& report) {
  auto open = opens_.find(handle);
  if (open == opens_.end()) return kHidErrNotOpen;
  Device* device = find(open->second.location);
  if (device == nullptr) return kHidErrNoDevice;
  // A write that fails this way is neither recorded nor shown to the handler.
  if (device->writeError != 0) return device->writeError;
  device->written.push_back(report);
  // Copied because the handler may unplug the device or replace itself; device is not used after
  // the call.
  OutputHandler handler = device->onOutput;
  if (handler) handler(report);
  return 0;
}

void FakeHidBus::close(Handle handle) { opens_.erase(handle); }

uint32_t FakeHidBus::reenumerate(uint32_t location) {
  Device* device = find(location);
  if (device == nullptr) return kHidErrNoDevice;
  device->reenumerations++;
  // unplug() destroys the entry, so the values needed for the return are saved first.
  Device copy = *device;
  unplug(location);
  // Runs after the removal that unplug() has queued, so the watcher hears of the removal before
  // the arrival. Until then open() gives kHidErrNoDevice.
  pending_.push_back([this, copy]() {
    plug(copy.info, copy.usagePage, copy.hidOpens);
    Device* again = find(copy.info.location);
    if (again != nullptr) {
      // Only the count and the handler are carried over; the list of written reports starts empty.
      again->reenumerations = copy.reenumerations;
      again->onOutput = copy.onOutput;
    }
  });
  delivery_.schedule();
  return 0;
}

void FakeHidBus::plug(const HidDeviceInfo& info, uint16_t usagePage, bool hidOpens) {
  Device device;
  device.info = info;
  device.usagePage = usagePage;
  device.hidOpens = hidOpens;
  devices_[info.location] = device;
  pending_.push_back([this, info]() {
    // Decided at delivery: nothing is reported if the watch has ended or the device has been
    // unplugged since.
    if (watching_ && find(info.location) != nullptr && matches(rows_, info.vendorId, info.productId) && added_) {
      added_(info);
    }
  });
  delivery_.schedule();
}

void FakeHidBus::unplug(uint32_t location) {
  Device* device = find(location);
  if (device == nullptr) return;
  HidDeviceInfo info = device->info;
  devices_.erase(location);
  // The open interfaces of the device are dead; input no longer arrives.
  for (auto it = opens_.begin(); it != opens_.end();) {
    // erase() returns the next valid iterator, which keeps the loop going. Writes on a removed
    // handle then give kHidErrNotOpen.
    it = it->second.location == location ? opens_.erase(it) : std::next(it);
  }
  pending_.push_back([this, info]() {
    if (watching_ && matches(rows_, info.vendorId, info.productId) && removed_) removed_(info);
  });
  delivery_.schedule();
}

void FakeHidBus::sendInput(uint32_t location, std::vector<HidReport> batch) {
  pending_.push_back([this, location, batch = std::move(batch)]() {
    // Only the lowest open handle at the location gets the batch. If none is open when this runs,
    // the batch is lost.
    for (auto& [handle, open] : opens_) {
      if (open.location == location) {
        // The callback may close its own handle and so erase this entry; hence the copy, and the
        // return right after the call without touching the iterator.
        InputCallback input = open.input;
        if (input) input(batch);
        return;
      }
    }
  });
  delivery_.schedule();
}

void FakeHidBus::setOutputHandler(uint32_t location, OutputHandler handler) {
  if (Device* device = find(location)) device->onOutput = std::move(handler);
}

void FakeHidBus::failWrites(uint32_t location, uint32_t error) {
  if (Device* device = find(location)) device->writeError = error;
}

std::vector<HidReport> FakeHidBus::written(uint32_t location) const {
  const Device* device = find(location);
  return device ? device->written : std::vector<HidReport>{};
}

void FakeHidBus::clearWritten(uint32_t location) {
  if (Device* device = find(location)) device->written.clear();
}

int FakeHidBus::reenumerations(uint32_t location) const {
  const Device* device = find(location);
  return device ? device->reenumerations : 0;
}

bool FakeHidBus::isOpen(uint32_t location) const {
  for (const auto& [handle, open] : opens_) {
    if (open.location == location) return true;
  }
  return false;
}

int FakeHidBus::openHandles() const { return static_cast<int>(opens_.size()); }

void FakeHidBus::deliverPending() {
  // Each delivery may queue more; they run in the order they were queued.
  while (!pending_.empty()) {
    // Removed from the queue before it runs, because the work may append more.
    std::function<void()> next = std::move(pending_.front());
    pending_.pop_front();
    next();
  }
}

FakeHidBus::Device* FakeHidBus::find(uint32_t location) {
  auto it = devices_.find(location);
  return it == devices_.end() ? nullptr : &it->second;
}

const FakeHidBus::Device* FakeHidBus::find(uint32_t location) const {
  auto it = devices_.find(location);
  return it == devices_.end() ? nullptr : &it->second;
}

}  // namespace vantrel::usb
