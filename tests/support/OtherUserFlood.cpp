/*
 * Keeps a server busy with connections from a forked child that runs under another identity. The
 * child writes its running total into a pipe now and then, and the parent drains that pipe
 * whenever it is asked for the count. Stopping kills and reaps the child, which also closes the
 * connections it held.
 */
#include "OtherUserFlood.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OtherUser.h"

namespace vantrel_test {
namespace {
using Clock = std::chrono::steady_clock;
// Bounds the child's loop by itself, should the test never stop it.
constexpr auto kLongest = std::chrono::seconds(60);
// Connections between two counts to the test.
constexpr uint32_t kReportEvery = 16;

// A frame no server takes before login: length 10, an unknown command, four bytes of nothing.
const uint8_t kMalformedFrame[10] = {0, 0, 0, 10, 0x77, 0x77, 0xde, 0xad, 0xbe, 0xef};

// The child: only system calls and buffers of its own, as after a fork of a process with threads.
[[noreturn]] void flood(int out, uint16_t port, size_t held, Identity who) {
  // Without the other identity nothing is sent, so no connection is made as root by mistake.
  if (!OtherUser::become(who.uid, who.gid)) _exit(1);
  std::deque<int> open;
  const auto until = Clock::now() + kLongest;
  uint32_t made = 0;
  while (Clock::now() < until) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ssize_t ignored = send(fd, kMalformedFrame, sizeof kMalformedFrame, MSG_NOSIGNAL);
      (void)ignored;
      open.push_back(fd);
      // The total goes out at 16, 32, 48 and so on, so a wait for 20 connections ends when 32 is
      // reported.
      if (++made % kReportEvery == 0 && write(out, &made, sizeof made) < 0) break;
    } else if (fd >= 0) {
      close(fd);
    }
    // The oldest go first: with held at 3, the fourth connection closes the first, and with 0 each
    // is closed at once.
    while (open.size() > held) {
      close(open.front());
      open.pop_front();
    }
  }
  _exit(0);
}
}  // namespace

bool OtherUserFlood::start(uint16_t port, size_t held, Identity who) {
  if (!OtherUser::available() || child_ > 0) return false;
  int reports[2];
  if (pipe2(reports, O_CLOEXEC) != 0) return false;
  child_ = fork();
  // The child never comes back from this call, so what follows runs in the parent only.
  if (child_ == 0) flood(reports[1], port, held, who);
  // With the parent's write end closed, read gives 0 once the child is gone, which ends the loop
  // in collect().
  close(reports[1]);
  reports_ = reports[0];
  return child_ > 0;
}

void OtherUserFlood::collect(int timeoutMs) {
  pollfd ready{reports_, POLLIN, 0};
  uint32_t made = 0;
  // Each report is a full total, so the last one read replaces those before it. Only the first
  // poll may wait.
  while (reports_ >= 0 && poll(&ready, 1, timeoutMs) == 1 && read(reports_, &made, sizeof made) == sizeof made) {
    connections_ = made;
    timeoutMs = 0;  // then only what is there already
  }
}

bool OtherUserFlood::waitForConnections(size_t n, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (connections_ < n && Clock::now() < deadline) {
    collect(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  }
  return connections_ >= n;
}

size_t OtherUserFlood::connections() {
  collect(0);
  return connections_;
}

void OtherUserFlood::stop() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    // Reaps the child, so that no zombie stays and its sockets are closed when stop() returns.
    // Calling stop() again does nothing.
    waitpid(child_, nullptr, 0);
  }
  child_ = -1;
  if (reports_ >= 0) close(reports_);
  reports_ = -1;
}

}  // namespace vantrel_test
