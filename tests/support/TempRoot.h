#pragma once
// A temporary root for one test: VANTREL_ROOT points at a fresh folder that is removed (with
// everything below it) when the object goes away.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::testing {

class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-root-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    setenv("VANTREL_ROOT", path_.c_str(), 1);
  }
  ~TempRoot() {
    unsetenv("VANTREL_ROOT");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // `absolute` ("/Library/...") under this root.
  std::string operator/(std::string_view absolute) const { return path_ + std::string(absolute); }

 private:
  std::string path_;
};

}  // namespace vantrel::testing
