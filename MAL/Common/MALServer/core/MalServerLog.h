#pragma once
// The device server's log levels and the budgets that bound its log. The default level writes
// start and stop, meters attached and detached, clients logged in and out, refusals and faults,
// and never a patient's name, ID, results, notes or settings. The debug level, asked for by the
// administrator (devhubd -v, or "debugLog 1" in the server prefs), adds the detail of every
// frame and reply, the meters' data among it.
#include <cstddef>

// Lines of the default level: at most this many bytes a second after a burst of the second
// figure, each line counted as 64 bytes at least: 256 lines a second, so that 30 seconds bring
// fewer than the 10,000 lines the journal takes from a service in that time by default, and it
// never drops the lines that matter.
constexpr size_t kMalServerLogEventBytesPerSecond = 16 * 1024;
constexpr size_t kMalServerLogEventBurstBytes = 64 * 1024;
// The debug level's detail: room for every line of a few full reads a second.
constexpr size_t kMalServerLogDetailBytesPerSecond = 1024 * 1024;
constexpr size_t kMalServerLogDetailBurstBytes = 1024 * 1024;

// Sets the log's level (the debug level, or the default one) and its budgets.
void malServerSetLogLevel(bool debug);
// The last line of a server that cannot go on (its installation, prefs, keys or port refused):
// "devhubd ends", at the level of the program's own errors, which neither the default level nor
// the budgets leave out.
void malServerLogFatalEnd();
