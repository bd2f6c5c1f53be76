/*
 * Appends a checksum to a backup archive and checks it when the file comes back. Both directions
 * use sum(), and their shift loops must keep the same byte order, or files already written stop
 * matching.
 */
#include "BackupChecksum.h"

#include "VantrelPath.h"
#include "fileio.h"

int32_t BackupChecksum::sum(std::string_view archive) {
  // Unsigned arithmetic wraps as the trailer needs; the bytes are sign-extended first.
  uint32_t total = 0;
  for (char c : archive) total += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  return static_cast<int32_t>(total);
}

std::string BackupChecksum::withTrailer(std::string_view archive) {
  const auto total = static_cast<uint32_t>(sum(archive));
  std::string file(archive);
  // Low byte first: the archive bytes 01 FF FE sum to 1 - 1 - 2 = -2 and get the trailer FE FF FF
  // FF.
  for (int i = 0; i < 4; ++i) file += static_cast<char>((total >> (8 * i)) & 0xFF);
  return file;
}

size_t BackupChecksum::verifiedArchiveLength(std::string_view file) {
  if (file.size() <= 4) return 0;
  const size_t length = file.size() - 4;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(static_cast<unsigned char>(file[length + i])) << (8 * i);
  if (static_cast<int32_t>(stored) != sum(file.substr(0, length))) return 0;
  eprintf(0, "Success\n");
  return length;
}

size_t BackupChecksum::readFileBytesForCheckSumVerification(const std::string& path, size_t maxBytes) {
  std::string file;
  if (!vantrel::readSmallFile(path, file, maxBytes)) return 0;
  return verifiedArchiveLength(file);
}
