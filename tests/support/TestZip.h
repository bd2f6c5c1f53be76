#pragma once
// Zip archives made by a test: update packages good and hostile (names climbing out with "..",
// absolute names, links, many or large entries).
#include <string>
#include <vector>

namespace vantrel_test {

struct TestZipEntry {
  enum Kind { File, Folder, Symlink, Hardlink };
  std::string name;
  std::string data;    // a file's bytes
  Kind kind = File;
  std::string target{};  // a link's target
};

// The bytes of a zip archive holding the entries in order.
std::string makeZip(const std::vector<TestZipEntry>& entries);

}  // namespace vantrel_test
