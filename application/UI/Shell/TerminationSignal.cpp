/*
 * Installs a SIGTERM handler that calls _exit, which skips atexit functions, static destructors
 * and stdio flushing.
 */
#include "TerminationSignal.h"

#include <signal.h>
#include <unistd.h>

namespace {
void signalHandler(int) { _exit(0); }
}  // namespace

void installTerminationHandler() {
  struct sigaction action {};
  action.sa_handler = signalHandler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
}
