#include "MalRefusedUsers.h"

#include "fileio.h"

namespace {
constexpr int64_t kUnknownUser = -1;

std::string whoIs(int64_t key) {
  return key == kUnknownUser ? std::string("a user the kernel cannot name") : "uid " + std::to_string(key);
}
}  // namespace

void MalRefusedUsers::refuse(std::optional<uint32_t> user, const std::function<std::string()>& why, int64_t nowMs) {
  ++total_;
  const int64_t key = user ? static_cast<int64_t>(*user) : kUnknownUser;
  auto [entry, added] = users_.try_emplace(key);
  if (added) {
    entry->second.sinceMs = nowMs;
    eprintf(1, "Login refused: %s; connection closed at once\n", why().c_str());
    return;
  }
  ++entry->second.held;
  tick(nowMs);
}

void MalRefusedUsers::say(int64_t key, Refused& refused) {
  eprintf(1, "Login refused: %s: %ld more connections closed at once\n", whoIs(key).c_str(), refused.held);
  refused.held = 0;
}

void MalRefusedUsers::tick(int64_t nowMs) {
  for (auto at = users_.begin(); at != users_.end();) {
    Refused& refused = at->second;
    if (nowMs - refused.sinceMs < kSummaryMs) {
      ++at;
      continue;
    }
    // A second is over: its count is said, and a user quiet for that second starts afresh.
    if (refused.held == 0) {
      at = users_.erase(at);
      continue;
    }
    say(at->first, refused);
    refused.sinceMs = nowMs;
    ++at;
  }
}

int64_t MalRefusedUsers::nextDueMs() const {
  int64_t due = -1;
  for (const auto& [key, refused] : users_) {
    const int64_t at = refused.sinceMs + kSummaryMs;
    if (due < 0 || at < due) due = at;
  }
  return due;
}

void MalRefusedUsers::flush() {
  for (auto& [key, refused] : users_) {
    if (refused.held > 0) say(key, refused);
  }
  users_.clear();
}
