// Texts of simulated meters: UTF-8 in scenarios, Windows-1252 bytes on the meter's link, and
// characters a meter cannot hold refused with the field and the character named.
#include <gtest/gtest.h>

#include <string>

#include "MeterText.h"

namespace {

TEST(MeterText, TextsTravelAsOneWindows1252ByteACharacter) {
  struct Case {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"Aino M\xC3\xA4kinen", "Aino M\xE4kinen"},
      {"Caf\xC3\xA9", "Caf\xE9"},
      {"\xC3\x9C" "bung", "\xDC" "bung"},
      {"\xE2\x82\xAC 5", "\x80 5"},             // the euro sign sits among the bytes 0x80-0x9F
      {"\xC5\x92uvre \xE2\x80\x93 \xC5\xBE", "\x8Cuvre \x96 \x9E"},
      {"plain, ASCII", "plain, ASCII"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meterBytes(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(meterTextFromBytes(c.bytes), std::optional<std::string>(c.utf8)) << c.utf8;
  }
  // Lengths are the meter's: characters, whatever their UTF-8 size.
  const std::string name = "J\xC3\xA4\xC3\xA4skel\xC3\xA4inen";  // Jääskeläinen
  EXPECT_EQ(meterBytes(name, 4), "J\xE4\xE4s");
  EXPECT_EQ(meterTextFromBytes("J\xE4\xE4skel\xE4inen", 4), std::optional<std::string>("J\xC3\xA4\xC3\xA4s"));
}

TEST(MeterText, BytesTheMeterCannotKeepAreNotTaken) {
  // The UTF-8 bytes of "Łukasz" are no Windows-1252 text: 0x81 is undefined there.
  for (const char* bytes : {"\xC5\x81ukasz", "line\r\nend", "tab\there", "del\x7F", "\x9D", "\x8D", "\x8F", "\x90"}) {
    EXPECT_FALSE(meterTextFromBytes(bytes).has_value()) << bytes;
  }
  // A model made in code may hold what no scenario could: it goes out visibly replaced.
  EXPECT_EQ(meterBytes("\xC5\x81ukasz"), "?ukasz");
  EXPECT_EQ(meterBytes("a\nb"), "a?b");
}

TEST(MeterText, TheCheckNamesTheFieldAndTheFirstCharacterTheMeterCannotHold) {
  struct Case {
    const char* text;
    const char* refused;
    std::vector<std::string> inError;  // empty: the text is accepted
  } cases[] = {
      {"Aino M\xC3\xA4kinen", ",", {}},
      {"\xE2\x82\xAC and \xC3\xBF", "", {}},
      {"\xC5\x81ukasz", "", {"lastName", "\"\xC5\x81\" (U+0141)", "Windows-1252"}},
      {"J\xC3\xA4\xC3\xA4 \xCE\xB1\xCE\xB2", "", {"\"\xCE\xB1\" (U+03B1)"}},
      {"Smile \xF0\x9F\x98\x80", "", {"U+1F600"}},
      {"two\nlines", "", {"U+000A (a control character)"}},
      {"c1 \xC2\x81", "", {"U+0081 (a control character)"}},
      {"Berg, Jr", ",", {"lastName", "\",\"", "in this text"}},
      {"bad \xE4 byte", "", {"byte 0xE4 (not UTF-8)"}},
  };
  for (const Case& c : cases) {
    std::string error;
    bool held = checkMeterText("lastName", c.text, error, c.refused);
    EXPECT_EQ(held, c.inError.empty()) << c.text << ": " << error;
    for (const std::string& part : c.inError) EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}

}  // namespace
