#pragma once
// The network a MALClient reaches the device server through (MalNetworkClient on Linux). The
// client holds it through this interface and the network calls the client back only through
// MalClientNetworkEvents, so that neither includes the other.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "MalRepeatedLog.h"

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
  // A failure of the attempt under way (see MalRepeatedLog::note): said once, then summed while
  // it lasts; its end is said once the server answers. Any thread.
  virtual void attemptFailed(int level, std::string_view name, const std::string& line,
                             std::initializer_list<MalRepeatedLog::Figure> figures = {}) = 0;
};
