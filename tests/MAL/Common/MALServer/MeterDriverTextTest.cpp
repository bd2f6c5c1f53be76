// The text side of the driver framework: reply parsers, reply lines, driver prefs files and
// serial-number families.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MALMeterDriver.h"
#include "ResponseLines.h"

namespace {

TEST(MeterDriverParsers, ParseParamsReadsSignedNumbersUpToTheFirstNonNumber) {
  struct Case {
    const char* text;
    int n;
    std::vector<int> values;
    const char* rest;
  };
  // Blanks before a number are skipped, but one after it ends the list: " 12, -4 ,7" gives two
  // values and leaves " ,7". The comma after the last wanted value is consumed, so "5,6,7" with n
  // = 2 leaves "7". A lone minus is no number, and one too large for an int becomes 2147483647.
  for (const Case& c : std::vector<Case>{
           {"1,2,3", 3, {1, 2, 3}, ""},
           {" 12, -4 ,7\r\n", 3, {12, -4}, " ,7\r\n"},
           {"5,6,7", 2, {5, 6}, "7"},
           {"abc", 2, {}, "abc"},
           {"-,3", 2, {}, "-,3"},
           {"99999999999,1", 2, {2147483647, 1}, ""},
       }) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    int values[8] = {};
    // Starting at -1 shows that the count is written even when no number is found.
    int count = -1;
    char* rest = MeterDriver::parseParams(c.n, text.data(), values, &count);
    EXPECT_EQ(static_cast<int>(c.values.size()), count);
    EXPECT_EQ(c.values, std::vector<int>(values, values + count));
    EXPECT_STREQ(c.rest, rest);
  }
}

TEST(MeterDriverParsers, ParseStringParamCopiesOneFieldAndSkipsAnOverLongRest) {
  struct Case {
    const char* text;
    int size;
    const char* field;
    const char* rest;
  };
  // The size includes the terminator: 5 keeps "Joha", and the rest of the field is skipped up to
  // and including its comma. Blanks are dropped only in front of the field. A line end stops the
  // field too but is not consumed, so the caller still finds it.
  for (const Case& c : std::vector<Case>{
           {"  Anna,Bo", 10, "Anna", "Bo"},
           {"Mary Ann,Van der Berg", 16, "Mary Ann", "Van der Berg"},  // blanks inside a text are its own
           {"Mary  Ann ,X", 16, "Mary  Ann ", "X"},
           {"Anna\r\nX", 10, "Anna", "\r\nX"},
           {"Johannesburg,next", 5, "Joha", "next"},
           {"", 4, "", ""},
       }) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    char field[16];
    // Filling with a non-zero byte keeps leftover zeros from standing in for a terminator the
    // parser failed to write.
    memset(field, 'z', sizeof(field));
    char* rest = MeterDriver::parseStringParam(text.data(), field, c.size);
    EXPECT_STREQ(c.field, field);
    EXPECT_STREQ(c.rest, rest);
  }
  std::string text = "keep";
  char field[4] = "abc";
  EXPECT_EQ(text.data(), MeterDriver::parseStringParam(text.data(), field, 0));
  EXPECT_STREQ("abc", field) << "size 0 leaves the field alone";
}

TEST(MeterDriverParsers, ParseZentryParamsSplitsTabSeparatedFields) {
  struct Case {
    std::string text;
    int n;
    std::vector<std::string> fields;
  };
  // A leading \x02 is skipped. Its literal is split because "\x02A" would read the A as a further
  // hex digit. Fields are cut to size - 1, so LONGVALUE becomes "LON" in 4 bytes, and an empty
  // text still counts as one empty field.
  for (const Case& c : std::vector<Case>{
           {"\x02" "A\tBB\tC\r\n", 5, {"A", "BB", "C"}},
           {"A\tB\tC\tD", 2, {"A", "B"}},
           {"LONGVALUE\tX", 2, {"LON", "X"}},
           {"", 3, {""}},
       }) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    char storage[5][4];
    char* fields[5] = {storage[0], storage[1], storage[2], storage[3], storage[4]};
    int filled = MeterDriver::parseZentryParams(c.n, text.data(), fields, 4);
    // Must stop the test on a mismatch, since the loop below uses filled to index c.fields.
    ASSERT_EQ(static_cast<int>(c.fields.size()), filled);
    for (int i = 0; i < filled; ++i) EXPECT_EQ(c.fields[i], fields[i]);
  }
}

TEST(MeterDriverParsers, ResponseLinesSplitsAtLineFeedsAndCutsAtCarriageReturns) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // Only text closed by a line feed is a line, so the "3" at the end of the first case is left
  // out. A carriage return cuts the rest of its line: "a\rb\n" gives "a".
  for (const Case& c : std::vector<Case>{
           {"1\r\n2\r\n3", {"1", "2"}},
           {"no line end", {}},
           {"a\rb\nc\n", {"a", "c"}},
           {"\n\n", {"", ""}},
       }) {
    SCOPED_TRACE(c.text);
    ResponseLines lines(c.text);
    ASSERT_EQ(static_cast<int>(c.lines.size()), lines.lineCount());
    for (int i = 0; i < lines.lineCount(); ++i) EXPECT_EQ(c.lines[i], lines.getLine(i));
    EXPECT_EQ(nullptr, lines.getLine(lines.lineCount()));
    EXPECT_EQ(nullptr, lines.getLine(-1));
  }
}

TEST(MeterDriverPrefs, ParsePrefsFileReadsTheKeys) {
  struct Case {
    const char* text;
    bool readMeter;
    const char* path;
    bool disable;
  };
  // A missing key or a readMeter without a number means true; any number but 0 does too. The path
  // needs its opening quote, while a missing closing one lets it run to the end of the text. The
  // word disable counts anywhere except inside the quoted path.
  for (const Case& c : std::vector<Case>{
           {"readMeter 0\r\n", false, "", false},
           {"readMeter 1\r\nlaunchPathname \"/opt/vantrel/bin/obrixa\"\r\n", true, "/opt/vantrel/bin/obrixa", false},
           {"readMeter  7\r\n", true, "", false},
           {"readMeter\r\n", true, "", false},
           {"launchPathname /no/quotes\r\n", true, "", false},
           {"launchPathname \t \"/a b/c\"", true, "/a b/c", false},
           {"launchPathname \"/unterminated", true, "/unterminated", false},
           {"disable\r\nreadMeter 1\r\n", true, "", true},
           {"readMeter 1 disable", true, "", true},
           {"launchPathname \"/home/x/disabled tools/app\"\r\n", true, "/home/x/disabled tools/app", false},
           {"", true, "", false},
       }) {
    SCOPED_TRACE(c.text);
    char path[kLaunchPathSize] = "";
    // Both start at the opposite of what an empty file gives, so that case passes only if the
    // parser sets them itself.
    bool readMeter = false, disable = true;
    EXPECT_EQ(0, MeterDriver::parsePrefsFile(reinterpret_cast<const uint8_t*>(c.text), static_cast<int>(strlen(c.text)),
                                             path, &readMeter, &disable));
    EXPECT_EQ(c.readMeter, readMeter);
    EXPECT_STREQ(c.path, path);
    EXPECT_EQ(c.disable, disable);
  }
}

TEST(MeterDriverPrefs, OverLongLaunchPathIsCutToTheBuffer) {
  std::string text = "launchPathname \"" + std::string(3000, 'p') + "\"";
  char path[kLaunchPathSize];
  bool readMeter;
  // The null last argument is allowed and means the caller does not want the disable value.
  MeterDriver::parsePrefsFile(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), path,
                              &readMeter, nullptr);
  EXPECT_EQ(static_cast<size_t>(kLaunchPathSize - 1), strlen(path));
}

TEST(MeterDriverPrefs, CreatedFileReadsBackTheSame) {
  for (bool readMeter : {false, true}) {
    int length = 0;
    char* text = MeterDriver::createPrefsFile("/opt/app", readMeter, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::string("readMeter ") + (readMeter ? "1" : "0") + "\r\nlaunchPathname \"/opt/app\"\r\n",
              std::string(text, static_cast<size_t>(length)));
    char path[kLaunchPathSize] = "";
    // Starts as the wrong value, so a match can come only from the parsed text.
    bool back = !readMeter, disable = true;
    MeterDriver::parsePrefsFile(reinterpret_cast<uint8_t*>(text), length, path, &back, &disable);
    EXPECT_EQ(readMeter, back);
    EXPECT_STREQ("/opt/app", path);
    EXPECT_FALSE(disable);
    // The text belongs to the caller, who frees it with MalFree.
    MalFree(text);
  }
}

TEST(MeterDriverPrefs, PathThatWouldBreakTheFileLosesQuotesAndLineEnds) {
  int length = 0;
  // Written unchanged, the quote would close the path and the line end would put disable on a line
  // of its own, switching the driver off. With quotes and line ends removed, it stays part of the
  // path.
  char* text = MeterDriver::createPrefsFile("/a\"\r\ndisable\"b", true, &length);
  ASSERT_NE(nullptr, text);
  char path[kLaunchPathSize] = "";
  bool readMeter = false, disable = true;
  MeterDriver::parsePrefsFile(reinterpret_cast<uint8_t*>(text), length, path, &readMeter, &disable);
  EXPECT_STREQ("/adisableb", path);
  EXPECT_FALSE(disable);
  MalFree(text);
}

TEST(MeterDriverFamilies, FindMeterFamilyComparesTheFirstThreeCharacters) {
  // The empty entry ends the table, so ZZZ behind it is not found. VA1 appears twice and the first
  // entry wins, giving 1 and not 5. Case matters, and a serial shorter than three characters gives
  // 0.
  const meterSerial table[] = {{"VA1", 1}, {"VB2", 2}, {"VA1", 5}, {"", 0}, {"ZZZ", 9}};
  struct Case {
    const char* serial;
    uint16_t family;
  };
  for (Case c : {Case{"VA1234567", 1}, Case{"VB2", 2}, Case{"va1234", 0}, Case{"VA", 0}, Case{"ZZZ123", 0},
                 Case{"", 0}}) {
    EXPECT_EQ(c.family, MeterDriver::findMeterFamily(table, c.serial)) << c.serial;
  }
  EXPECT_EQ(0, MeterDriver::findMeterFamily(table, nullptr));
}

}  // namespace
