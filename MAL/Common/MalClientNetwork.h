#pragma once
// The network a MALClient reaches the device server through (MalNetworkClient on Linux). The
// client holds it through this interface and the network calls the client back only through
// MalClientNetworkEvents, so that neither includes the other.
#include <cstddef>

class MalClientNetwork {
 public:
  virtual ~MalClientNetwork() = default;

  // Remembers the port (0: the default) and starts the network thread; 0 when it started.
  virtual int startClientNetwork(int port) = 0;
  // Ends the thread and the connection; no callback of the client runs after it returns.
  virtual void stop() = 0;
  // Sends a whole frame; frames of concurrent callers never interleave. 0 when every byte went
  // out, -1 when there is no connection or the send failed.
  virtual int sendToMalServer(const void* frame, size_t length) = 0;
  // Makes the network thread look again at the nearest answer time-out (a write was sent).
  virtual void wake() = 0;
  virtual void setRetryIntervalMs(unsigned ms) = 0;
};
