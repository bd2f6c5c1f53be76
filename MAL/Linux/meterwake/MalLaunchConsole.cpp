/*
 * Runs a prompt loop over raw descriptors. run acts on the first character of each line that
 * readLine cuts from pending_, where bytes wait between calls. Whole lines already there are
 * served before poll is asked again, so a signal is noticed only once they are used up.
 */
#include "MalLaunchConsole.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "fileio.h"

MalLaunchConsole::MalLaunchConsole(int input, int signalFd, FILE* out)
    : input_(input), signalFd_(signalFd), out_(out) {}

MalLaunchConsole::End MalLaunchConsole::run() {
  while (true) {
    fputs("-> ", out_);
    fflush(out_);
    Read read = readLine();
    if (read == Read::kSignal) return End::kSignal;
    if (read == Read::kEndOfInput) return End::kEndOfInput;
    // Only the first character counts, so "quit" ends it too; an empty line just prompts again.
    if (line_[0] == 'q') return End::kQuit;
    if (line_[0] == 'h') {
      fputs("h       this message\n", out_);
      fputs("q       quit\n", out_);
      fflush(out_);
      return End::kHelp;
    }
  }
}

MalLaunchConsole::Read MalLaunchConsole::readLine() {
  while (true) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      strncpy_t(line_, pending_.substr(0, end).c_str(), sizeof line_);
      pending_.erase(0, end + 1);
      return Read::kLine;
    }
    // Only the start of an endless line is kept.
    if (pending_.size() > sizeof line_) pending_.resize(sizeof line_);
    struct pollfd ready[2] = {{input_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
    int n = poll(ready, signalFd_ >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::kEndOfInput;
    // The signal's byte is left in the descriptor for the caller to take.
    if (signalFd_ >= 0 && (ready[1].revents & POLLIN)) return Read::kSignal;
    char chunk[512];
    ssize_t got = ::read(input_, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      // After "q" without a line end, the added '\n' makes this a line; the next call finds
      // pending_ empty and reports the end. Read errors other than EINTR and EAGAIN take the same
      // way.
      if (pending_.empty()) return Read::kEndOfInput;
      pending_ += '\n';  // a last line without its line end still counts
      continue;
    }
    pending_.append(chunk, static_cast<size_t>(got));
  }
}
