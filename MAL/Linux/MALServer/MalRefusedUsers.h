#pragma once
// Connections closed at accept because their user may not log in, in the log: the first of a
// user's refusals is said at once, the ones that follow are counted and said in summaries while
// they go on (MalRepeatedLog), and the end of the run once the user has been quiet a while.
// However fast or however long one user connects, the log gets a few lines of him, and the
// members' logins and refusals are never crowded out. Network thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "MalRepeatedLog.h"

class MalRefusedUsers {
 public:
  // A connection of `user` (empty: the kernel could not tell who) refused; `why` says so in the
  // first line ("uid 1001 is not a member of the group meters"). It is asked only for that line:
  // the refusals counted cost no text.
  void refuse(std::optional<uint32_t> user, const std::function<std::string()>& why);
  // Writes the summaries and ends that are due.
  void tick() { log_.tick(); }
  // Milliseconds until a summary or an end is due (-1: none).
  int64_t msUntilDue() const { return log_.msUntilDue(); }
  // Writes every count that waits.
  void flush() { log_.flush(); }
  // Refusals since the start.
  uint64_t total() const { return total_; }

 private:
  MalRepeatedLog log_{MalRepeatedLog::kReportMs};
  uint64_t total_ = 0;
};
