// Room for a test's descriptors: the soft limit is raised as far as wanted, up to the hard one;
// beyond the hard one the shortage names both limits.
#include "DescriptorRoom.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

#include "ProcessStatus.h"

namespace vantrel_test {
namespace {

constexpr size_t kCount = 1000;

TEST(DescriptorRoom, RaisesTheSoftLimitAsFarAsWanted) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 2 * kCount) {
    GTEST_SKIP() << "the hard open-file limit is " << before.rlim_max;
  }
  rlimit login = before;
  login.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &login), 0);
  const size_t open = openDescriptors(getpid());
  const DescriptorRoom room(kCount);
  rlimit after{};
  getrlimit(RLIMIT_NOFILE, &after);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_TRUE(room.enough()) << room.shortage();
  EXPECT_EQ(after.rlim_cur, kCount + open + DescriptorRoom::kReserve);
  EXPECT_EQ(after.rlim_max, before.rlim_max) << "the hard limit stays";
}

// The hard limit is lowered in a child: a process other than root cannot raise it again.
[[noreturn]] void roomUnderAHardLimitOf300() {
  rlimit limit{300, 300};
  setrlimit(RLIMIT_NOFILE, &limit);
  const DescriptorRoom room(kCount);
  std::cerr << (room.enough() ? "enough: " : "short: ") << room.shortage();
  std::exit(0);
}

TEST(DescriptorRoom, BeyondTheHardLimitTheShortageNamesBothLimits) {
  EXPECT_EXIT(roomUnderAHardLimitOf300(), ::testing::ExitedWithCode(0),
              "^short: needs [0-9]+ open files \\(1000 for the test, [0-9]+ open already, 64 kept free\\); "
              "the soft limit is 300, the hard limit 300$");
}

}  // namespace
}  // namespace vantrel_test
