#pragma once
// How often the threads of a process woke up over a window of time, from the kernel's per-thread
// context-switch counts: a thread that sleeps again after waking counts one voluntary switch.
// Involuntary switches (a running thread preempted, frequent on a loaded machine) are shown apart.
#include <sys/types.h>

#include <map>
#include <string>

class ThreadWakeups {
 public:
  ThreadWakeups(pid_t pid, std::string label);

  // The counts at the start and at the end of the window.
  void start();
  void stop();

  // Wakeups per second over the window, summed over the threads alive at its end (a thread
  // made meanwhile counts all of its switches).
  double perSecond() const;
  // "<label>: <n> wakeups/s" and a line per thread that was switched, busiest first.
  std::string report() const;

 private:
  struct Thread {
    std::string name;
    long long wakeups = 0;      // voluntary switches
    long long preemptions = 0;  // involuntary switches
  };
  // Thread by thread over the window (name, wakeups, preemptions).
  struct Counted {
    std::string name;
    long long wakeups, preemptions;
  };
  std::map<pid_t, Counted> counted() const;
  std::map<pid_t, Thread> sample() const;
  double seconds() const;

  pid_t pid_;
  std::string label_;
  std::map<pid_t, Thread> before_, after_;
  long long startNs_ = 0, stopNs_ = 0;
};
