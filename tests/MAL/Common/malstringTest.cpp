/*
 * Checks the conversion between UTF-8 text and fixed-width, NUL-padded Windows-1252 fields in both
 * directions. Encoding runs over a table that gives the stored bytes and the number of replaced
 * characters for each input, while decoding is held to a round trip over the nonzero bytes and to
 * known characters. The last test reads a field that has no NUL, where the width alone ends the
 * text.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "malstring.h"

namespace {

struct EncodeCase {
  const char* name;
  std::string utf8;
  size_t width;
  std::string stored;  // the field's bytes up to the NUL
  int replaced;
};

TEST(malstringTest, EncodesUTF8IntoWindows1252Fields) {
  const EncodeCase cases[] = {
      {"ascii", "Lunch", 21, "Lunch", 0},
      {"latin1", "Zo\u00eb M\u00fcller", 21, "Zo\xEB M\xFCller", 0},
      {"highControls", "\u20ac \u2018x\u2019 \u0160", 21, "\x80 \x91x\x92 \x8A", 0},
      // A character the code page lacks is replaced, the rest of the text stays.
      {"oneOutside", "Ren\u00e9 \u65e5", 21, "Ren\xE9 ?", 1},
      {"onlyOutside", "\u65e5", 21, "?", 1},
      {"emoji", "a\U0001F600b", 21, "a?b", 1},
      {"cutToWidthMinusOne", "abcdefghij", 5, "abcd", 0},
      // Cutting happens on characters: a two-byte UTF-8 character is one stored byte.
      {"cutCountsStoredBytes", "\u00e9\u00e9\u00e9\u00e9\u00e9", 4, "\xE9\xE9\xE9", 0},
      {"invalidLead", std::string("a\xFFz"), 21, "a?z", 1},
      {"truncatedSequence", std::string("ab\xC3"), 21, "ab?", 1},
      {"overlongSlash", std::string("\xC0\xAF"), 21, "??", 2},
      {"surrogate", std::string("\xED\xA0\x80"), 21, "???", 3},
      {"embeddedNulEnds", std::string("ab\0cd", 5), 21, "ab", 0},
      {"empty", "", 21, "", 0},
  };
  for (const EncodeCase& c : cases) {
    // The field starts full of 'x', so missing padding and a write past the width both show up.
    // Width 5 stores four characters and a NUL, and field[5] must still be 'x'.
    char field[32];
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(malStringFromUTF8(c.utf8, field, c.width), c.replaced) << c.name;
    EXPECT_EQ(std::string(field, strnlen(field, c.width)), c.stored) << c.name;
    for (size_t i = c.stored.size(); i < c.width; ++i)
      EXPECT_EQ(field[i], '\0') << c.name << " padding at " << i;
    EXPECT_EQ(field[c.width], 'x') << c.name << ": wrote past the field";
  }
}

TEST(malstringTest, DecodesEveryByteAndBackAgain) {
  char field[256];
  // Bytes 1 to 255 land at indexes 0 to 254 and the NUL at 255, so the text fills the width
  // exactly.
  for (int i = 1; i < 256; ++i) field[i - 1] = static_cast<char>(i);
  field[255] = '\0';
  std::string utf8 = malStringToUTF8(field, sizeof field);
  char back[256];
  EXPECT_EQ(malStringFromUTF8(utf8, back, sizeof back), 0);
  EXPECT_EQ(std::memcmp(field, back, sizeof field), 0);
}

TEST(malstringTest, DecodesKnownCharacters) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {{"\x80", "\u20ac"}, {"\x9F", "\u0178"}, {"\xE9t\xE9", "\u00e9t\u00e9"},
               {"\x81", "\u0081"}, {"A\x99", "A\u2122"}};
  for (const auto& c : cases) EXPECT_EQ(malStringToUTF8(c.bytes.c_str(), 8), c.utf8) << c.utf8;
}

TEST(malstringTest, FieldWithoutNulIsReadOnlyToItsWidth) {
  // The two char arrays are adjacent, so reading past text would pick up "EFG".
  struct {
    char text[4];
    char after[4];
  } record;
  std::memcpy(record.text, "ABCD", 4);
  std::memcpy(record.after, "EFG", 4);
  EXPECT_EQ(malStringLength(record.text, sizeof record.text), 4u);
  EXPECT_EQ(malStringBytes(record.text), "ABCD");
  EXPECT_EQ(malStringToUTF8(record.text), "ABCD");
  EXPECT_EQ(malStringToUTF8(nullptr, 4), "");
}

}  // namespace
