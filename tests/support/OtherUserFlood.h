#pragma once
// A flood of connections from another local user, made by a child process that has become that
// user (the test must be root; without it there is no other user to be, and callers skip): it
// connects to 127.0.0.1:port again and again, sends a malformed frame on each connection and
// keeps the last `held` of them open, until it is stopped (killed), for at most a minute.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "OtherUserSocket.h"

namespace vantrel_test {

class OtherUserFlood {
 public:
  OtherUserFlood() = default;
  ~OtherUserFlood() { stop(); }
  OtherUserFlood(const OtherUserFlood&) = delete;
  OtherUserFlood& operator=(const OtherUserFlood&) = delete;

  // Starts the flood; false when it cannot (not root).
  bool start(uint16_t port, size_t held, Identity who = otherUserIdentity());
  // Waits until the flood has made `n` connections in all; false after timeoutMs.
  bool waitForConnections(size_t n, int timeoutMs = 30000);
  // Connections made so far.
  size_t connections();
  // Ends the flood and its connections.
  void stop();

 private:
  void collect(int timeoutMs);
  pid_t child_ = -1;
  int reports_ = -1;  // the child's counts
  size_t connections_ = 0;
};

}  // namespace vantrel_test
