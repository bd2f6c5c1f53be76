#pragma once
// What the scheduler says of a process, summed over its threads: time run on a CPU and time
// spent runnable but waiting for one. The difference of two samples shows whether a slow stretch
// was work, or a process ready to run that the machine did not run (a loaded machine).
#include <sys/types.h>

#include <cstdint>
#include <vector>

class ProcessSchedStat {
 public:
  struct Sample {
    int64_t runNs = 0;   // on a CPU
    int64_t waitNs = 0;  // runnable, waiting for a CPU
  };

  // The processes to sample (a pid of 0 stands for this process).
  explicit ProcessSchedStat(std::vector<pid_t> pids);

  // The sum over every thread of the processes now; threads that ended since the last sample
  // take their time with them, so a difference counts the threads alive at both samples.
  Sample sample() const;

  // False where the system keeps no such figures.
  static bool available();

 private:
  std::vector<pid_t> pids_;
};
