#pragma once
// Waits for something a test expects to happen: looks again every few milliseconds until it holds
// or the deadline (generous, so a loaded machine still makes it) has passed.
#include <chrono>
#include <functional>
#include <thread>

namespace vantrel_test {

inline bool eventually(const std::function<bool()>& done, int timeoutMs = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vantrel_test
