#pragma once
// The programs and files a test runs. A machine set up by test.sh has them all (scripts/packages.sh
// brings them), so a missing one fails the test: a test that skipped itself would let CI pass
// without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>

namespace vantrel_test {

inline ::testing::AssertionResult toolsPresent(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (access(path, R_OK) != 0) {
      return ::testing::AssertionFailure() << "needs " << path << " (scripts/packages.sh brings it; test.sh installs the list)";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vantrel_test
