#pragma once
// The live processes of a program, read from /proc: a test sees at once whether a program it
// must (not) start is running, without waiting for the program to do anything.
#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel_test {

inline std::string procFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Processes, not ended, that run `program` as their program or as a script among their arguments.
// A script's shell forks before it runs each command, and the fork carries the script's arguments
// until it execs: such a child of a copy is part of that copy, not a second one.
inline std::vector<pid_t> processesRunning(const std::string& program) {
  std::vector<std::pair<pid_t, pid_t>> matches;  // process, parent
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = procFileText(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
    const pid_t parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 3, nullptr, 10));
    const std::string arguments = procFileText(entry.path() / "cmdline");
    for (size_t at = 0; at < arguments.size(); at += strlen(arguments.c_str() + at) + 1) {
      if (arguments.c_str() + at == program) {
        matches.emplace_back(static_cast<pid_t>(std::stol(pid)), parent);
        break;
      }
    }
  }
  std::vector<pid_t> found;
  for (const auto& [process, parent] : matches) {
    bool forkOfACopy = false;
    for (const auto& other : matches) forkOfACopy = forkOfACopy || other.first == parent;
    if (!forkOfACopy) found.push_back(process);
  }
  return found;
}

}  // namespace vantrel_test
