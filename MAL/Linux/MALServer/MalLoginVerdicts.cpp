/*
 * Caches login verdicts per user and refreshes them on demand.
 */
#include "MalLoginVerdicts.h"

bool MalLoginVerdicts::mayLogIn(uint32_t user, int64_t nowMs) {
  auto known = verdicts_.find(user);
  if (known == verdicts_.end() || nowMs - known->second.atMs >= kVerdictMs) {
    if (verdicts_.size() >= kMostVerdicts) verdicts_.clear();
    // A stale entry may still be here, and emplace would keep it.
    known = verdicts_.insert_or_assign(user, Verdict{lookUp_(user), nowMs}).first;
  }
  return known->second.mayLogIn;
}
