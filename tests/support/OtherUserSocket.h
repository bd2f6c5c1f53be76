#pragma once
// Loopback sockets of another local user, made by a child process that has become that user (the
// test must be root; without root there is no other user to be, and the callers skip):
//   - a listener that holds a port the way anyone on the machine could while the device server
//     is away, accepting every connection and counting the bytes that reach it;
//   - one exchange as a client: connect, send, read the answer.
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include "LoopbackAddress.h"

namespace vantrel_test {

struct Identity {
  uid_t uid;
  gid_t gid;
};

// The user of OtherUser: an id no account has.
Identity otherUserIdentity();

class OtherUserListener {
 public:
  OtherUserListener() = default;
  ~OtherUserListener();
  OtherUserListener(const OtherUserListener&) = delete;
  OtherUserListener& operator=(const OtherUserListener&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free one) as `who`; false when it cannot (not root, or
  // the port is taken).
  bool start(uint16_t port = 0, Identity who = otherUserIdentity());
  uint16_t port() const { return port_; }

  // Waits until `n` connections were accepted and ended by their clients; false after timeoutMs.
  // Every byte a client sent before it ended its connection has been counted by then.
  bool waitForEndedConnections(size_t n, int timeoutMs = 30000);
  // Bytes received so far, over all connections.
  size_t bytesReceived();

 private:
  // Takes in the child's reports for up to timeoutMs (0: only those already there).
  void collect(int timeoutMs);

  pid_t child_ = -1;
  int reports_ = -1;
  uint16_t port_ = 0;
  size_t ended_ = 0;
  size_t bytes_ = 0;
};

// Connects to 127.0.0.1:`port` as `who`, sends `request` and returns the first `answerBytes`
// bytes that come back (fewer when the connection ends or timeoutMs passes). False when the
// child could not connect (or the test is not root).
bool exchangeAs(Identity who, uint16_t port, const std::vector<uint8_t>& request, size_t answerBytes,
                std::vector<uint8_t>& answer, int timeoutMs = 30000);

}  // namespace vantrel_test
