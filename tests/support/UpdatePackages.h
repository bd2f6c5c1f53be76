#pragma once
// Update packages for tests: a meter update image of the layout the meter link sends, and the
// package the update service hands out (a zip of the inner archive and its SHA-1 digest file).
#include <cstdint>
#include <string>

#include "SHA1.h"
#include "TestZip.h"

namespace vantrel_test {

// A meter update image: a head of `count` entries of `size` bytes, then the firmware part of
// `firmware` + 140 bytes (beginning with its 32-bit length field) and `user` bytes of user part.
// The meter receives everything after the head (meterPart).
inline std::string meterImage(uint16_t count, uint16_t size, uint32_t firmware, size_t user) {
  size_t head = 24 + static_cast<size_t>(count) * size;
  std::string image(head + firmware + 140 + user, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 11 + i / 253);
  image[4] = static_cast<char>(count), image[5] = static_cast<char>(count >> 8);
  image[6] = static_cast<char>(size), image[7] = static_cast<char>(size >> 8);
  for (int i = 0; i < 4; ++i) image[head + static_cast<size_t>(i)] = static_cast<char>(firmware >> (8 * i));
  return image;
}

// What of `image` reaches the meter: everything after its head.
inline std::string meterPart(const std::string& image, uint16_t count, uint16_t size) {
  return image.substr(24 + static_cast<size_t>(count) * size);
}

// The package of an inner archive: the archive and the text file of its digest (40 upper-case
// hexadecimal digits, no line end); `digest` replaces the right one.
inline std::string updatePackage(const std::string& innerZip, const std::string& digest = "") {
  SHA1 sha;
  sha.addBytes(innerZip);
  return makeZip({{"UpdatePack.zip", innerZip}, {"UpdatePack.txt", digest.empty() ? SHA1::hexDigest(sha.getDigest()) : digest}});
}

}  // namespace vantrel_test
