#pragma once
// What a thread of a process waits in, from /proc/<pid>/task/<tid>/syscall: the system call's
// number and its first arguments, found by the thread's name.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel_test {

struct ThreadWait {
  long number = -1;                  // the system call
  std::vector<unsigned long> args;   // its arguments in order
};

// The system call the thread named `name` of `pid` (0: this process) is blocked in, or nullopt
// when there is no such thread or it is running.
inline std::optional<ThreadWait> threadWait(const std::string& name, pid_t pid = 0) {
  const std::string folder = "/proc/" + std::to_string(pid == 0 ? getpid() : pid) + "/task";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<ThreadWait> found;
  while (struct dirent* entry = readdir(dir)) {
    const std::string task = folder + "/" + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(task + "/comm"), comm);
    if (comm != name) continue;
    std::string line;
    std::getline(std::ifstream(task + "/syscall"), line);
    std::istringstream fields(line);
    ThreadWait wait;
    std::string field;
    if (!(fields >> field) || field == "running") break;
    wait.number = std::strtol(field.c_str(), nullptr, 10);
    while (fields >> field) wait.args.push_back(std::strtoul(field.c_str(), nullptr, 16));
    found = wait;
    break;
  }
  closedir(dir);
  return found;
}

}  // namespace vantrel_test
