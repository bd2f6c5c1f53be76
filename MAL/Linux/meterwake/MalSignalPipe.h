#pragma once
// Turns signals into bytes on a pipe, so that a program can handle them in its own loop (a run
// loop's fd watch, or poll beside its console input) whichever thread the kernel picks.
class MalSignalPipe {
 public:
  // Creates the pipe once; false when it cannot.
  static bool open();
  // From now on `number` is written to the pipe instead of taking its default action.
  static bool route(int number);
  // A handler that does nothing, so that the signal neither ends the program nor is reported.
  static bool ignoreQuietly(int number);
  // The end to watch for reading, or -1 before open().
  static int fd();
  // The next routed signal's number, or 0 when none is waiting.
  static int take();
};
