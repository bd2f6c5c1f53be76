/*
 * Sets which of the server's lines reach the log and gives events and detail separate rates and
 * bursts.
 */
#include "MalServerLog.h"

#include "fileio.h"

void malServerSetLogLevel(bool debug) {
  eprintfDebugLevel = debug ? 0 : 1;
  eprintfLimitRate(1, kMalServerLogEventBytesPerSecond, kMalServerLogEventBurstBytes);
  eprintfLimitRate(0, kMalServerLogDetailBytesPerSecond, kMalServerLogDetailBurstBytes);
}

void malServerLogFatalEnd() { eprintf(kLogError, "devhubd ends\n"); }
