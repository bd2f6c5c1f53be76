#include "SocketBusDevice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "MalRunLoop.h"

namespace socketbus = vantrel::usb::socketbus;

namespace {
bool fillAddress(const std::string& path, sockaddr_un* address) {
  memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof(address->sun_path)) return false;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      if (poll(&wait, 1, 2000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

SocketBusDevice::SocketBusDevice(std::string folder, SimHidDevice& device) : folder_(std::move(folder)), device_(device) {}

SocketBusDevice::~SocketBusDevice() {
  *alive_ = false;
  unplug();
}

std::string SocketBusDevice::path() const { return folder_ + "/" + device_.hello().name + socketbus::kSuffix; }

bool SocketBusDevice::plug(std::string* error) {
  if (plugged()) return true;
  std::string finalPath = path();
  std::string hiddenPath = folder_ + "/." + device_.hello().name + "." + std::to_string(getpid()) + ".tmp";
  sockaddr_un address;
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = std::string(what) + ": " + strerror(errno);
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    unlink(hiddenPath.c_str());
    return false;
  };
  if (!fillAddress(finalPath, &address) || !fillAddress(hiddenPath, &address)) {
    errno = ENAMETOOLONG;
    return fail("socket path");
  }
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return fail("socket");
  unlink(hiddenPath.c_str());
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return fail("bind");
  if (listen(listenFd_, 4) != 0) return fail("listen");
  // The socket appears under its final name only once it accepts.
  if (rename(hiddenPath.c_str(), finalPath.c_str()) != 0) return fail("rename");
  listenWatch_ = std::make_unique<vantrel::usb::GlibFdWatch>(MalRunLoop::current().context(), listenFd_,
                                                            [this]() { onAccept(); });
  std::weak_ptr<bool> alive = alive_;
  device_.attached([this](const std::vector<vantrel::usb::HidReport>& batch) { send(batch); },
                   [this, alive]() {
                     if (auto live = alive.lock(); live && *live) unplug();
                   },
                   [this, alive](uint32_t ms) {
                     if (auto live = alive.lock(); live && *live) {
                       unplug();
                       replugAfter(ms);
                     }
                   });
  return true;
}

void SocketBusDevice::unplug() {
  if (!plugged()) return;
  unlink(path().c_str());
  dropHost();
  listenWatch_.reset();
  close(listenFd_);
  listenFd_ = -1;
  device_.detached();
}

void SocketBusDevice::replugAfter(uint32_t ms) {
  std::weak_ptr<bool> alive = alive_;
  MalRunLoop::current().addTimer(ms, false, [this, alive]() {
    if (auto live = alive.lock(); live && *live) plug();
  });
}

void SocketBusDevice::onAccept() {
  int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (hostFd_ >= 0) {  // one host at a time
    close(fd);
    return;
  }
  hostFd_ = fd;
  buffer_.clear();
  if (!writeAll(hostFd_, socketbus::encodeHello(device_.hello()))) {
    dropHost();
    return;
  }
  hostWatch_ = std::make_unique<vantrel::usb::GlibFdWatch>(MalRunLoop::current().context(), hostFd_,
                                                          [this]() { onHostReadable(); });
}

void SocketBusDevice::dropHost() {
  hostWatch_.reset();
  if (hostFd_ >= 0) close(hostFd_);
  hostFd_ = -1;
}

void SocketBusDevice::onHostReadable() {
  bool gone = false;
  for (;;) {
    uint8_t chunk[4096];
    ssize_t got = recv(hostFd_, chunk, sizeof(chunk), 0);
    if (got > 0) {
      buffer_.insert(buffer_.end(), chunk, chunk + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    gone = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  std::vector<socketbus::Frame> frames;
  if (!socketbus::takeFrames(buffer_, frames)) gone = true;
  std::weak_ptr<bool> alive = alive_;
  for (const socketbus::Frame& frame : frames) {
    if (frame.type == socketbus::kOutput) {
      vantrel::usb::HidReport report{};
      std::copy(frame.payload.begin(), frame.payload.end(), report.begin());
      device_.onOutputReport(report);
    } else if (frame.type == socketbus::kReenumerate) {
      unplug();
      replugAfter(200);
      return;
    } else {
      gone = true;
      break;
    }
    auto live = alive.lock();
    if (!live || !*live || hostFd_ < 0) return;
  }
  if (gone) dropHost();
}

void SocketBusDevice::send(const std::vector<vantrel::usb::HidReport>& batch) {
  if (hostFd_ < 0) return;
  std::vector<uint8_t> bytes;
  for (const auto& report : batch) {
    auto frame = socketbus::encodeFrame(socketbus::kInput, report.data(), report.size());
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  if (!writeAll(hostFd_, bytes)) dropHost();
}
