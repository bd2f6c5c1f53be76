/*
 * Computes a SHA-1 digest piece by piece. addBytes() collects input in a 64-byte block and calls
 * process() whenever it is full, which folds the block into the five chaining values. getDigest()
 * adds the padding and the length through the same block, so an object serves one message.
 * shaValue() runs this sequence over a file.
 */
#include "SHA1.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// `bits` must be 1 to 31, as a shift by 32 would be undefined; the callers use 1, 5 and 30.
uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

SHA1::SHA1() : H{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}, bytes{} {}

void SHA1::addBytes(const char* data, int num) {
  if (data == nullptr || num <= 0) return;
  addBytes(std::string_view(data, static_cast<size_t>(num)));
}

void SHA1::addBytes(std::string_view data) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  size_t length = data.size();
  // Counts message bytes alone; the padding in getDigest() is written past this method and doesn't
  // change it.
  size += length;
  while (length > 0) {
    // There is room on every pass, because a full block is processed at once and the count returns
    // to 0. 100 bytes into an empty block process 64 and leave 36.
    size_t room = 64 - static_cast<size_t>(unprocessedBytes);
    size_t take = length < room ? length : room;
    memcpy(bytes + unprocessedBytes, in, take);
    unprocessedBytes += static_cast<int>(take);
    in += take;
    length -= take;
    if (unprocessedBytes == 64) process();
  }
}

void SHA1::process() {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    // Assembled byte by byte, so the result doesn't depend on the host's byte order.
    w[t] = (uint32_t{bytes[4 * t]} << 24) | (uint32_t{bytes[4 * t + 1]} << 16) | (uint32_t{bytes[4 * t + 2]} << 8) |
           uint32_t{bytes[4 * t + 3]};
  }
  for (int t = 16; t < 80; ++t) w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d), k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6u;
    }
    uint32_t temp = rotateLeft(a, 5) + f + e + k + w[t];
    e = d, d = c, c = rotateLeft(b, 30), b = a, a = temp;
  }
  H[0] += a, H[1] += b, H[2] += c, H[3] += d, H[4] += e;
  unprocessedBytes = 0;
}

std::array<uint8_t, 8> SHA1::lengthBlock(uint64_t byteCount) {
  uint64_t bits = byteCount << 3;  // a message length is taken modulo 2^64 bits
  std::array<uint8_t, 8> block{};
  storeBigEndianUint32(block.data(), static_cast<uint32_t>(bits >> 32));
  storeBigEndianUint32(block.data() + 4, static_cast<uint32_t>(bits));
  return block;
}

SHA1::Digest SHA1::getDigest() {
  std::array<uint8_t, 8> length = lengthBlock(size);
  // At most 63 bytes are pending here, so the marker byte fits.
  bytes[unprocessedBytes++] = 0x80;
  // The length needs the last 8 bytes of a block. With 55 bytes pending the marker makes 56 and
  // one block is enough; with 56 it makes 57, so this block is closed and the length goes into
  // another.
  if (unprocessedBytes > 56) {
    memset(bytes + unprocessedBytes, 0, static_cast<size_t>(64 - unprocessedBytes));
    process();
  }
  memset(bytes + unprocessedBytes, 0, static_cast<size_t>(56 - unprocessedBytes));
  memcpy(bytes + 56, length.data(), length.size());
  process();
  Digest digest{};
  for (int i = 0; i < 5; ++i) storeBigEndianUint32(digest.data() + 4 * i, H[i]);
  return digest;
}

void SHA1::storeBigEndianUint32(unsigned char* byte, uint32_t num) {
  byte[0] = static_cast<unsigned char>(num >> 24);
  byte[1] = static_cast<unsigned char>(num >> 16);
  byte[2] = static_cast<unsigned char>(num >> 8);
  byte[3] = static_cast<unsigned char>(num);
}

std::string SHA1::hexDigest(const Digest& digest) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(40);
  for (uint8_t value : digest) {
    text += kDigits[value >> 4];
    text += kDigits[value & 0x0F];
  }
  return text;
}

std::optional<std::string> SHA1::shaValue(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  SHA1 sha;
  char block[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    // An interrupted read is repeated. Other errors are told apart from the end of the file, so a
    // partly read file gives no digest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    sha.addBytes(std::string_view(block, static_cast<size_t>(n)));
  }
  close(fd);
  if (!ok) return std::nullopt;
  return hexDigest(sha.getDigest());
}
