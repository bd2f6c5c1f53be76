/*
 * Connects to device sockets and passes each on with its first frame, either by blocking inside
 * connect or by parking it in pending_ until the loop reports bytes or the timer runs out. A
 * parked entry owns its descriptor: onReadable gives it to the greeted_ callback, while forget
 * closes it. Whether the first frame is the right kind of greeting is left to that callback.
 */
#include "SocketGreetings.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "SocketBusIo.h"
#include "fileio.h"

namespace vantrel::usb {

SocketGreetings::SocketGreetings(GMainContext* context, std::string folder, int waitMs, Greeted greeted)
    : context_(context), folder_(std::move(folder)), waitMs_(waitMs), greeted_(std::move(greeted)) {}

SocketGreetings::~SocketGreetings() {
  for (auto& [name, pending] : pending_) {
    // The loop must stop polling the descriptor before it is closed, since the system may give the
    // same number to the next file opened.
    pending.watch.reset();
    ::close(pending.fd);
  }
}

void SocketGreetings::connect(const std::string& name, bool waitHere) {
  if (waiting(name)) return;
  int fd = socketbus::connectTo(folder_ + "/" + name);
  if (fd < 0) {
    eprintf(1, "socket bus: cannot connect to %s (%d)\n", name.c_str(), errno);
    return;
  }
  // Adds the flag to those already set; later reads and writes on this socket must not stall the
  // loop.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (waitHere) {
    socketbus::Frame first;
    std::vector<uint8_t> rest;
    if (!socketbus::readFirstFrame(fd, waitMs_, &first, &rest)) {
      eprintf(1, "socket bus: no greeting from %s\n", name.c_str());
      ::close(fd);
      return;
    }
    greeted_(name, fd, first, std::move(rest));
    return;
  }
  Pending& pending = pending_[name];
  pending.fd = fd;
  pending.watch = std::make_unique<GlibFdWatch>(context_, fd, [this, name]() { onReadable(name); });
  pending.timeout = std::make_unique<GlibTimeout>(context_, waitMs_, [this, name]() { giveUp(name, "no greeting"); });
}

void SocketGreetings::forget(const std::string& name) {
  auto it = pending_.find(name);
  if (it == pending_.end()) return;
  const int fd = it->second.fd;
  pending_.erase(it);  // its watch goes before the socket closes
  ::close(fd);
}

void SocketGreetings::onReadable(const std::string& name) {
  auto it = pending_.find(name);
  if (it == pending_.end()) return;
  Pending& pending = it->second;
  bool open = socketbus::drain(pending.fd, pending.buffer);
  std::vector<socketbus::Frame> frames;
  if (!socketbus::takeFrames(pending.buffer, frames)) return giveUp(name, "broken greeting");
  if (frames.empty()) {
    // Checked only after the frames are taken, so a device that greets and closes at once is still
    // handed over.
    if (!open) giveUp(name, "closed before its greeting");
    return;
  }
  // A device may send input right behind its greeting; those bytes have already left the socket
  // and would be lost if not passed on.
  std::vector<uint8_t> rest = socketbus::afterFirstFrame(frames, pending.buffer);
  const int fd = pending.fd;
  pending_.erase(it);  // the watch and timer go; the socket is handed over
  greeted_(name, fd, frames.front(), std::move(rest));
}

void SocketGreetings::giveUp(const std::string& name, const char* why) {
  eprintf(1, "socket bus: %s from %s\n", why, name.c_str());
  forget(name);
}

}  // namespace vantrel::usb
