/*
 * Forks a child that takes on another user's identity and spins until it is killed or its minute
 * is over.
 */
#include "OtherUserBusyLoop.h"

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

#include "OtherUser.h"
#include "OtherUserSocket.h"

bool OtherUserBusyLoop::start() {
  if (!vantrel_test::OtherUser::available() || child_ > 0) return false;
  const vantrel_test::Identity who = vantrel_test::otherUserIdentity();
  child_ = fork();
  if (child_ == 0) {
    // Only system calls after the fork of a process with threads.
    if (!vantrel_test::OtherUser::become(who.uid, who.gid)) _exit(1);
    // The deadline ends the child even if stop() is never called.
    const time_t until = time(nullptr) + 60;
    volatile unsigned long turns = 0;
    while (time(nullptr) < until) turns = turns + 1;
    _exit(0);
  }
  return child_ > 0;
}

void OtherUserBusyLoop::stop() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  // Clearing the pid makes a second stop() harmless and allows another start().
  child_ = -1;
}
