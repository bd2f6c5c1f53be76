/*
 * The budget is refilled lazily: take() first credits the time passed since the last call, then
 * charges, so no timer is needed.
 */
#include "LogRate.h"

#include <algorithm>

void LogRate::set(size_t bytesPerSecond, size_t burstBytes, int64_t nowMs) {
  rate_ = bytesPerSecond;
  burst_ = std::max(burstBytes, bytesPerSecond);
  tokens_ = static_cast<double>(burst_);
  lastMs_ = nowMs;
}

bool LogRate::take(size_t bytes, size_t lines, int64_t nowMs) {
  if (rate_ == 0) return true;
  if (nowMs > lastMs_) {
    tokens_ = std::min(static_cast<double>(burst_), tokens_ + static_cast<double>(rate_) * (nowMs - lastMs_) / 1000.0);
    lastMs_ = nowMs;
  }
  // Three lines of 10 bytes each cost 3 * 64 = 192, not 30; one line of 500 bytes costs 500.
  const double cost = static_cast<double>(std::max(bytes, lines * kLeastLineBytes));
  if (cost <= tokens_) {
    tokens_ -= cost;
    return true;
  }
  if (held_.lines == 0) sinceMs_ = nowMs;
  held_.lines += lines;
  held_.bytes += bytes;
  return false;
}

LogRate::Held LogRate::takeHeld() {
  Held held = held_;
  held_ = Held{};
  return held;
}
