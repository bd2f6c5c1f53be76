/*
 * Times one-byte exchanges with a forked child over a socket pair. The parent sends the next byte
 * only after the last came back, so each trip wakes both processes in turn.
 */
#include "ProcessPingPong.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {
// The answering side: only what is safe after a fork.
[[noreturn]] void answer(int socket) {
  char byte = 0;
  while (read(socket, &byte, 1) == 1) {
    if (write(socket, &byte, 1) != 1) break;
  }
  _exit(0);
}
}  // namespace

ProcessPingPong::ProcessPingPong() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    // Without this close the child would hold the parent's end open itself, never read the end of
    // the stream, and leave the destructor waiting forever.
    close(pair[0]);
    answer(pair[1]);
  }
  close(pair[1]);
  if (child_ < 0) {
    close(pair[0]);
    return;
  }
  socket_ = pair[0];
}

ProcessPingPong::~ProcessPingPong() {
  if (socket_ >= 0) close(socket_);  // the other side reads the end and leaves
  if (child_ > 0) waitpid(child_, nullptr, 0);
}

double ProcessPingPong::roundTripsMs(int count) {
  if (socket_ < 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  char byte = 'x';
  for (int i = 0; i < count; ++i) {
    if (write(socket_, &byte, 1) != 1 || read(socket_, &byte, 1) != 1) return -1;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
