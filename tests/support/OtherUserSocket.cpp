#include "OtherUserSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// In the child: become `who` for good (and end with the test). False when it cannot.
bool become(Identity who) { return OtherUser::become(who.uid, who.gid); }

void report(int fd, char kind, const void* data = nullptr, size_t length = 0) {
  char message[8] = {kind};
  if (length > 0) memcpy(message + 1, data, length);
  ssize_t ignored = write(fd, message, 1 + length);
  (void)ignored;
}

// The listener child: only system calls and buffers of its own, as after a fork of a process
// with threads. Reports: 'L' + port, 'E' (could not listen), 'B' + count, 'X' (a connection ended).
[[noreturn]] void holdPort(int out, uint16_t port, Identity who) {
  if (!become(who)) {
    report(out, 'E');
    _exit(1);
  }
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = loopbackAddress(port);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    report(out, 'E');
    _exit(1);
  }
  uint16_t bound = ntohs(address.sin_port);
  report(out, 'L', &bound, sizeof bound);
  constexpr int kMost = 64;
  pollfd watched[kMost + 1] = {{listener, POLLIN, 0}};
  int count = 1;
  for (;;) {
    if (poll(watched, static_cast<nfds_t>(count), -1) < 0) continue;
    if ((watched[0].revents & POLLIN) != 0 && count <= kMost) {
      int client = accept(listener, nullptr, nullptr);
      if (client >= 0) watched[count++] = {client, POLLIN, 0};
    }
    for (int i = 1; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      char bytes[4096];
      ssize_t got = recv(watched[i].fd, bytes, sizeof bytes, 0);
      if (got > 0) {
        uint32_t n = static_cast<uint32_t>(got);
        report(out, 'B', &n, sizeof n);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      close(watched[i].fd);
      watched[i--] = watched[--count];
      report(out, 'X');
    }
  }
}

// The client child: writes what came back to `out`, then ends; status 0 when it connected.
[[noreturn]] void exchange(int out, Identity who, uint16_t port, const std::vector<uint8_t>& request,
                           size_t answerBytes, int timeoutMs) {
  if (!become(who)) _exit(1);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) _exit(3);
    sent += static_cast<size_t>(n);
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (size_t got = 0; got < answerBytes;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, msLeft(deadline)) <= 0) break;
    char bytes[4096];
    size_t want = answerBytes - got < sizeof bytes ? answerBytes - got : sizeof bytes;
    ssize_t n = recv(fd, bytes, want, 0);
    if (n <= 0) break;
    ssize_t ignored = write(out, bytes, static_cast<size_t>(n));
    (void)ignored;
    got += static_cast<size_t>(n);
  }
  _exit(0);
}
}  // namespace

Identity otherUserIdentity() { return {OtherUser::id(), static_cast<gid_t>(OtherUser::id())}; }

OtherUserListener::~OtherUserListener() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (reports_ >= 0) close(reports_);
}

bool OtherUserListener::start(uint16_t port, Identity who) {
  if (!OtherUser::available() || child_ > 0) return false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  child_ = fork();
  if (child_ == 0) holdPort(ends[1], port, who);
  close(ends[1]);
  reports_ = ends[0];
  if (child_ < 0) return false;
  char first[3] = {};
  pollfd ready{reports_, POLLIN, 0};
  if (poll(&ready, 1, 30000) != 1 || read(reports_, first, 1) != 1 || first[0] != 'L') return false;
  if (read(reports_, first + 1, 2) != 2) return false;
  memcpy(&port_, first + 1, sizeof port_);
  return true;
}

void OtherUserListener::collect(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd ready{reports_, POLLIN, 0};
    if (reports_ < 0 || poll(&ready, 1, msLeft(deadline)) != 1) return;
    char kind = 0;
    if (read(reports_, &kind, 1) != 1) return;
    if (kind == 'X') ++ended_;
    uint32_t n = 0;
    if (kind == 'B' && read(reports_, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) bytes_ += n;
    if (timeoutMs > 0) return;  // one report at a time while waiting for a condition
  }
}

bool OtherUserListener::waitForEndedConnections(size_t n, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (ended_ < n && msLeft(deadline) > 0) collect(msLeft(deadline));
  collect(0);
  return ended_ >= n;
}

size_t OtherUserListener::bytesReceived() {
  collect(0);
  return bytes_;
}

bool exchangeAs(Identity who, uint16_t port, const std::vector<uint8_t>& request, size_t answerBytes,
                std::vector<uint8_t>& answer, int timeoutMs) {
  answer.clear();
  if (!OtherUser::available()) return false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child == 0) exchange(ends[1], who, port, request, answerBytes, timeoutMs);
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return false;
  }
  // The child ends within its own time-out; its answer is read until its end of the pipe closes.
  char bytes[4096];
  for (ssize_t n; (n = read(ends[0], bytes, sizeof bytes)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    answer.insert(answer.end(), bytes, bytes + n);
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vantrel_test
