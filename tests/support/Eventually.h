#pragma once
// Waits for something a test expects to happen: looks again every few milliseconds until it holds
// or the deadline (generous, so a loaded machine still makes it) has passed.
#include <chrono>
#include <functional>
#include <thread>

namespace vantrel_test {

// `pollMs`: the pause between looks; a look that costs much (reading a file) wants a longer one.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = 30000, int pollMs = 5) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

}  // namespace vantrel_test
