#pragma once
// Connections closed at accept because their user may not log in, in the log: the first of a
// user's refusals is said at once, the ones that follow within a second are counted and said in
// one line a second while they go on. However fast one user connects, the log gets a line a
// second of him, and the members' logins and refusals are never crowded out. Network thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class MalRefusedUsers {
 public:
  static constexpr int64_t kSummaryMs = 1000;

  // A connection of `user` (empty: the kernel could not tell who) refused at `nowMs`; `why`
  // says so in the first line ("uid 1001 is not a member of the group meters"). It is asked only
  // for that line: the refusals counted cost no text.
  void refuse(std::optional<uint32_t> user, const std::function<std::string()>& why, int64_t nowMs);
  // Writes the counts that are due.
  void tick(int64_t nowMs);
  // When the next count is due (-1: none waits).
  int64_t nextDueMs() const;
  // Writes every count that waits.
  void flush();
  // Refusals since the start.
  uint64_t total() const { return total_; }

 private:
  struct Refused {
    int64_t sinceMs = 0;  // the start of the second being counted
    long held = 0;        // refusals counted in it, not yet said
  };
  void say(int64_t key, Refused& refused);

  std::map<int64_t, Refused> users_;  // by user id; -1: the kernel could not tell
  uint64_t total_ = 0;
};
