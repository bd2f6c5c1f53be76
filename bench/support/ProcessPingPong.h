#pragma once
// A second process that answers each byte sent to it at once: timing a number of round trips
// gives what the machine itself costs for the same hand-offs between processes as a piece of
// real work makes (each wake-up of a process that waited), without the work.
#include <sys/types.h>

class ProcessPingPong {
 public:
  ProcessPingPong();  // forks the answering process: make it before any thread starts
  ~ProcessPingPong();
  ProcessPingPong(const ProcessPingPong&) = delete;
  ProcessPingPong& operator=(const ProcessPingPong&) = delete;

  bool running() const { return child_ > 0; }
  // Milliseconds for `count` round trips; negative when the other process stopped answering.
  double roundTripsMs(int count);

 private:
  int socket_ = -1;
  pid_t child_ = -1;
};
