/*
 * Holds the process-wide settings and picks the server's run loop: the main loop until another is
 * installed.
 */
#include "MalServerSettings.h"

#include "MalRunLoop.h"

namespace {
MalRunLoop* serverLoop = nullptr;
}  // namespace

MalServerSettings& malServerSettings() {
  static MalServerSettings settings;
  return settings;
}

MalRunLoop& malServerLoop() { return serverLoop != nullptr ? *serverLoop : MalRunLoop::main(); }
void malSetServerLoop(MalRunLoop* loop) { serverLoop = loop; }
