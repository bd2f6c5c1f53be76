/*
 * Puts a bridge chip on a Unix socket and carries frames between one host and the SimBridge.
 * plug() listens, onAccept() greets the host and starts watching it, and onHostReadable() decodes
 * frames into bridge calls; the bridge answers through sendToHost(). Everything is driven by
 * watches and a timer on the current run loop. A re-enumerate frame unplugs the chip and plugs it
 * in again later.
 */
#include "SocketBridgeDevice.h"

#include <sys/socket.h>
#include <unistd.h>

#include "MalRunLoop.h"
#include "SocketBusIo.h"

namespace socketbus = vantrel::usb::socketbus;

namespace {
constexpr uint32_t kReenumerateMs = 200;  // how long a re-enumerating chip is off the bus
}

SocketBridgeDevice::SocketBridgeDevice(std::string folder, SimBridge& bridge)
    : folder_(std::move(folder)), bridge_(bridge) {}

// The flag drops before the teardown, so a pending replug timer does nothing. The bridge must
// outlive this object, because unplug() still calls it.
SocketBridgeDevice::~SocketBridgeDevice() {
  *alive_ = false;
  unplug();
}

std::string SocketBridgeDevice::path() const { return folder_ + "/" + bridge_.hello().name + socketbus::kBridgeSuffix; }

bool SocketBridgeDevice::plug(std::string* error) {
  if (plugged()) return true;
  listenFd_ = socketbus::listenAt(folder_, bridge_.hello().name + socketbus::kBridgeSuffix, error);
  if (listenFd_ < 0) return false;
  listenWatch_ = std::make_unique<vantrel::usb::GlibFdWatch>(MalRunLoop::current().context(), listenFd_,
                                                            [this]() { onAccept(); });
  bridge_.attached([this](uint8_t pipe, const std::vector<uint8_t>& bytes) { sendToHost(pipe, bytes); });
  return true;
}

void SocketBridgeDevice::unplug() {
  if (!plugged()) return;
  unlink(path().c_str());
  dropHost();
  listenWatch_.reset();
  close(listenFd_);
  listenFd_ = -1;
  bridge_.detached();
}

void SocketBridgeDevice::onAccept() {
  int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (hostFd_ >= 0) {  // one host at a time
    close(fd);
    return;
  }
  hostFd_ = fd;
  buffer_.clear();
  // The hello goes out before the host is watched, so it precedes any reply to the host's frames.
  if (!socketbus::sendAll(hostFd_, socketbus::encodeBridgeHello(bridge_.hello()))) {
    dropHost();
    return;
  }
  hostWatch_ = std::make_unique<vantrel::usb::GlibFdWatch>(MalRunLoop::current().context(), hostFd_,
                                                          [this]() { onHostReadable(); });
}

void SocketBridgeDevice::dropHost() {
  // The watch goes before its descriptor is closed, since the system may hand the same number to
  // the next file opened.
  hostWatch_.reset();
  if (hostFd_ >= 0) close(hostFd_);
  hostFd_ = -1;
}

void SocketBridgeDevice::onHostReadable() {
  // A closed connection or a malformed stream is noted here and acted on after the loop, so
  // complete frames that came before it are still handled.
  bool gone = !socketbus::drain(hostFd_, buffer_);
  std::vector<socketbus::Frame> frames;
  if (!socketbus::takeFrames(buffer_, frames)) gone = true;
  std::weak_ptr<bool> alive = alive_;
  for (const socketbus::Frame& frame : frames) {
    if (frame.type == socketbus::kControl) {
      if (auto control = socketbus::decodeControl(frame.payload)) bridge_.onControl(*control);
    } else if (frame.type == socketbus::kBulkOut) {
      if (auto data = socketbus::decodePipeData(frame.payload)) bridge_.onBulkOut(data->pipe, data->bytes);
    } else if (frame.type == socketbus::kReenumerate) {
      unplug();
      if (observer_) observer_("reenumerating");
      // The timer may fire after this object is destroyed, hence the weak pointer. plug() sends a
      // fresh hello to the next host, which by then reflects any firmware taken. Frames behind
      // this one in the batch are discarded.
      MalRunLoop::current().addTimer(kReenumerateMs, false, [this, alive]() {
        if (auto live = alive.lock(); live && *live) plug();
      });
      return;
    } else {
      gone = true;
      break;
    }
    // Handling a frame can drop the host, for instance when sending the meter's reply fails, or
    // even destroy this object. The local weak pointer is checked first, before any member is
    // touched.
    auto live = alive.lock();
    if (!live || !*live || hostFd_ < 0) return;
  }
  if (gone) dropHost();
}

void SocketBridgeDevice::sendToHost(uint8_t pipe, const std::vector<uint8_t>& bytes) {
  if (hostFd_ < 0) return;
  if (!socketbus::sendAll(hostFd_, socketbus::encodePipeData(socketbus::kBulkIn, pipe, bytes.data(), bytes.size()))) {
    dropHost();
  }
}
