#pragma once
// Runs a piece of work on another thread's run loop and waits for its result: the way an object
// that belongs to one loop (a transport's device table) is used from other threads.
#include <functional>

class MalRunLoop;

// Runs `work` on `loop` and returns its result; `fallback` (and a log line naming `who`) when
// the loop did not run it within `waitMs`, or ended without running it.
int MalLoopCall(MalRunLoop& loop, std::function<int()> work, int fallback, const char* who, int waitMs = 10000);
