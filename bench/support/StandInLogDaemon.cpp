#include "StandInLogDaemon.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "LogQueue.h"
#include "LogSocket.h"

namespace {
// The count of a report line of the log ("<head>: N log lines held back (...") in a message, or 0.
size_t reportedLines(std::string_view message) {
  for (std::string_view report : {LogQueue::kHeldLine, LogQueue::kDroppedLine}) {
    const size_t at = message.find(report);
    if (at == std::string_view::npos) continue;
    const size_t start = message.rfind(": ", at);
    if (start != std::string_view::npos) return strtoul(message.data() + start + 2, nullptr, 10);
  }
  return 0;
}
}  // namespace

StandInLogDaemon::StandInLogDaemon(const std::string& root)
    : path_(root + "/dev/log"), socket_(vantrel_test::bindLogSocket(root)) {
  if (socket_ < 0) return;
  reader_ = std::thread([this] {
    std::vector<char> datagram(64 * 1024 + 256);
    // Every message of the server has a head: an empty datagram is the end.
    for (ssize_t n; (n = recv(socket_, datagram.data(), datagram.size(), 0)) > 0;) {
      ++messages_;
      bytes_ += static_cast<size_t>(n);
      lines_ += static_cast<size_t>(std::count(datagram.data(), datagram.data() + n, '\n'));
      linesNotSent_ += reportedLines(std::string_view(datagram.data(), static_cast<size_t>(n)));
    }
  });
}

StandInLogDaemon::~StandInLogDaemon() {
  if (reader_.joinable()) {
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sendto(s, "", 0, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(s);
    reader_.join();
  }
  if (socket_ >= 0) close(socket_);
}
