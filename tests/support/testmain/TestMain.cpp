// Every test program's main: GoogleTest's, after one pass through the printing of failed checks.
//
// The undefined-behaviour sanitizer checks each call on an object of a class with virtual
// functions; the first time it meets a pair of a static type and a vtable, it reads the vtable
// through a pipe of its own to see that it can be read. With every descriptor in use that pipe
// cannot be made, and it reports the sound stream a failed check prints its values into as
// "invalid vptr" and ends the program before the failure is reported. Once seen, a pair is held
// for the rest of the program (and its children), so failures printed here, into nothing, let
// every later failure say which check failed and with what values, whatever the test holds open.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void printIntoNothing() {
  ::testing::TestPartResultArray discarded;
  ::testing::ScopedFakeTestPartResultReporter reporter(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &discarded);
  EXPECT_EQ(1, 2) << "numbers " << 3u << ' ' << 4.5 << ' ' << true << std::string(" text");
  EXPECT_EQ(std::string("a"), "b");
  EXPECT_EQ(std::vector<int>{1}, std::vector<int>{2});
  EXPECT_DOUBLE_EQ(1.0, 2.0);
  EXPECT_THAT(std::string("a"), ::testing::HasSubstr("b"));
}

void printFailuresOnce() {
  // Failures that go nowhere: no debugger trap, no exception, whatever the command line asks.
  const bool breakOnFailure = GTEST_FLAG_GET(break_on_failure);
  const bool throwOnFailure = GTEST_FLAG_GET(throw_on_failure);
  GTEST_FLAG_SET(break_on_failure, false);
  GTEST_FLAG_SET(throw_on_failure, false);
  printIntoNothing();
  GTEST_FLAG_SET(break_on_failure, breakOnFailure);
  GTEST_FLAG_SET(throw_on_failure, throwOnFailure);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  printFailuresOnce();
  return RUN_ALL_TESTS();
}
