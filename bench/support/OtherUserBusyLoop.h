#pragma once
// A process of another local user that keeps one CPU busy and touches nothing else, for at most
// a minute: what any user may do to the machine, without devhubd's part. A flood's bench
// measures beside it to tell the flooder's own CPU from what serving the flood costs. Needs root
// (to be another user): without it, start() is false.
#include <sys/types.h>

class OtherUserBusyLoop {
 public:
  OtherUserBusyLoop() = default;
  ~OtherUserBusyLoop() { stop(); }
  OtherUserBusyLoop(const OtherUserBusyLoop&) = delete;
  OtherUserBusyLoop& operator=(const OtherUserBusyLoop&) = delete;

  bool start();
  void stop();

 private:
  pid_t child_ = -1;
};
