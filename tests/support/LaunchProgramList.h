#pragma once
// The list of programs meterwake may start, as the package installs it, in a test's root
// ($VANTREL_ROOT/etc/vantrel-obrixa/launch-programs): one full path a line, the file and its
// folder the test user's and writable by nobody else.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantrel_test {

inline std::filesystem::path launchProgramListPath(const std::filesystem::path& root) {
  return root / "etc/vantrel-obrixa/launch-programs";
}

inline void writeLaunchProgramList(const std::filesystem::path& root, const std::vector<std::string>& programs) {
  namespace fs = std::filesystem;
  const fs::path list = launchProgramListPath(root);
  fs::create_directories(list.parent_path());
  fs::permissions(list.parent_path(), fs::perms(0755));
  std::ofstream out(list, std::ios::trunc);
  out << "# programs meterwake may start\n";
  for (const std::string& program : programs) out << program << "\n";
  out.close();
  fs::permissions(list, fs::perms(0644));
}

}  // namespace vantrel_test
