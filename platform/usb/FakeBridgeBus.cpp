/*
 * Simulates bridge chips in memory, one per location. Host calls find their chip through its
 * handle and act on it at once, while arrivals, removals and read completions go as closures into
 * a single queue that an idle source drains in order. Reads posted by the host and bytes sent by
 * the test wait in separate queues per pipe, and are paired first come, first served while the
 * interface is open. Each interface close raises a generation number, which lets completions
 * queued earlier notice the close and stay silent.
 */
#include "FakeBridgeBus.h"

namespace vantrel::usb {

FakeBridgeBus::FakeBridgeBus(GMainContext* context)
    : BridgeBus(context), delivery_(this->context(), [this]() { deliverPending(); }) {}

// delivery_ is the last member and so is destroyed first: its idle source is gone before the queue
// and the devices it works on. Work still queued is dropped without running.
FakeBridgeBus::~FakeBridgeBus() = default;

// Devices already present are reported inside this call, before it returns; later changes come
// through announce().
uint32_t FakeBridgeBus::watch(const std::vector<BridgeMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  watching_ = true;
  // The matches are copied out first because the callback may plug, unplug or re-enumerate, which
  // would change devices_ under the loop.
  std::vector<BridgeDeviceInfo> present;
  for (const auto& [location, device] : devices_) {
    if (matches(rows_, device.info.vendorId, device.info.productId)) present.push_back(device.info);
  }
  for (const BridgeDeviceInfo& info : present) {
    if (added_) added_(info);
  }
  return 0;
}

void FakeBridgeBus::unwatch() {
  watching_ = false;
  added_ = nullptr;
  removed_ = nullptr;
}

// Pipe numbers start at 1: with three pipes, number 3 gives pipes[2], while 0 and 4 give nothing.
// A closed interface has no pipes at all, so transfers then end in kBridgeErrBadArgument.
std::optional<BridgePipe> FakeBridgeBus::pipe(const Device& device, uint8_t number) const {
  std::vector<BridgePipe> pipes = chipPipes(device.bootMode);
  if (!device.interfaceOpen || number == 0 || number > pipes.size()) return std::nullopt;
  return pipes[number - 1];
}

// A stored 0 and a missing entry both mean that no failure is set, so callers can test the result
// directly as an error.
uint32_t FakeBridgeBus::failure(const Device& device, Op op) const {
  auto it = device.failures.find(op);
  return it == device.failures.end() ? 0 : it->second;
}

uint32_t FakeBridgeBus::open(uint32_t location, Handle* handle) {
  Device* device = find(location);
  if (device == nullptr) return kBridgeErrNoDevice;
  if (uint32_t error = failure(*device, Op::Open)) return error;
  // One handle per device: a second open is refused until close() puts the handle back to 0.
  if (device->handle > 0) return kBridgeErrExclusive;
  // Handles count up and are not reused, so one kept from before a close or a removal does not
  // match a device opened later.
  device->handle = nextHandle_++;
  *handle = device->handle;
  return 0;
}

void FakeBridgeBus::close(Handle handle) {
  Device* device = byHandle(handle);
  if (device == nullptr) return;
  // This has to come before the handle is cleared, since closeInterface() finds the device by that
  // handle.
  closeInterface(handle);
  device->handle = 0;
}

uint32_t FakeBridgeBus::setConfiguration(Handle handle, uint8_t configuration) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (uint32_t error = failure(*device, Op::SetConfiguration)) return error;
  // A chip in boot mode has configuration 1 only; running its firmware it has 1 and 2.
  if (configuration == 0 || configuration > (device->bootMode ? 1 : 2)) return kBridgeErrBadArgument;
  // openInterface() refuses a device whose configuration is still 0, so the host has to get here
  // first.
  device->configuration = configuration;
  return 0;
}

uint32_t FakeBridgeBus::getConfiguration(Handle handle, uint8_t* configuration) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  *configuration = device->configuration;
  return 0;
}

uint32_t FakeBridgeBus::openInterface(Handle handle, BridgeInterface* description) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (uint32_t error = failure(*device, Op::OpenInterface)) return error;
  if (device->configuration == 0) return kBridgeErrNotOpen;
  device->interfaceOpen = true;
  description->interfaceClass = 0xFF;
  description->interfaceSubClass = 0;
  // The pipe list depends on the mode, so a host that re-enumerated the chip must read the
  // description again.
  description->pipes = chipPipes(device->bootMode);
  completeReads(device->info.location);
  return 0;
}

// Reads still posted are dropped without their callbacks being called. Bytes the chip sent that no
// read has taken stay in incoming, and go to the first reads posted after the interface is opened
// again.
void FakeBridgeBus::closeInterface(Handle handle) {
  Device* device = byHandle(handle);
  if (device == nullptr || !device->interfaceOpen) return;
  device->interfaceOpen = false;
  // Completions already queued carry the old number and do nothing when they run.
  device->interfaceGeneration++;
  device->reads.clear();
}

uint32_t FakeBridgeBus::controlRequest(Handle handle, const BridgeRequest& request) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  // A request that is made to fail leaves no record.
  if (uint32_t error = failure(*device, Op::Control)) return error;
  ControlRecord record{request.requestType, request.request, request.value, request.index, {}};
  // The top bit of the request type gives the direction: 0x40 & 0x80 is 0, so data goes to the
  // device and is recorded; 0xC0 & 0x80 is not 0, so the caller's buffer is filled with zeros and
  // the record holds no data.
  bool toDevice = (request.requestType & 0x80) == 0;
  if (toDevice && request.data != nullptr) record.data.assign(request.data, request.data + request.length);
  if (!toDevice && request.data != nullptr) std::fill(request.data, request.data + request.length, 0);
  device->controls.push_back(std::move(record));
  return 0;
}

uint32_t FakeBridgeBus::writePipe(Handle handle, uint8_t number, const uint8_t* bytes, size_t length) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  std::optional<BridgePipe> target = pipe(*device, number);
  if (!target || target->direction != PipeDirection::Out) return kBridgeErrBadArgument;
  if (uint32_t error = failure(*device, Op::Write)) return error;
  std::vector<uint8_t> data(bytes, bytes + length);
  // Recorded before the handler runs, so a handler that asks for writes() already finds this one.
  device->writes[number].push_back(data);
  // reenumerate() reads this flag to decide whether the chip leaves boot mode. The content of the
  // write is not examined.
  if (device->bootMode) device->firmwareWritten = true;
  // The handler is copied because it may unplug the device or set another handler while it runs.
  // The device pointer must not be used after the call.
  WriteHandler handler = device->onWrite;
  if (handler) handler(number, data);
  return 0;
}

// A return of 0 means only that the read was accepted. Its callback runs later from the queue,
// even when bytes are already waiting, so it is not called from inside this method.
uint32_t FakeBridgeBus::readPipeAsync(Handle handle, uint8_t number, size_t length, ReadCallback done) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  std::optional<BridgePipe> source = pipe(*device, number);
  if (!source || source->direction != PipeDirection::In || !done) return kBridgeErrBadArgument;
  device->reads[number].push_back(PendingRead{length, std::move(done)});
  completeReads(device->info.location);
  return 0;
}

uint32_t FakeBridgeBus::clearPipeStall(Handle handle, uint8_t number) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (!pipe(*device, number)) return kBridgeErrBadArgument;
  if (uint32_t error = failure(*device, Op::ClearStall)) return error;
  device->clearedStalls.push_back(number);
  return 0;
}

uint32_t FakeBridgeBus::abortPipe(Handle handle, uint8_t number) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (!pipe(*device, number)) return kBridgeErrBadArgument;
  // Taking the whole queue first leaves the pipe free for new reads, which are not part of this
  // abort.
  std::deque<PendingRead> aborted = std::move(device->reads[number]);
  device->reads[number].clear();
  uint32_t location = device->info.location;
  uint64_t generation = device->interfaceGeneration;
  for (PendingRead& read : aborted) {
    schedule([this, location, generation, done = std::move(read.done)]() {
      const Device* still = find(location);
      // If the interface was closed between the abort and this delivery, the callback is not
      // called.
      if (still != nullptr && still->interfaceGeneration == generation) done(kBridgeErrAborted, nullptr, 0);
    });
  }
  return 0;
}

uint32_t FakeBridgeBus::reenumerate(Handle handle) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  device->reenumerations++;
  // The chip comes back with what the test recorded so far (and running its firmware once it
  // got some); its open state starts afresh.
  Device before = *device;
  // A chip in boot mode that got no write comes back in boot mode; after one write it comes back
  // with bootMode false.
  before.bootMode = device->bootMode && !device->firmwareWritten;
  // Destroys the entry that device points to, so from here on only the copy may be used.
  unplug(before.info.location);
  // unplug() has already queued the removal, and plug() queues the arrival when this step runs, so
  // the watcher is told of the removal first. In between, the location is empty.
  schedule([this, before]() {
    plug(before.info, before.bootMode);
    // plug() has just inserted this entry, so the lookup finds it. Its handle and configuration
    // are 0, and the host must open and configure the chip again.
    Device* again = find(before.info.location);
    again->reenumerations = before.reenumerations;
    again->onWrite = before.onWrite;
    again->controls = before.controls;
    again->writes = before.writes;
    again->clearedStalls = before.clearedStalls;
  });
  return 0;
}

void FakeBridgeBus::plug(const BridgeDeviceInfo& info, bool bootMode) {
  Device device;
  device.info = info;
  device.bootMode = bootMode;
  // Replaces the whole entry, so handle, configuration, records and set failures all start empty.
  devices_[info.location] = std::move(device);
  announce(info, true);
}

void FakeBridgeBus::unplug(uint32_t location) {
  Device* device = find(location);
  if (device == nullptr) return;
  // Copied because the erase below destroys the original, and the announcement still needs it.
  BridgeDeviceInfo info = device->info;
  // Reads still pending end with an error before the removal is told, as on a real bus.
  for (auto& [number, reads] : device->reads) {
    for (PendingRead& read : reads) {
      // Unlike the other completions, this one does not look the device up: it is already gone
      // when the callback runs.
      schedule([done = std::move(read.done)]() { done(kBridgeErrNoDevice, nullptr, 0); });
    }
  }
  // Takes effect at once: the old handle gives kBridgeErrNotOpen from now on, even though the
  // watcher has not yet been told.
  devices_.erase(location);
  announce(info, false);
}

void FakeBridgeBus::reportAgain(uint32_t location) {
  if (const Device* device = find(location)) announce(device->info, true);
}

void FakeBridgeBus::announce(const BridgeDeviceInfo& info, bool arrived) {
  schedule([this, info, arrived]() {
    // Checked at delivery and not when queued, so the rows and callbacks in force at that moment
    // decide.
    if (!watching_ || !matches(rows_, info.vendorId, info.productId)) return;
    // An arrival is dropped when the device has gone again by now. After a plug and an unplug with
    // no loop run between them, the watcher gets only the removal.
    if (arrived && find(info.location) != nullptr && added_) added_(info);
    if (!arrived && removed_) removed_(info);
  });
}

void FakeBridgeBus::sendIn(uint32_t location, uint8_t number, std::vector<uint8_t> bytes) {
  Device* device = find(location);
  if (device == nullptr) return;
  // Kept even when the interface is closed or no read is posted; a later read picks it up. Result
  // 0 marks it as data and not an error.
  device->incoming[number].push_back(Incoming{0, std::move(bytes)});
  completeReads(location);
}

void FakeBridgeBus::failNextRead(uint32_t location, uint8_t number, uint32_t error) {
  Device* device = find(location);
  if (device == nullptr) return;
  // The error stands in line with the data: if one chunk is already waiting, the first read gets
  // that chunk and the second gets the error.
  device->incoming[number].push_back(Incoming{error, {}});
  completeReads(location);
}

// Pairs what the chip sent with the reads the host posted; the completions run later.
void FakeBridgeBus::completeReads(uint32_t location) {
  Device* device = find(location);
  if (device == nullptr || !device->interfaceOpen) return;
  for (auto& [number, incoming] : device->incoming) {
    std::deque<PendingRead>& reads = device->reads[number];
    // One chunk answers at most one read at a time and chunks are not joined: two sends of 3 bytes
    // need two reads, even if each read has room for 64.
    while (!incoming.empty() && !reads.empty()) {
      Incoming chunk = std::move(incoming.front());
      incoming.pop_front();
      PendingRead read = std::move(reads.front());
      reads.pop_front();
      if (chunk.bytes.size() > read.length) {  // the rest waits for the next read
        // Put back at the front to keep the byte order. A chunk of 10 bytes met by three reads of
        // 4 gives them 4, 4 and 2 bytes.
        incoming.push_front(Incoming{0, std::vector<uint8_t>(chunk.bytes.begin() + static_cast<long>(read.length),
                                                             chunk.bytes.end())});
        chunk.bytes.resize(read.length);
      }
      uint64_t generation = device->interfaceGeneration;
      // Queued and not called here, because the callback may post another read or close the
      // interface while this loop still holds references into the device.
      schedule([this, location, generation, chunk = std::move(chunk), done = std::move(read.done)]() {
        const Device* still = find(location);
        if (still == nullptr || still->interfaceGeneration != generation) return;
        done(chunk.result, chunk.bytes.data(), chunk.bytes.size());
      });
    }
  }
}

void FakeBridgeBus::fail(uint32_t location, Op op, uint32_t error) {
  if (Device* device = find(location)) device->failures[op] = error;
}

void FakeBridgeBus::setWriteHandler(uint32_t location, WriteHandler handler) {
  if (Device* device = find(location)) device->onWrite = std::move(handler);
}

std::vector<FakeBridgeBus::ControlRecord> FakeBridgeBus::controls(uint32_t location) const {
  const Device* device = find(location);
  return device ? device->controls : std::vector<ControlRecord>{};
}

std::vector<std::vector<uint8_t>> FakeBridgeBus::writes(uint32_t location, uint8_t number) const {
  const Device* device = find(location);
  if (device == nullptr) return {};
  auto it = device->writes.find(number);
  return it == device->writes.end() ? std::vector<std::vector<uint8_t>>{} : it->second;
}

std::vector<uint8_t> FakeBridgeBus::clearedStalls(uint32_t location) const {
  const Device* device = find(location);
  return device ? device->clearedStalls : std::vector<uint8_t>{};
}

// Clears only the three record lists. The re-enumeration count and the note that firmware was
// written stay, so a chip loaded before this call still leaves boot mode.
void FakeBridgeBus::clearRecords(uint32_t location) {
  if (Device* device = find(location)) {
    device->controls.clear();
    device->writes.clear();
    device->clearedStalls.clear();
  }
}

int FakeBridgeBus::reenumerations(uint32_t location) const {
  const Device* device = find(location);
  return device ? device->reenumerations : 0;
}

bool FakeBridgeBus::isOpen(uint32_t location) const {
  const Device* device = find(location);
  return device != nullptr && device->handle > 0;
}

bool FakeBridgeBus::interfaceOpen(uint32_t location) const {
  const Device* device = find(location);
  return device != nullptr && device->interfaceOpen;
}

// Counts reads that have no data yet. One already paired with a chunk is no longer counted, even
// if its callback has not run.
int FakeBridgeBus::pendingReads(uint32_t location, uint8_t number) const {
  const Device* device = find(location);
  if (device == nullptr) return 0;
  auto it = device->reads.find(number);
  return it == device->reads.end() ? 0 : static_cast<int>(it->second.size());
}

bool FakeBridgeBus::bootMode(uint32_t location) const {
  const Device* device = find(location);
  return device != nullptr && device->bootMode;
}

void FakeBridgeBus::schedule(std::function<void()> work) {
  pending_.push_back(std::move(work));
  delivery_.schedule();
}

void FakeBridgeBus::deliverPending() {
  // Each delivery may queue more; they run in the order they were queued.
  while (!pending_.empty()) {
    // Taken off the queue before it runs, since the work may append to the queue.
    std::function<void()> next = std::move(pending_.front());
    pending_.pop_front();
    next();
  }
}

FakeBridgeBus::Device* FakeBridgeBus::find(uint32_t location) {
  auto it = devices_.find(location);
  return it == devices_.end() ? nullptr : &it->second;
}

const FakeBridgeBus::Device* FakeBridgeBus::find(uint32_t location) const {
  auto it = devices_.find(location);
  return it == devices_.end() ? nullptr : &it->second;
}

FakeBridgeBus::Device* FakeBridgeBus::byHandle(Handle handle) {
  // Closed devices hold handle 0, so without this check a lookup of 0 would return one of them.
  if (handle <= 0) return nullptr;
  for (auto& [location, device] : devices_) {
    if (device.handle == handle) return &device;
  }
  return nullptr;
}

}  // namespace vantrel::usb
