// A check that fails while the test holds every descriptor it may have still says which check
// failed and with what values (see tests/support/testmain/TestMain.cpp).
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs `check`, a check that fails, with every descriptor this process may open in use, and writes
// what it reported to the standard error; ends the program (a death test's child).
[[noreturn]] void reportWithEveryDescriptorTaken(const std::function<void()>& check) {
  // A login's limit, so that taking every descriptor is quick.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 1024;
  setrlimit(RLIMIT_NOFILE, &limit);
  ::testing::TestPartResultArray reported;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported);
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    const int error = errno;
    check();
    for (int fd : taken) close(fd);
    if (error != EMFILE) {
      std::cerr << "descriptors left over: " << error;
      std::exit(2);
    }
  }
  for (int i = 0; i < reported.size(); ++i) std::cerr << reported.GetTestPartResult(i).message() << "\n";
  std::exit(0);
}

struct Case {
  const char* kind;
  std::function<void()> check;
  const char* said;  // a regular expression
};

TEST(FailedCheckMessage, SaysWhatFailedAndItsValuesWithEveryDescriptorInUse) {
  const int held = 1200;
  const std::string log = "devhubd starts";
  const std::vector<int> ports{5000, 5001};
  const Case cases[] = {
      {"numbers", [&] { EXPECT_EQ(held, 7) << "ports held"; },
       "Expected equality of these values:.*held.*Which is: 1200.*7.*ports held"},
      {"text", [&] { EXPECT_NE(log.find("devhubd ends"), std::string::npos) << log; },
       "Expected: \\(log.find\\(\"devhubd ends\"\\)\\) != \\(std::string::npos\\).*devhubd starts"},
      {"a container", [&] { EXPECT_EQ(ports, std::vector<int>({5000})); }, "ports.*Which is: \\{ 5000, 5001 \\}"},
      {"a matcher", [&] { EXPECT_THAT(log, ::testing::HasSubstr("ends")); },
       "Value of: log.*Expected: has substring \"ends\".*Actual: \"devhubd starts\""},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(reportWithEveryDescriptorTaken(c.check), ::testing::ExitedWithCode(0), c.said) << c.kind;
  }
}

}  // namespace
