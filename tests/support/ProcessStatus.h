#pragma once
// A field of a running process's /proc/<pid>/status in kB ("VmRSS", "VmHWM"...); 0 when it
// cannot be read.
#include <sys/types.h>

#include <fstream>
#include <string>

namespace vantrel_test {

// A sanitized build keeps shadow memory and a quarantine of freed blocks: there a process's
// resident size says little about what the program holds, and tests do not check it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

inline long processStatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

}  // namespace vantrel_test
