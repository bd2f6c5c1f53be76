/*
 * Passes signals to ordinary code through one process-wide pipe: the handler writes the signal's
 * number as a byte, and take reads one back per call without waiting.
 */
#include "MalSignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};

void writeSignal(int number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  ssize_t ignored = write(pipeEnds[1], &byte, 1);
  (void)ignored;  // a full pipe already holds a wake-up
  errno = saved;
}

// Unlike SIG_IGN, a handler does not survive exec, so a program started from here gets the default
// action back.
void doNothing(int) {}

bool install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restarts an interrupted read, but poll still returns EINTR.
  action.sa_flags = SA_RESTART;
  return sigaction(number, &action, nullptr) == 0;
}

}  // namespace

bool MalSignalPipe::open() {
  if (pipeEnds[0] >= 0) return true;
  return pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0;
}

// The pipe is opened first, so writeSignal never runs without a descriptor to write to.
bool MalSignalPipe::route(int number) { return open() && install(number, writeSignal); }

bool MalSignalPipe::ignoreQuietly(int number) { return install(number, doNothing); }

int MalSignalPipe::fd() { return pipeEnds[0]; }

int MalSignalPipe::take() {
  unsigned char byte = 0;
  if (pipeEnds[0] < 0) return 0;
  while (true) {
    ssize_t n = read(pipeEnds[0], &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}
