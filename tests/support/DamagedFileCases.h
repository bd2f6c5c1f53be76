#pragma once
// The ways a file a program reads turns up damaged, for the table tests of every file reader:
// empty, cut short, random bytes, a few lines of text, a link (to a good copy), a folder, a FIFO,
// and a file the program cannot read. Each case puts its damage where a good file `good` would
// be; after the program read it, keptAside() finds where DamagedFile set it aside.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileBytes.h"

namespace vantrel_test {

struct DamagedFileCase {
  const char* name;
  // Leaves the damage at `path` (its folder exists); false when it cannot here.
  std::function<bool(const std::string& path, const std::string& good)> leave;
  // The kind of entry left: what is set aside must be of it still.
  std::filesystem::file_type kind;
  // Whether a program may still open it as a regular file (only its bytes are damaged).
  bool opens;
  // Whether the program still reads text there (any text is a reader's to judge); what gives no
  // text (random bytes, no regular file, a file it may not read) is damage.
  bool readsAsText;
};

// Bytes that are neither text nor any file of the suite (fixed, so that a failure repeats).
inline std::string randomBytes() {
  std::string bytes;
  unsigned state = 0x2545F491u;
  for (int i = 0; i < 200; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>((state >> 16) & 0xFF);
  }
  bytes[7] = '\xff';  // never valid UTF-8, whatever the generator gives
  return bytes;
}

inline const std::vector<DamagedFileCase>& damagedFileCases() {
  namespace fs = std::filesystem;
  static const std::vector<DamagedFileCase> cases = {
      {"empty", [](const std::string& path, const std::string&) { return writeBytes(path, ""); }, fs::file_type::regular,
       true, true},
      {"cut short",
       [](const std::string& path, const std::string& good) { return writeBytes(path, good.substr(0, good.size() * 25 / 55)); },
       fs::file_type::regular, true, true},
      {"random bytes", [](const std::string& path, const std::string&) { return writeBytes(path, randomBytes()); },
       fs::file_type::regular, true, false},
      {"a few lines of text",
       [](const std::string& path, const std::string&) {
         return writeBytes(path, "Dear diary,\nthe meter was read today.\nNothing else to say.\n");
       },
       fs::file_type::regular, true, true},
      {"a link to a good copy",
       [](const std::string& path, const std::string& good) {
         const std::string target = path + ".good-copy";
         std::error_code error;
         fs::create_symlink(target, path, error);
         return !error && writeBytes(target, good);
       },
       fs::file_type::symlink, false, false},
      {"a folder",
       [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700) == 0; },
       fs::file_type::directory, false, false},
      {"a FIFO", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0; },
       fs::file_type::fifo, false, false},
      // Root reads any file: there the case cannot be left, and the caller skips it.
      {"unreadable",
       [](const std::string& path, const std::string& good) {
         return geteuid() != 0 && writeBytes(path, good) && chmod(path.c_str(), 0) == 0;
       },
       fs::file_type::regular, false, false},
  };
  return cases;
}

// The damaged cases and a file that is missing (no damage left: nothing there to read).
inline std::vector<DamagedFileCase> damagedOrMissingFileCases() {
  std::vector<DamagedFileCase> cases = damagedFileCases();
  cases.push_back({"missing", [](const std::string&, const std::string&) { return true; },
                   std::filesystem::file_type::not_found, false, false});
  return cases;
}

// The entries beside `path` that hold it set aside ("<name>.damaged-YYYYMMDD-HHMMSS...").
inline std::vector<std::filesystem::path> keptAside(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<fs::path> kept;
  std::error_code error;
  const std::string prefix = fs::path(path).filename().string() + ".damaged-";
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path(), error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) kept.push_back(entry.path());
  return kept;
}

// Whether `path` is gone and set aside once beside itself as the same kind of entry; else why not.
inline std::string setAsideOnce(const std::string& path, std::filesystem::file_type kind) {
  namespace fs = std::filesystem;
  if (fs::exists(fs::symlink_status(path))) return path + " is still there";
  const std::vector<fs::path> kept = keptAside(path);
  if (kept.size() != 1) return std::to_string(kept.size()) + " entries set aside beside " + path;
  if (fs::symlink_status(kept[0]).type() != kind) return kept[0].string() + " is not of the kind left";
  return "";
}

}  // namespace vantrel_test
