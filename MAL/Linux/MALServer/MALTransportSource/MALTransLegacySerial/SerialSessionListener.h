#pragma once
// Who hears of the serial sessions' events (the legacy transport): the sessions know it only
// through this, so that they never include the transport that is built on them.
#include <cstdint>

#include "MALTransportManager.h"

class SerialSessionListener {
 public:
  // The event's result; -1 when nobody took it.
  virtual int notify(uint32_t deviceId, eventCode code, uint32_t p1, uint32_t p2) = 0;

 protected:
  ~SerialSessionListener() = default;
};
