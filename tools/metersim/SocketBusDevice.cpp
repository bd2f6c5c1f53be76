/*
 * Puts a simulated device on a listening Unix socket and carries frames between it and one host at
 * a time. Batches from the device leave through send(); bytes from the host gather in buffer_ and
 * are cut into frames that reach the device or take it off the bus for a moment. A watch on the
 * run loop drives each socket, and the shared flag alive_ tells late callbacks whether the object
 * still exists.
 */
#include "SocketBusDevice.h"

#include <sys/socket.h>
#include <unistd.h>

#include "MalRunLoop.h"
#include "SocketBusIo.h"

namespace socketbus = vantrel::usb::socketbus;

SocketBusDevice::SocketBusDevice(std::string folder, SimHidDevice& device) : folder_(std::move(folder)), device_(device) {}

SocketBusDevice::~SocketBusDevice() {
  *alive_ = false;
  // The flag is already false here, so a detach or replug callback that runs from now on does
  // nothing.
  unplug();
}

std::string SocketBusDevice::path() const { return folder_ + "/" + device_.hello().name + socketbus::kSuffix; }

bool SocketBusDevice::plug(std::string* error) {
  if (plugged()) return true;
  listenFd_ = socketbus::listenAt(folder_, device_.hello().name + socketbus::kSuffix, error);
  if (listenFd_ < 0) return false;
  listenWatch_ = std::make_unique<vantrel::usb::GlibFdWatch>(MalRunLoop::current().context(), listenFd_,
                                                            [this]() { onAccept(); });
  std::weak_ptr<bool> alive = alive_;
  device_.attached([this](const std::vector<vantrel::usb::HidReport>& batch) { send(batch); },
                   [this, alive]() {
                     if (auto live = alive.lock(); live && *live) unplug();
                   },
                   [this, alive](uint32_t ms) {
                     if (auto live = alive.lock(); live && *live) {
                       // plug() returns at once while listenFd_ is open, so the timer can only
                       // bring the device back if it was unplugged first.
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
  // The watch goes before its descriptor is closed, so the loop does not poll a number that is
  // closed or reused.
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
  // Half a frame from the previous host must not run into the new one's first.
  buffer_.clear();
  if (!socketbus::sendAll(hostFd_, socketbus::encodeHello(device_.hello()))) {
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
  // A lost connection is acted on after the loop, so frames that came before it still reach the
  // device.
  bool gone = !socketbus::drain(hostFd_, buffer_);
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
    // The report handler may have unplugged or destroyed this object, so the flag is read before
    // any member.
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
  if (!socketbus::sendAll(hostFd_, bytes)) dropHost();
}
