/*
 * Presents the sockets of one folder as HID devices. The folder watch supplies file names,
 * greetings_ connects to them, greeted stores each accepted device and reports those that match,
 * and onReadable then feeds input reports to whoever opened the device. While the bus lives,
 * dropDevice is the one place where an entry leaves devices_, whether the file vanished, the
 * connection ended or a frame was wrong. Callers know devices by location or handle, so those
 * calls search the map, which is keyed by file name.
 */
#include "SocketHidBus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SocketBusIo.h"
#include "fileio.h"

namespace vantrel::usb {
namespace {
// A simulator greets at once; a loaded machine may take seconds to run it.
constexpr int kGreetingWaitMs = 30000;
}  // namespace

SocketHidBus::SocketHidBus(std::string folder, GMainContext* context)
    : HidBus(context),
      folder_(std::move(folder)),
      folderWatch_(this->context(), folder_, socketbus::kSuffix),
      greetings_(this->context(), folder_, kGreetingWaitMs,
                 [this](const std::string& name, int fd, const socketbus::Frame& first, std::vector<uint8_t> rest) {
                   greeted(name, fd, first, std::move(rest));
                 }) {}

SocketHidBus::~SocketHidBus() {
  unwatch();
  for (auto& [name, device] : devices_) {
    device.watch.reset();
    if (device.fd >= 0) ::close(device.fd);
  }
}

uint32_t SocketHidBus::watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  unwatch();
  // The rows and callbacks must be in place before the folder is scanned, because the scan can
  // already lead to greeted and added_.
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  // The devices there now are reported before watch returns, as a real bus reports what it finds.
  scanning_ = true;
  bool watching = folderWatch_.watch([this](const std::string& name) { connectDevice(name); },
                                     [this](const std::string& name) { dropDevice(name); });
  // From here on connectDevice asks for greetings to be awaited on the loop instead of blocking.
  scanning_ = false;
  return watching ? 0 : kHidErrNoDevice;
}

void SocketHidBus::unwatch() {
  folderWatch_.unwatch();
  added_ = nullptr;
  removed_ = nullptr;
}

// A location the device announces wins. Otherwise the first new name gets 0x14100000 and the next
// 0x14101000, and a name keeps its number after unplugging because dropDevice leaves locations_
// alone.
uint32_t SocketHidBus::locationFor(const std::string& name, uint32_t announced) {
  if (announced != 0) return announced;
  auto known = locations_.find(name);
  if (known != locations_.end()) return known->second;
  uint32_t location = nextLocation_;
  nextLocation_ += 0x1000;
  locations_[name] = location;
  return location;
}

void SocketHidBus::connectDevice(const std::string& name) {
  // A device accepts one host at a time, so a name that is already connected is not dialled again.
  if (devices_.count(name) != 0) return;
  greetings_.connect(name, scanning_);
}

void SocketHidBus::greeted(const std::string& name, int fd, const socketbus::Frame& first, std::vector<uint8_t> rest) {
  // A first frame of another type, such as a bridge's greeting, is treated like a hello that
  // cannot be decoded.
  auto hello = first.type == socketbus::kHello ? socketbus::decodeHello(first.payload) : std::nullopt;
  if (!hello) {
    eprintf(1, "socket bus: no device greeting from %s\n", name.c_str());
    ::close(fd);
    return;
  }
  Device device;
  device.hello = *hello;
  // Bytes that came with the greeting go to the front of the buffer, so they are parsed ahead of
  // anything read later.
  device.buffer = std::move(rest);
  device.name = name;
  device.fd = fd;
  device.location = locationFor(name, device.hello.location);
  device.watch = std::make_unique<GlibFdWatch>(context(), fd, [this, name]() { onReadable(name); });
  Device& stored = devices_[name] = std::move(device);
  // A device that matches no row stays connected and stored, but neither its arrival nor its
  // removal is reported.
  if (!matches(rows_, stored.hello.vendorId, stored.hello.productId)) return;
  stored.reported = true;
  HidDeviceInfo info{stored.location, stored.hello.vendorId, stored.hello.productId, stored.hello.release};
  if (added_) added_(info);
}

void SocketHidBus::dropDevice(const std::string& name) {
  // The device may go before it has greeted, when only greetings_ knows it.
  greetings_.forget(name);
  auto it = devices_.find(name);
  if (it == devices_.end()) return;
  Device& device = it->second;
  // Copied out first, because removed_ runs after the entry is erased; a callback that looks the
  // device up by name no longer finds it.
  HidDeviceInfo info{device.location, device.hello.vendorId, device.hello.productId, device.hello.release};
  bool reported = device.reported;
  device.watch.reset();
  ::close(device.fd);
  devices_.erase(it);
  if (reported && removed_) removed_(info);
}

void SocketHidBus::onReadable(const std::string& name) {
  Device* device = nullptr;
  {
    auto it = devices_.find(name);
    if (it == devices_.end()) return;
    device = &it->second;
  }
  // Only noted here: reports that arrived ahead of the close or of a bad frame are still
  // delivered, and the device is dropped at the end.
  bool gone = !socketbus::drain(device->fd, device->buffer);
  std::vector<socketbus::Frame> frames;
  if (!socketbus::takeFrames(device->buffer, frames)) gone = true;
  std::vector<HidReport> batch;
  for (const socketbus::Frame& frame : frames) {
    if (frame.type != socketbus::kInput) {
      gone = true;
      break;
    }
    HidReport report{};
    // takeFrames has already checked that an INPUT payload is exactly one report long, so this
    // cannot run past the report.
    std::copy(frame.payload.begin(), frame.payload.end(), report.begin());
    batch.push_back(report);
  }
  // Input goes to the reader in batches of at most kHidMaxBatch reports; without a reader
  // the reports are lost, as with a HID device that nobody has opened.
  for (size_t at = 0; at < batch.size(); at += kHidMaxBatch) {
    // Looked up afresh for each batch, since the callback before may have closed the handle or
    // removed the device.
    auto it = devices_.find(name);
    if (it == devices_.end() || !it->second.input) break;
    // The copy keeps the function alive if the reader calls close from inside it, which clears the
    // stored one.
    InputCallback input = it->second.input;
    size_t end = std::min(batch.size(), at + kHidMaxBatch);
    input(std::vector<HidReport>(batch.begin() + static_cast<long>(at), batch.begin() + static_cast<long>(end)));
  }
  if (gone) dropDevice(name);
}

uint32_t SocketHidBus::open(uint32_t location, uint16_t usagePage, uint16_t usage, InputCallback input,
                            Handle* handle) {
  Device* device = byLocation(location);
  if (device == nullptr) return kHidErrNoDevice;
  if (device->hello.usagePage != usagePage || device->hello.usage != usage) return kHidErrNotOpen;
  // A device has one reader: opening it again replaces the callback, and the earlier handle no
  // longer finds anything.
  device->handle = nextHandle_++;
  device->input = std::move(input);
  *handle = device->handle;
  return 0;
}

uint32_t SocketHidBus::writeReport(Handle handle, const HidReport& report) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kHidErrNotOpen;
  auto frame = socketbus::encodeFrame(socketbus::kOutput, report.data(), report.size());
  // The two errno values that mean the peer is gone are reported as a missing device, and other
  // failures as a general error.
  if (!socketbus::sendAll(device->fd, frame)) return errno == EPIPE || errno == ECONNRESET ? kHidErrNoDevice : kHidErrGeneral;
  return 0;
}

void SocketHidBus::close(Handle handle) {
  if (Device* device = byHandle(handle)) {
    // Only the reader is detached. The socket stays connected, so the device can be opened again,
    // and reports arriving meanwhile are dropped.
    device->handle = 0;
    device->input = nullptr;
  }
}

uint32_t SocketHidBus::reenumerate(uint32_t location) {
  Device* device = byLocation(location);
  if (device == nullptr) return kHidErrNoDevice;
  auto frame = socketbus::encodeFrame(socketbus::kReenumerate, nullptr, 0);
  // Success means the request was sent, not that the device has left; its removal comes later
  // through dropDevice.
  return socketbus::sendAll(device->fd, frame) ? 0 : kHidErrGeneral;
}

SocketHidBus::Device* SocketHidBus::byLocation(uint32_t location) {
  for (auto& [name, device] : devices_) {
    if (device.location == location) return &device;
  }
  return nullptr;
}

SocketHidBus::Device* SocketHidBus::byHandle(Handle handle) {
  // 0 marks a device that is not open, so searching for it would match the first unopened one.
  if (handle <= 0) return nullptr;
  for (auto& [name, device] : devices_) {
    if (device.handle == handle) return &device;
  }
  return nullptr;
}

}  // namespace vantrel::usb
