#pragma once
// The launch client's small console: prompt "-> ", one command per line ("q" quits, "h" prints
// the help and quits too; anything else is ignored). Input is read straight from a descriptor,
// so that a routed signal (MalSignalPipe) can end the wait for a line.
#include <cstdio>
#include <string>

class MalLaunchConsole {
 public:
  enum class End { kQuit, kHelp, kEndOfInput, kSignal };

  // `input`: the descriptor lines come from; `signalFd`: a descriptor that becomes readable
  // when a signal must end the console (or -1); `out`: where the prompt and help go.
  MalLaunchConsole(int input, int signalFd, FILE* out);

  // Prompts and reads lines until the console ends; says why. At the end of the input the
  // console ends as with "q".
  End run();

 private:
  enum class Read { kLine, kEndOfInput, kSignal };
  // The next whole line; a line longer than the buffer is read to its end, its first 99
  // characters are kept.
  Read readLine();

  int input_;
  int signalFd_;
  FILE* out_;
  char line_[100] = {};
  std::string pending_;
};
