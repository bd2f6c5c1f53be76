#pragma once
// The host's side of a device's greeting on the socket bus: connects to a device socket and
// waits for the first frame the device sends. A device plugged in while the bus runs is waited
// for on the loop, so a device slow to greet (a busy machine, a stuck simulator) holds up
// neither the other devices nor anything else on that loop.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GlibSource.h"
#include "SocketBusProtocol.h"

namespace vantrel::usb {

class SocketGreetings {
 public:
  // `fd` is the device's connected socket, handed over with its first frame and the bytes after it.
  using Greeted = std::function<void(const std::string& name, int fd, const socketbus::Frame& first,
                                     std::vector<uint8_t> rest)>;

  SocketGreetings(GMainContext* context, std::string folder, int waitMs, Greeted greeted);
  ~SocketGreetings();
  SocketGreetings(const SocketGreetings&) = delete;
  SocketGreetings& operator=(const SocketGreetings&) = delete;

  // Connects to the device socket `name`. With `waitHere` the greeting is awaited before this
  // returns (devices found when the bus starts watching are reported inside the watch call);
  // otherwise on the loop. A device that cannot be reached, closes or stays silent for the wait
  // is logged and forgotten; the folder tells again when it is plugged in again.
  void connect(const std::string& name, bool waitHere);
  bool waiting(const std::string& name) const { return pending_.count(name) != 0; }
  // The device's socket went before it greeted.
  void forget(const std::string& name);

 private:
  struct Pending {
    int fd = -1;
    std::vector<uint8_t> buffer;
    std::unique_ptr<GlibFdWatch> watch;
    std::unique_ptr<GlibTimeout> timeout;
  };

  void onReadable(const std::string& name);
  void giveUp(const std::string& name, const char* why);

  GMainContext* context_;
  std::string folder_;
  int waitMs_;
  Greeted greeted_;
  std::map<std::string, Pending> pending_;
};

}  // namespace vantrel::usb
