#pragma once
// A field of a running process's /proc/<pid>/status in kB ("VmRSS", "VmHWM"...); 0 when it
// cannot be read. The libraries it has loaded.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// The descriptors a process holds (0 when they cannot be read).
inline size_t openDescriptors(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
  return error ? 0 : static_cast<size_t>(std::distance(entries, std::filesystem::directory_iterator{}));
}

// Whether process `pid` holds a descriptor of the socket with inode `inode`.
inline bool holdsSocket(pid_t pid, unsigned long inode) {
  const std::string target = "socket:[" + std::to_string(inode) + "]";
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && entry != end; entry.increment(error)) {
    if (std::filesystem::read_symlink(entry->path(), error).string() == target) return true;
  }
  return false;
}

// The inode of the IPv4 TCP socket whose own port is `localPort` and whose other end's port is
// `remotePort`, as the kernel's socket table lists it; 0 when there is none.
inline unsigned long tcpSocketInode(uint16_t localPort, uint16_t remotePort) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    unsigned local = 0, remote = 0;
    unsigned long inode = 0;
    if (sscanf(line.c_str(), " %*u: %*8X:%4X %*8X:%4X %*2X %*X:%*X %*X:%*X %*X %*u %*d %lu", &local, &remote, &inode) == 3 &&
        local == localPort && remote == remotePort) {
      return inode;
    }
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
