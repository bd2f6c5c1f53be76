// Refusals at accept in the log: a user's first refusal is said at once, the ones after it are
// counted and said in a line a second; each second's count starts from zero, and a user quiet
// for a second starts afresh.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CapturedLog.h"
#include "MalRefusedUsers.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string notAMember() { return "uid 1001 is not a member of the group meters"; }

TEST(MalRefusedUsers, EachSecondsRefusalsAreCountedFromZero) {
  constexpr int64_t kSecond = MalRefusedUsers::kSummaryMs;
  const std::optional<uint32_t> user = 1001;
  vantrel_test::captureLog();
  MalRefusedUsers refused;
  refused.refuse(user, notAMember, 0);
  for (int i = 1; i <= 5; ++i) refused.refuse(user, notAMember, i);
  refused.tick(kSecond - 1);  // not yet
  refused.tick(kSecond);
  for (int i = 1; i <= 3; ++i) refused.refuse(user, notAMember, kSecond + i);
  refused.tick(2 * kSecond);
  refused.refuse(user, notAMember, 2 * kSecond + 1);
  refused.flush();
  // Quiet for a second: the next refusal is said in full again.
  refused.refuse(user, notAMember, 10 * kSecond);
  refused.flush();
  const std::string log = vantrel_test::capturedLog();
  EXPECT_EQ(occurrences(log, "Login refused: " + notAMember() + "; connection closed at once\n"), 2u) << log;
  EXPECT_NE(log.find("Login refused: uid 1001: 5 more connections closed at once\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Login refused: uid 1001: 3 more connections closed at once\n"), std::string::npos)
      << "the second burst counted from zero\n" << log;
  EXPECT_NE(log.find("Login refused: uid 1001: 1 more connections closed at once\n"), std::string::npos)
      << "the flush's count\n" << log;
  EXPECT_EQ(occurrences(log, "more connections closed at once"), 3u) << log;
  EXPECT_EQ(refused.total(), 11u);
}

}  // namespace
