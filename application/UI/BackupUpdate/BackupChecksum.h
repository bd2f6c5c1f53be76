#pragma once
// The checksum trailer of a meter backup file: the archive's bytes, each taken as a signed 8-bit
// value, summed into a 32-bit integer that wraps, stored as 4 little-endian bytes behind the
// archive. It tells a damaged file from a whole one; it is no protection against a made one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class BackupChecksum {
 public:
  static int32_t sum(std::string_view archive);
  // The archive followed by its trailer: the bytes of a meter backup file.
  static std::string withTrailer(std::string_view archive);
  // N, the length of the archive part, when the last 4 bytes are the trailer of the first N;
  // 0 for a file of 4 bytes or fewer or a trailer that does not match.
  static size_t verifiedArchiveLength(std::string_view file);
  // The same for the file at `path`, read whole (at most `maxBytes`); 0 when it cannot be read.
  static size_t readFileBytesForCheckSumVerification(const std::string& path, size_t maxBytes);
};
