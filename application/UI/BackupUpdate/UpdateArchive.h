#pragma once
// Unpacks an update package (a zip archive) into a folder of the private work folder. Only
// plain files and folders are written, and only inside the target folder: the whole archive is
// refused at the first entry that is a link or a special file, whose name is absolute or holds a
// ".." part, that comes twice, or that breaks a limit (number of entries, size of one file, size
// of all files; sizes are counted on the bytes actually unpacked, not on what the archive
// claims). What a refused archive had written is removed again.
#include <cstdint>
#include <string>
#include <vector>

class UpdateArchive {
 public:
  struct Limits {
    size_t maxEntries;
    uint64_t maxFileBytes;
    uint64_t maxTotalBytes;
  };
  // The downloaded package: two files (and perhaps their folders).
  static constexpr Limits kPackageLimits{16, 512ull << 20, 512ull << 20};
  // The inner archive: installers, the firmware image and their folders.
  static constexpr Limits kInnerLimits{4096, 512ull << 20, 1024ull << 20};

  struct Result {
    bool ok = false;
    std::string error;               // why the archive was refused
    std::vector<std::string> files;  // the plain files written, relative to the folder, in order
  };

  // Unpacks `archive` into `folder` (made, mode 0700, when missing).
  static Result extract(const std::string& archive, const std::string& folder, const Limits& limits);
};
