/*
 * Presents simulated serial-bridge chips, each a Unix socket in a folder, through the BridgeBus
 * calls. A name told by the folder watch goes to greetings_, and once a valid greeting arrives,
 * greeted stores a Device under that name and reports it if a row matches. From then on onReadable
 * sorts incoming bytes into queues per pipe, and completeReads pairs them with posted reads.
 * Callers go through open, setConfiguration and openInterface before the pipes accept work. Read
 * completions and removals share one queue, pending_, which deliverPending empties in order.
 */
#include "SocketBridgeBus.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "SocketBusIo.h"
#include "fileio.h"

namespace vantrel::usb {
namespace {
// A simulator greets at once; a loaded machine may take seconds to run it.
constexpr int kGreetingWaitMs = 30000;
// These are also the highest configuration numbers setConfiguration accepts in boot mode and with
// firmware running.
constexpr uint8_t kBootConfiguration = 1;
constexpr uint8_t kFirmwareConfiguration = 2;
}  // namespace

// folder_ is declared ahead of folderWatch_ and greetings_, so it already holds the path when they
// are built from it.
SocketBridgeBus::SocketBridgeBus(std::string folder, GMainContext* context)
    : BridgeBus(context),
      folder_(std::move(folder)),
      folderWatch_(this->context(), folder_, socketbus::kBridgeSuffix),
      greetings_(this->context(), folder_, kGreetingWaitMs,
                 [this](const std::string& name, int fd, const socketbus::Frame& first, std::vector<uint8_t> rest) {
                   greeted(name, fd, first, std::move(rest));
                 }),
      delivery_(this->context(), [this]() { deliverPending(); }) {}

SocketBridgeBus::~SocketBridgeBus() {
  unwatch();
  for (auto& [name, device] : devices_) {
    // The watch goes before its descriptor is closed, or the loop could poll a number that no
    // longer belongs to this device.
    device.watch.reset();
    if (device.fd >= 0) ::close(device.fd);
  }
}

uint32_t SocketBridgeBus::watch(const std::vector<BridgeMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  unwatch();
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  // The devices there now are reported before watch returns, as a real bus reports what it finds.
  scanning_ = true;
  // The folder tells its present sockets inside this call, so rows_ and the callbacks must be set
  // by now. scanning_ is true for those sockets and false for ones that appear later.
  bool watching = folderWatch_.watch([this](const std::string& name) { connectDevice(name); },
                                     [this](const std::string& name) { dropDevice(name); });
  scanning_ = false;
  return watching ? 0 : kBridgeErrNoDevice;
}

// Connected devices and their handles stay usable; only arrivals and removals stop being told.
void SocketBridgeBus::unwatch() {
  folderWatch_.unwatch();
  added_ = nullptr;
  removed_ = nullptr;
}

// A location the device announces itself wins. Otherwise the name gets 0x24100000, the next new
// name 0x24101000, and so on; the entry outlives the device, so a socket that returns under its
// old name keeps its location.
uint32_t SocketBridgeBus::locationFor(const std::string& name, uint32_t announced) {
  if (announced != 0) return announced;
  auto known = locations_.find(name);
  if (known != locations_.end()) return known->second;
  uint32_t location = nextLocation_;
  nextLocation_ += 0x1000;
  locations_[name] = location;
  return location;
}

void SocketBridgeBus::connectDevice(const std::string& name) {
  // The folder can tell one name twice, from its scan and from an event, so a stored device is not
  // connected again.
  if (devices_.count(name) != 0) return;
  greetings_.connect(name, scanning_);
}

// Owns fd from here on: it is closed when the greeting is bad, and otherwise belongs to the stored
// Device until dropDevice or the destructor closes it.
void SocketBridgeBus::greeted(const std::string& name, int fd, const socketbus::Frame& first,
                              std::vector<uint8_t> rest) {
  auto hello = first.type == socketbus::kBridgeHello ? socketbus::decodeBridgeHello(first.payload) : std::nullopt;
  if (!hello) {
    eprintf(1, "socket bus: no bridge greeting from %s\n", name.c_str());
    ::close(fd);
    return;
  }
  Device device;
  // Bytes that came behind the greeting start the buffer, so they are parsed ahead of whatever
  // onReadable drains later.
  device.buffer = std::move(rest);
  device.name = name;
  device.fd = fd;
  device.hello = *hello;
  device.location = locationFor(name, hello->location);
  // The callback keeps the name and not a pointer, because the Device is about to move into the
  // map and may be erased later.
  device.watch = std::make_unique<GlibFdWatch>(context(), fd, [this, name]() { onReadable(name); });
  // Stored before added_ runs, so that the callback can already open the device by its location.
  Device& stored = devices_[name] = std::move(device);
  // A device that fits no row stays connected, but neither its arrival nor its removal is told.
  if (!matches(rows_, stored.hello.vendorId, stored.hello.productId)) return;
  stored.reported = true;
  BridgeDeviceInfo info{stored.location, stored.hello.vendorId, stored.hello.productId, stored.hello.release};
  if (added_) added_(info);
}

void SocketBridgeBus::dropDevice(const std::string& name) {
  greetings_.forget(name);
  auto it = devices_.find(name);
  if (it == devices_.end()) return;
  Device& device = it->second;
  // Copied now, because the removal is told after the Device has been erased.
  BridgeDeviceInfo info{device.location, device.hello.vendorId, device.hello.productId, device.hello.release};
  bool reported = device.reported;
  // Reads still pending end with an error before the removal is told, as on a real bus.
  for (auto& [pipe, reads] : device.reads) {
    for (PendingRead& read : reads) {
      // Unlike the completions in completeReads, this one does not look the device up again: it is
      // erased by the time the work runs, and the check would swallow the error.
      schedule([done = std::move(read.done)]() { done(kBridgeErrNoDevice, nullptr, 0); });
    }
  }
  // When onReadable is the caller, name may be the copy inside this watch's own callback, so it
  // must not be read after the reset.
  device.watch.reset();
  ::close(device.fd);
  devices_.erase(it);
  if (reported) {
    // removed_ is looked up when the work runs, so an unwatch in between silences it.
    schedule([this, info]() {
      if (removed_) removed_(info);
    });
  }
}

void SocketBridgeBus::onReadable(const std::string& name) {
  Device* device = byName(name);
  if (device == nullptr) return;
  // False means end of stream or an error; the bytes that arrived before it are still framed
  // below.
  bool gone = !socketbus::drain(device->fd, device->buffer);
  std::vector<socketbus::Frame> frames;
  if (!socketbus::takeFrames(device->buffer, frames)) gone = true;
  for (const socketbus::Frame& frame : frames) {
    // After the greeting only bulk-in frames are expected; another type or a payload that does not
    // decode ends the connection.
    auto data = frame.type == socketbus::kBulkIn ? socketbus::decodePipeData(frame.payload) : std::nullopt;
    if (!data) {
      gone = true;
      break;
    }
    // What a chip sends before its interface is opened waits, as data waits in a chip's buffer.
    device->incoming[data->pipe].push_back(std::move(data->bytes));
  }
  completeReads(*device);
  // Must come last, since dropDevice erases the Device that the pointer refers to.
  if (gone) dropDevice(name);
}

// Pairs what the chip sent with the reads posted; the completions run later on the loop.
void SocketBridgeBus::completeReads(Device& device) {
  if (!device.interfaceOpen) return;
  for (auto& [pipe, incoming] : device.incoming) {
    std::deque<PendingRead>& reads = device.reads[pipe];
    // Each chunk completes at most one read at a time, and a short chunk completes its read as it
    // is; chunks are not joined to fill the length.
    while (!incoming.empty() && !reads.empty()) {
      std::vector<uint8_t> chunk = std::move(incoming.front());
      incoming.pop_front();
      PendingRead read = std::move(reads.front());
      reads.pop_front();
      // For example, a 100-byte chunk against a 64-byte read delivers 64 bytes and puts the other
      // 36 back at the front, which keeps the byte order.
      if (chunk.size() > read.length) {  // the rest waits for the next read
        incoming.emplace_front(chunk.begin() + static_cast<long>(read.length), chunk.end());
        chunk.resize(read.length);
      }
      std::string name = device.name;
      uint64_t generation = device.generation;
      schedule([this, name, generation, chunk = std::move(chunk), done = std::move(read.done)]() {
        Device* still = byName(name);
        // If the interface closed after this was queued, the generation has moved on and the data
        // is dropped without calling done.
        if (still == nullptr || still->generation != generation) return;
        done(0, chunk.data(), chunk.size());
      });
    }
  }
}

uint32_t SocketBridgeBus::open(uint32_t location, Handle* handle) {
  Device* device = byLocation(location);
  if (device == nullptr) return kBridgeErrNoDevice;
  // One handle per device at a time; 0 marks a device nobody has open.
  if (device->handle > 0) return kBridgeErrExclusive;
  device->handle = nextHandle_++;
  // Every open starts unconfigured, so openInterface fails until setConfiguration has been called.
  device->configuration = 0;
  *handle = device->handle;
  return 0;
}

void SocketBridgeBus::close(Handle handle) {
  Device* device = byHandle(handle);
  if (device == nullptr) return;
  // Needs the handle to be still valid, so it runs before the handle is cleared. The socket itself
  // stays connected for the next open.
  closeInterface(handle);
  device->handle = 0;
}

uint32_t SocketBridgeBus::setConfiguration(Handle handle, uint8_t configuration) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  // In boot mode only 1 is accepted; with firmware running, 1 and 2 are. 0 is refused in both.
  uint8_t highest = device->hello.bootMode ? kBootConfiguration : kFirmwareConfiguration;
  if (configuration == 0 || configuration > highest) return kBridgeErrBadArgument;
  device->configuration = configuration;
  return 0;
}

uint32_t SocketBridgeBus::getConfiguration(Handle handle, uint8_t* configuration) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  *configuration = device->configuration;
  return 0;
}

uint32_t SocketBridgeBus::openInterface(Handle handle, BridgeInterface* description) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (device->configuration == 0) return kBridgeErrNotOpen;
  device->interfaceOpen = true;
  description->interfaceClass = 0xFF;
  description->interfaceSubClass = 0;
  description->pipes = chipPipes(device->hello.bootMode);
  return 0;
}

// Posted reads are discarded without a callback, and the new generation voids completions already
// queued. Data in incoming stays for the next time the interface opens.
void SocketBridgeBus::closeInterface(Handle handle) {
  Device* device = byHandle(handle);
  if (device == nullptr || !device->interfaceOpen) return;
  device->interfaceOpen = false;
  device->generation++;
  device->reads.clear();
}

// A closed interface has no pipes, so pipe calls made then get a bad-argument error and not a
// not-open one.
bool SocketBridgeBus::hasPipe(const Device& device, uint8_t pipe, PipeDirection direction) const {
  if (!device.interfaceOpen) return false;
  for (const BridgePipe& each : chipPipes(device.hello.bootMode)) {
    if (each.number == pipe) return each.direction == direction;
  }
  return false;
}

uint32_t SocketBridgeBus::send(Device& device, const std::vector<uint8_t>& frames) {
  if (socketbus::sendAll(device.fd, frames)) return 0;
  // errno must be read straight after sendAll. A vanished peer is only reported here; onReadable
  // or the folder watch removes the device.
  return errno == EPIPE || errno == ECONNRESET ? kBridgeErrNoDevice : kBridgeErrGeneral;
}

uint32_t SocketBridgeBus::controlRequest(Handle handle, const BridgeRequest& request) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  // The top bit of a USB request type marks a device-to-host transfer.
  if ((request.requestType & 0x80) != 0) return kBridgeErrUnsupported;
  // The fixed control fields share the frame's payload with the data, so the data limit is smaller
  // by their size.
  if (request.length > socketbus::kMaxPayload - socketbus::kControlFixedSize) return kBridgeErrBadArgument;
  socketbus::Control control{request.requestType, request.request, request.value, request.index, {}};
  if (request.data != nullptr) control.data.assign(request.data, request.data + request.length);
  return send(*device, socketbus::encodeControl(control));
}

uint32_t SocketBridgeBus::writePipe(Handle handle, uint8_t pipe, const uint8_t* bytes, size_t length) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (!hasPipe(*device, pipe, PipeDirection::Out)) return kBridgeErrBadArgument;
  return send(*device, socketbus::encodePipeData(socketbus::kBulkOut, pipe, bytes, length));
}

uint32_t SocketBridgeBus::readPipeAsync(Handle handle, uint8_t pipe, size_t length, ReadCallback done) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (!hasPipe(*device, pipe, PipeDirection::In) || !done || length == 0) return kBridgeErrBadArgument;
  device->reads[pipe].push_back(PendingRead{length, std::move(done)});
  // Data that came earlier can match this read at once, though done still goes through the queue.
  completeReads(*device);
  return 0;
}

uint32_t SocketBridgeBus::clearPipeStall(Handle handle, uint8_t pipe) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  // A simulated pipe never stalls; the pipe must exist all the same.
  return hasPipe(*device, pipe, PipeDirection::In) || hasPipe(*device, pipe, PipeDirection::Out)
             ? 0
             : kBridgeErrBadArgument;
}

uint32_t SocketBridgeBus::abortPipe(Handle handle, uint8_t pipe) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  if (!hasPipe(*device, pipe, PipeDirection::In) && !hasPipe(*device, pipe, PipeDirection::Out)) {
    return kBridgeErrBadArgument;
  }
  std::deque<PendingRead> aborted = std::move(device->reads[pipe]);
  // A moved-from deque has no promised content, so it is emptied explicitly before new reads are
  // posted.
  device->reads[pipe].clear();
  std::string name = device->name;
  uint64_t generation = device->generation;
  for (PendingRead& read : aborted) {
    schedule([this, name, generation, done = std::move(read.done)]() {
      Device* still = byName(name);
      // Closing the interface before this runs silences the abort as well.
      if (still != nullptr && still->generation == generation) done(kBridgeErrAborted, nullptr, 0);
    });
  }
  return 0;
}

// Only tells the device; its entry and handle remain until the socket ends or its name leaves the
// folder.
uint32_t SocketBridgeBus::reenumerate(Handle handle) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kBridgeErrNotOpen;
  return send(*device, socketbus::encodeFrame(socketbus::kReenumerate, nullptr, 0));
}

void SocketBridgeBus::schedule(std::function<void()> work) {
  pending_.push_back(std::move(work));
  delivery_.schedule();
}

void SocketBridgeBus::deliverPending() {
  while (!pending_.empty()) {
    std::function<void()> next = std::move(pending_.front());
    // Taken off the queue before it runs, because the work may schedule more; such additions are
    // run by this same loop.
    pending_.pop_front();
    next();
  }
}

SocketBridgeBus::Device* SocketBridgeBus::byLocation(uint32_t location) {
  for (auto& [name, device] : devices_) {
    if (device.location == location) return &device;
  }
  return nullptr;
}

SocketBridgeBus::Device* SocketBridgeBus::byHandle(Handle handle) {
  // Unopened devices all carry handle 0, so looking up 0 would otherwise find one of them.
  if (handle <= 0) return nullptr;
  for (auto& [name, device] : devices_) {
    if (device.handle == handle) return &device;
  }
  return nullptr;
}

SocketBridgeBus::Device* SocketBridgeBus::byName(const std::string& name) {
  auto it = devices_.find(name);
  return it == devices_.end() ? nullptr : &it->second;
}

}  // namespace vantrel::usb
