#include "SocketHidBus.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fileio.h"

namespace vantrel::usb {
namespace {
constexpr int kHelloWaitMs = 2000;
constexpr int kSendWaitMs = 2000;

int connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return -1;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits for the device's first frame, which must be its HELLO.
bool readHello(int fd, socketbus::Hello* hello, std::vector<uint8_t>* rest) {
  std::vector<uint8_t> buffer;
  std::vector<socketbus::Frame> frames;
  while (frames.empty()) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, kHelloWaitMs) <= 0) return false;
    uint8_t chunk[256];
    ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
    if (got <= 0) return false;
    buffer.insert(buffer.end(), chunk, chunk + got);
    if (!socketbus::takeFrames(buffer, frames)) return false;
  }
  if (frames.front().type != socketbus::kHello) return false;
  auto decoded = socketbus::decodeHello(frames.front().payload);
  if (!decoded) return false;
  *hello = *decoded;
  // Anything after the HELLO is put back in front of the unread bytes.
  for (size_t i = frames.size(); i-- > 1;) {
    auto encoded = socketbus::encodeFrame(frames[i].type, frames[i].payload.data(), frames[i].payload.size());
    buffer.insert(buffer.begin(), encoded.begin(), encoded.end());
  }
  *rest = std::move(buffer);
  return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      if (poll(&wait, 1, kSendWaitMs) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}
}  // namespace

SocketHidBus::SocketHidBus(std::string folder, GMainContext* context) : HidBus(context), folder_(std::move(folder)) {}

SocketHidBus::~SocketHidBus() {
  unwatch();
  for (auto& [name, device] : devices_) {
    device.watch.reset();
    if (device.fd >= 0) ::close(device.fd);
  }
}

bool SocketHidBus::isDeviceName(const std::string& name) {
  size_t suffix = strlen(socketbus::kSuffix);
  return !name.empty() && name[0] != '.' && name.size() > suffix &&
         name.compare(name.size() - suffix, suffix, socketbus::kSuffix) == 0;
}

uint32_t SocketHidBus::watch(const std::vector<HidMatch>& rows, DeviceCallback added, DeviceCallback removed) {
  unwatch();
  rows_ = rows;
  added_ = std::move(added);
  removed_ = std::move(removed);
  inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) return kHidErrGeneral;
  if (inotify_add_watch(inotifyFd_, folder_.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0) {
    eprintf(1, "socket bus: cannot watch %s (%d)\n", folder_.c_str(), errno);
    ::close(inotifyFd_);
    inotifyFd_ = -1;
    return kHidErrNoDevice;
  }
  folderWatch_ = std::make_unique<GlibFdWatch>(context(), inotifyFd_, [this]() { onFolderEvent(); });
  scanFolder();
  return 0;
}

void SocketHidBus::unwatch() {
  folderWatch_.reset();
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  inotifyFd_ = -1;
  added_ = nullptr;
  removed_ = nullptr;
}

void SocketHidBus::scanFolder() {
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (isDeviceName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) connectDevice(name);
}

void SocketHidBus::onFolderEvent() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = read(inotifyFd_, buffer, sizeof(buffer));
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0) continue;
      std::string name(event->name);
      if (!isDeviceName(name)) continue;
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        connectDevice(name);
      } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        dropDevice(name);
      }
      if (inotifyFd_ < 0) return;  // a callback stopped the watch
    }
  }
}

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
  if (devices_.count(name) != 0) return;
  int fd = connectTo(folder_ + "/" + name);
  if (fd < 0) {
    eprintf(1, "socket bus: cannot connect to %s (%d)\n", name.c_str(), errno);
    return;
  }
  Device device;
  if (!readHello(fd, &device.hello, &device.buffer)) {
    eprintf(1, "socket bus: no device greeting from %s\n", name.c_str());
    ::close(fd);
    return;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  device.name = name;
  device.fd = fd;
  device.location = locationFor(name, device.hello.location);
  device.watch = std::make_unique<GlibFdWatch>(context(), fd, [this, name]() { onReadable(name); });
  Device& stored = devices_[name] = std::move(device);
  if (!matches(rows_, stored.hello.vendorId, stored.hello.productId)) return;
  stored.reported = true;
  HidDeviceInfo info{stored.location, stored.hello.vendorId, stored.hello.productId, stored.hello.release};
  if (added_) added_(info);
}

void SocketHidBus::dropDevice(const std::string& name) {
  auto it = devices_.find(name);
  if (it == devices_.end()) return;
  Device& device = it->second;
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
  bool gone = false;
  for (;;) {
    uint8_t chunk[4096];
    ssize_t got = recv(device->fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got > 0) {
      device->buffer.insert(device->buffer.end(), chunk, chunk + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    gone = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  std::vector<socketbus::Frame> frames;
  if (!socketbus::takeFrames(device->buffer, frames)) gone = true;
  std::vector<HidReport> batch;
  for (const socketbus::Frame& frame : frames) {
    if (frame.type != socketbus::kInput) {
      gone = true;
      break;
    }
    HidReport report{};
    std::copy(frame.payload.begin(), frame.payload.end(), report.begin());
    batch.push_back(report);
  }
  // Input goes to the reader in batches of at most kHidMaxBatch reports; without a reader
  // the reports are lost, as with a HID device that nobody has opened.
  for (size_t at = 0; at < batch.size(); at += kHidMaxBatch) {
    auto it = devices_.find(name);
    if (it == devices_.end() || !it->second.input) break;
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
  device->handle = nextHandle_++;
  device->input = std::move(input);
  *handle = device->handle;
  return 0;
}

uint32_t SocketHidBus::writeReport(Handle handle, const HidReport& report) {
  Device* device = byHandle(handle);
  if (device == nullptr) return kHidErrNotOpen;
  auto frame = socketbus::encodeFrame(socketbus::kOutput, report.data(), report.size());
  if (!sendAll(device->fd, frame)) return errno == EPIPE || errno == ECONNRESET ? kHidErrNoDevice : kHidErrGeneral;
  return 0;
}

void SocketHidBus::close(Handle handle) {
  if (Device* device = byHandle(handle)) {
    device->handle = 0;
    device->input = nullptr;
  }
}

uint32_t SocketHidBus::reenumerate(uint32_t location) {
  Device* device = byLocation(location);
  if (device == nullptr) return kHidErrNoDevice;
  auto frame = socketbus::encodeFrame(socketbus::kReenumerate, nullptr, 0);
  return sendAll(device->fd, frame) ? 0 : kHidErrGeneral;
}

SocketHidBus::Device* SocketHidBus::byLocation(uint32_t location) {
  for (auto& [name, device] : devices_) {
    if (device.location == location) return &device;
  }
  return nullptr;
}

SocketHidBus::Device* SocketHidBus::byHandle(Handle handle) {
  if (handle <= 0) return nullptr;
  for (auto& [name, device] : devices_) {
    if (device.handle == handle) return &device;
  }
  return nullptr;
}

}  // namespace vantrel::usb
