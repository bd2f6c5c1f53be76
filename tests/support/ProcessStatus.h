#pragma once
// A field of a running process's /proc/<pid>/status in kB ("VmRSS", "VmHWM"...); 0 when it
// cannot be read. The libraries it has loaded.
#include <sys/types.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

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

// Those of `names` ("libcups.so") that name a library the process has mapped (its file name
// begins with it: "libcups.so.2").
inline std::set<std::string> loadedLibraries(pid_t pid, const std::vector<std::string>& names) {
  std::set<std::string> loaded;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::string file = line.substr(line.rfind('/') == std::string::npos ? line.size() : line.rfind('/') + 1);
    for (const std::string& name : names) {
      if (file.rfind(name, 0) == 0) loaded.insert(name);
    }
  }
  return loaded;
}

}  // namespace vantrel_test
