/*
 * Writes the first line of each kind at once and counts later ones, which note, tick or flush then
 * report as totals.
 */
#include "MalRepeatedLog.h"

#include "MalClock.h"
#include "fileio.h"

namespace {
int64_t nowMs() { return MalClock::instance()->nowMs(); }
}  // namespace

void MalRepeatedLog::note(int level, const void* kind, const std::string& line) {
  auto [entry, added] = kinds_.try_emplace(kind);
  Kind& k = entry->second;
  if (added) {
    k.level = level;
    // For "refused\n" the last other character is at 6, so 7 are kept.
    k.first = line.substr(0, line.find_last_not_of('\n') + 1);
    eprintf(level, "%s", line.c_str());
    return;
  }
  // The interval starts at the first line held back, not at the last report.
  if (!holding_) reportedMs_ = nowMs();
  ++k.held;
  holding_ = true;
  tick();
}

void MalRepeatedLog::tick() {
  if (holding_ && nowMs() - reportedMs_ >= kReportMs) flush();
}

void MalRepeatedLog::flush() {
  if (!holding_) return;
  for (auto& [kind, k] : kinds_) {
    if (k.held > 0) eprintf(k.level, "%s[%s] came %ld more times\n", prefix_.c_str(), k.first.c_str(), k.held);
    k.held = 0;
  }
  holding_ = false;
  reportedMs_ = nowMs();
}
