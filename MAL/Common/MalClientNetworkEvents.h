#pragma once
// What the client's network thread tells its client (MALClient), and asks of it: the network
// knows its client only through this interface.
#include <cstdint>
#include <optional>

#include "malProtocol.h"

class MalClientNetworkEvents {
 public:
  // The port the server prefs name before each attempt to connect (0: none).
  virtual uint16_t serverTcpPort() = 0;
  // The listener reached on `port` belongs to `owner` (empty: the kernel could not tell). True
  // when it is the device server's, so that the login and its key may go to it; else nothing
  // is sent and the network tries again later.
  virtual bool trustListener(uint16_t port, std::optional<uint32_t> owner) = 0;
  // A new connection: slots freed, login sent.
  virtual void startSessionFromServer() = 0;
  // One whole server frame.
  virtual void processMalMsgFromServer(const MalFrame& frame) = 0;
  // The connection ended (see MALClient::endSessionFromServer).
  virtual void endSessionFromServer(bool report = true) = 0;
  // Completes writes whose answers are overdue.
  virtual void checkAnswerTimeouts() = 0;
  // The nearest answer time-out of a write in flight (MalClock milliseconds), or -1 for none.
  virtual int64_t nextAnswerDeadlineMs() const = 0;

 protected:
  ~MalClientNetworkEvents() = default;
};
