#pragma once
// The SHA-1 message digest of FIPS 180-1 over a stream of bytes. The update window digests a
// downloaded package's inner archive with it and compares the 40 upper-case hexadecimal digits
// with the digest the package carries.
//
// The message length is kept as a 64-bit byte count, so messages of 4 GiB and more digest right.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SHA1 {
 public:
  using Digest = std::array<uint8_t, 20>;

  SHA1();

  // Appends `num` bytes (none when num is 0 or negative).
  void addBytes(const char* data, int num);
  void addBytes(std::string_view data);
  // Finishes the message and returns the digest: the five chaining values, each big-endian.
  // The object holds a finished message afterwards and is not used again.
  Digest getDigest();

  // The digest as 40 upper-case hexadecimal digits.
  static std::string hexDigest(const Digest& digest);
  // The hexadecimal digest of a whole file, read in blocks; nothing when the file cannot be
  // opened or read (a missing file has no digest, it is not the empty message).
  static std::optional<std::string> shaValue(const std::string& path);

  // The closing 8 bytes of a message of `byteCount` bytes: its length in bits, big-endian.
  static std::array<uint8_t, 8> lengthBlock(uint64_t byteCount);

 private:
  void process();
  static void storeBigEndianUint32(unsigned char* byte, uint32_t num);

  uint32_t H[5];
  unsigned char bytes[64];
  int unprocessedBytes = 0;
  uint64_t size = 0;
};
