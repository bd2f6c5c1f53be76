/*
 * Adds up the kernel's per-thread scheduler figures from /proc for a set of processes. Processes
 * or threads that cannot be read are left out of the sum.
 */
#include "ProcessSchedStat.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
// "<run ns> <wait ns> <timeslices>" of one thread; false when it cannot be read (thread gone).
bool readThread(const std::string& path, ProcessSchedStat::Sample& sum) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  long long run = 0, wait = 0;
  bool ok = std::fscanf(file, "%lld %lld", &run, &wait) == 2;
  std::fclose(file);
  // Both numbers must parse before either is added, so a sum never holds half a thread.
  if (!ok) return false;
  sum.runNs += run;
  sum.waitNs += wait;
  return true;
}
}  // namespace

ProcessSchedStat::ProcessSchedStat(std::vector<pid_t> pids) : pids_(std::move(pids)) {}

ProcessSchedStat::Sample ProcessSchedStat::sample() const {
  Sample sum;
  for (pid_t pid : pids_) {
    const std::string tasks = "/proc/" + std::to_string(pid == 0 ? getpid() : pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = readdir(dir)) {
      // Skips "." and ".."; the other entries are thread ids. A thread may end between the listing
      // and the read, which readThread() tolerates.
      if (entry->d_name[0] != '.') readThread(tasks + "/" + entry->d_name + "/schedstat", sum);
    }
    closedir(dir);
  }
  return sum;
}

bool ProcessSchedStat::available() { return access("/proc/self/schedstat", R_OK) == 0; }
