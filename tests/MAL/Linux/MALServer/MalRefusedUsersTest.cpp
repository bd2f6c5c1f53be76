// Refusals at accept in the log: a user's first refusal is said at once, the ones after it are
// counted and said in summaries while they go on, each user's apart; a user quiet for a while
// has his run said to be over and starts afresh. Time is the virtual clock's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CapturedLog.h"
#include "MalClock.h"
#include "MalRefusedUsers.h"
#include "SummedLines.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string notAMember() { return "uid 1001 is not a member of the group meters"; }
std::string unknown() { return "the kernel cannot tell which user connects"; }

class MalRefusedUsersTest : public ::testing::Test {
 protected:
  void SetUp() override { MalClock::setInstance(clock_); }
  void TearDown() override { MalClock::setInstance(nullptr); }
  std::shared_ptr<MalVirtualClock> clock_ = std::make_shared<MalVirtualClock>();
};

TEST_F(MalRefusedUsersTest, EachUsersRefusalsAreSaidOnceThenCountedUntilHeIsQuiet) {
  constexpr int64_t kReport = MalRepeatedLog::kReportMs;
  const std::optional<uint32_t> user = 1001;
  vantrel_test::captureLog();
  MalRefusedUsers refused;
  for (int i = 0; i < 6; ++i) refused.refuse(user, notAMember);
  refused.refuse(std::nullopt, unknown);
  refused.refuse(std::nullopt, unknown);
  EXPECT_EQ(refused.msUntilDue(), kReport);
  clock_->advance(kReport - 1);
  refused.tick();  // not yet
  refused.refuse(user, notAMember);
  clock_->advance(1);
  refused.tick();
  refused.refuse(user, notAMember);
  refused.flush();
  // Quiet for a while: his run is over, and the next refusal is said in full again.
  clock_->advance(kReport);
  refused.tick();
  refused.refuse(user, notAMember);
  const std::string log = vantrel_test::withoutRunStarts(vantrel_test::capturedLog());
  EXPECT_EQ(occurrences(log, "Login refused: " + notAMember() + "; connection closed at once\n"), 2u) << log;
  EXPECT_EQ(occurrences(log, "Login refused: " + unknown() + "; connection closed at once\n"), 1u) << log;
  EXPECT_NE(log.find("Connections of uid 1001 closed at once: 6 more in 10.0 s, 7 in all since T"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Connections of a user the kernel cannot name closed at once: 1 more in 10.0 s, 2 in all since T"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Connections of uid 1001 closed at once: 1 more in 0.0 s, 8 in all since T"), std::string::npos)
      << "the flush's count\n" << log;
  EXPECT_NE(log.find("Connections of uid 1001 closed at once: 8 in all since T; over: none for 10.0 s"), std::string::npos)
      << log;
  EXPECT_EQ(refused.total(), 11u);
}

}  // namespace
