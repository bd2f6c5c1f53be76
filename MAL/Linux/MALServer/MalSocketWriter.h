#pragma once
// Writes a client's queued frames to its non-blocking socket in as few calls as the socket
// takes: the buffers go out gathered (many per call), and a call that takes only part of them
// goes on where it stopped. While the socket is full it waits for room, giving up when no byte
// has gone out for the time-out.
#include <cstddef>
#include <cstdint>
#include <vector>

class MalSocketWriter {
 public:
  enum class Result { kSent, kTimedOut, kFailed };
  // What the call that failed saw, for the log.
  struct Failure {
    long returned = 0;
    size_t pieceLength = 0;  // the buffer it was in
    size_t pieceLeft = 0;    // its bytes not yet sent
    int error = 0;
  };

  explicit MalSocketWriter(int socket) : socket_(socket) {}

  // Sends every byte of `pieces`, in order.
  Result write(const std::vector<std::vector<uint8_t>>& pieces, int timeoutMs);
  const Failure& failure() const { return failure_; }

 private:
  // Waits until the socket takes bytes again; false when `timeoutMs` have gone by since `sinceMs`.
  bool waitForRoom(int64_t sinceMs, int timeoutMs);

  const int socket_;
  Failure failure_;
};
