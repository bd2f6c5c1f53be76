// The SHA-1 digest: the standard's test messages, block boundaries, streaming in pieces, and
// message lengths whose bit count no longer fits in 32 bits.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "SHA1.h"
#include "TempRoot.h"

namespace {

std::string digestOf(const std::string& message) {
  SHA1 sha;
  sha.addBytes(message.data(), static_cast<int>(message.size()));
  return SHA1::hexDigest(sha.getDigest());
}

TEST(SHA1Test, StandardMessagesAndBlockBoundaries) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      // 55 bytes close in one block; 56 to 63 need a second; 64 fill one exactly.
      {std::string(55, 'a'), "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
      {std::string(56, 'a'), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
      {std::string(63, 'a'), "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5"},
      {std::string(64, 'a'), "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
      {std::string(65, 'a'), "11655326C708D70319BE2610E8A57D9A5B959D3B"},
      {std::string(119, 'a'), "EE971065AAA017E0632A8CA6C77BB3BF8B1DFC56"},
      {std::string(120, 'a'), "F34C1488385346A55709BA056DDD08280DD4C6D6"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  for (const Case& c : cases) EXPECT_EQ(digestOf(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(SHA1Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 31 + 7);
  std::string whole = digestOf(message);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 999u}) {
    SHA1 sha;
    for (size_t at = 0; at < message.size(); at += piece) {
      sha.addBytes(message.data() + at, static_cast<int>(std::min(piece, message.size() - at)));
      sha.addBytes(message.data(), 0);   // adds nothing
      sha.addBytes(message.data(), -5);  // refused
    }
    EXPECT_EQ(SHA1::hexDigest(sha.getDigest()), whole) << piece;
  }
  SHA1 byBytes;
  for (char c : std::string("abc")) byBytes.addBytes(&c, 1);
  EXPECT_EQ(SHA1::hexDigest(byBytes.getDigest()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

// 512 MiB is 2^32 bits: a length kept in 32 bits of bits would close the message with 0.
TEST(SHA1Test, HalfAGibibyteDigestsRight) {
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  SHA1 sha;
  for (int i = 0; i < 512; ++i) sha.addBytes(block);
  EXPECT_EQ(SHA1::hexDigest(sha.getDigest()), "37D8A282E7AE517837B61E5AE22E9129C1F12F06");
}

TEST(SHA1Test, LengthBlockHoldsTheBitCountBeyondFourGibibytes) {
  using Block = std::array<uint8_t, 8>;
  EXPECT_EQ(SHA1::lengthBlock(3), (Block{0, 0, 0, 0, 0, 0, 0, 24}));
  EXPECT_EQ(SHA1::lengthBlock(512ull << 20), (Block{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(SHA1::lengthBlock(5ull << 30), (Block{0, 0, 0, 0x0A, 0, 0, 0, 0}));
  EXPECT_EQ(SHA1::lengthBlock((4ull << 30) + 1), (Block{0, 0, 0, 0x08, 0, 0, 0, 0x08}));
}

TEST(SHA1Test, FileDigestAndAMissingFileHasNone) {
  vantrel::testing::TempRoot root;
  std::string file = root.path() + "/inner.zip";
  std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
  EXPECT_EQ(SHA1::shaValue(file), digestOf(std::string(100000, 'x')));
  std::string empty = root.path() + "/empty";
  std::ofstream(empty).close();
  EXPECT_EQ(SHA1::shaValue(empty), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(SHA1::shaValue(root.path() + "/missing"), std::nullopt)
      << "a missing file must not pass as the empty message";
  EXPECT_EQ(SHA1::shaValue(root.path()), std::nullopt) << "a folder has no digest";
}

}  // namespace
