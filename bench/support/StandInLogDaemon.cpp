#include "StandInLogDaemon.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

#include "LogSocket.h"

StandInLogDaemon::StandInLogDaemon(const std::string& root)
    : path_(root + "/dev/log"), socket_(vantrel_test::bindLogSocket(root)) {
  if (socket_ < 0) return;
  reader_ = std::thread([this] {
    std::vector<char> datagram(64 * 1024 + 256);
    // Every message of the server has a head: an empty datagram is the end.
    for (ssize_t n; (n = recv(socket_, datagram.data(), datagram.size(), 0)) > 0;) {
      ++messages_;
      bytes_ += static_cast<size_t>(n);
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
