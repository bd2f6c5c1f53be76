#pragma once
// A log daemon's socket below a test's temporary root (<root>/dev/log, where a detached program
// run with that root sends its system log): the datagrams as they arrive.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vantrel_test {

// Binds a datagram socket as <root>/dev/log; its descriptor, or -1.
inline int bindLogSocket(const std::string& root) {
  mkdir((root + "/dev").c_str(), 0755);
  const std::string path = root + "/dev/log";
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  path.copy(address.sun_path, path.size());
  int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
  if (s >= 0) close(s);
  return -1;
}

class LogSocket {
 public:
  explicit LogSocket(const std::string& root) : socket_(bindLogSocket(root)) {}
  ~LogSocket() {
    if (socket_ >= 0) close(socket_);
  }
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;
  bool bound() const { return socket_ >= 0; }

  // Receives datagrams until one holds `text`; every one received so far.
  const std::vector<std::string>& receiveUntil(const std::string& text, int timeoutMs = 60000) {
    if (!received_.empty() && received_.back().find(text) != std::string::npos) return received_;
    return receiveEach([&](const std::string& datagram) { return datagram.find(text) != std::string::npos; },
                       timeoutMs);
  }

  // Receives datagrams, handing each to `enough`, until it returns true; every one received so far.
  const std::vector<std::string>& receiveEach(const std::function<bool(const std::string&)>& enough,
                                              int timeoutMs = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      struct pollfd ready {socket_, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      if (receiveOne() && enough(received_.back())) break;
    }
    return received_;
  }

  // Every datagram received, those waiting now included, without waiting for more.
  const std::vector<std::string>& receiveWaiting() {
    struct pollfd ready {socket_, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0 && receiveOne()) {
    }
    return received_;
  }

  // Whether anything came, without waiting.
  bool empty() {
    struct pollfd ready {socket_, POLLIN, 0};
    return poll(&ready, 1, 0) == 0 && received_.empty();
  }

 private:
  // Receives the datagram that waits; false when none could be read.
  bool receiveOne() {
    char datagram[70000];
    ssize_t got = recv(socket_, datagram, sizeof datagram, 0);
    if (got < 0) return false;
    received_.emplace_back(datagram, static_cast<size_t>(got));
    return true;
  }

  const int socket_;
  std::vector<std::string> received_;
};

}  // namespace vantrel_test
