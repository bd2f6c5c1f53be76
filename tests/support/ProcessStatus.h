#pragma once
// A field of a running process's /proc/<pid>/status in kB ("VmRSS", "VmHWM"...); 0 when it
// cannot be read.
#include <sys/types.h>

#include <fstream>
#include <string>

namespace vantrel_test {

inline long processStatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

}  // namespace vantrel_test
