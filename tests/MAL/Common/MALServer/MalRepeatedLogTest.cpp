// A line a client can make the server repeat is written once; the later ones are counted, and
// the counts are written while they go on (every report interval) and when the log is flushed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CapturedLog.h"
#include "MalClock.h"
#include "MalRepeatedLog.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class MalRepeatedLogTest : public ::testing::Test {
 protected:
  void SetUp() override { MalClock::setInstance(clock_); }
  void TearDown() override { MalClock::setInstance(nullptr); }
  std::shared_ptr<MalVirtualClock> clock_ = std::make_shared<MalVirtualClock>();
};

TEST_F(MalRepeatedLogTest, EachKindIsWrittenOnceThenCountedUntilTheReport) {
  static const char kRefused[] = "%d: refused\n";
  static const char kBadLength[] = "%d: bad length %d\n";
  vantrel_test::captureLog();
  {
    MalRepeatedLog log("3: ");
    for (int i = 0; i < 1000; ++i) log.note(0, kRefused, "3: refused\n");
    for (int i = 0; i < 5; ++i) log.note(0, kBadLength, "3: bad length " + std::to_string(i) + "\n");
    EXPECT_TRUE(log.holding());
    clock_->advance(MalRepeatedLog::kReportMs - 1);
    log.tick();  // not yet
    clock_->advance(1);
    log.tick();
    EXPECT_FALSE(log.holding());
    log.note(0, kRefused, "3: refused\n");
    log.note(0, kRefused, "3: refused\n");
  }  // the log's end writes what it still held
  std::string out = vantrel_test::capturedLog();
  std::string lines = "\n" + out;  // every line starts after a line end
  EXPECT_EQ(occurrences(lines, "\n3: refused\n"), 1u) << out;
  EXPECT_EQ(occurrences(lines, "\n3: bad length 0\n"), 1u) << out;
  EXPECT_EQ(occurrences(lines, "\n3: bad length"), 1u) << "only the first of a kind, whatever its values\n" << out;
  EXPECT_NE(out.find("3: [3: refused] came 999 more times\n"), std::string::npos) << out;
  EXPECT_NE(out.find("3: [3: bad length 0] came 4 more times\n"), std::string::npos) << out;
  EXPECT_NE(out.find("3: [3: refused] came 2 more times\n"), std::string::npos) << "counted again after a report\n" << out;
  EXPECT_LT(out.size(), 300u) << out;
}

}  // namespace
