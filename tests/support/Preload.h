#pragma once
// A shim preloaded into a program a test starts, ahead of what the test's own environment
// preloads (a moved clock, say), so that the program keeps the rest.
#include <cstdlib>
#include <string>

namespace vantrel_test {

inline std::string preloadFirst(const std::string& library) {
  const char* others = std::getenv("LD_PRELOAD");
  return others != nullptr && *others != '\0' ? library + ":" + others : library;
}

}  // namespace vantrel_test
