#pragma once
// One text command of a meter driver's queue, with the reply collected for it so far.
#include <cstdint>
#include <functional>
#include <string>

class MeterDriver;

// Called once per command with the collected reply; `ok` false when it failed or timed out.
using MeterResponseHandler = std::function<void(MeterDriver* driver, char* reply, bool ok, void* context)>;

struct MeterCommand {
  int32_t retryCount = 0;     // re-sends done so far
  int32_t retryLimit = 0;     // re-sends allowed
  int32_t ticks = 0;          // 200 ms ticks since the send or the last received bytes
  uint32_t timeoutMs = 0;
  MeterResponseHandler handler;
  void* context = nullptr;    // handed to the handler and the reply check unchanged
  bool completionOnly = false;  // no text: runs its handler when it reaches the front
  std::string text;
  std::string reply;
  volatile int32_t inFlight = 0;  // not 0 while its text is being written (its lines may take several turns)
  bool sent = false;
  int32_t silentSends = 0;  // sends given up for silence: their answers may still come
};
