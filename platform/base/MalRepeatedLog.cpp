/*
 * Writes the first line of a kind, then counts those that follow and sums them up at growing
 * intervals. note() opens or extends an entry of kinds_; tick() writes the summaries that are due,
 * drops runs gone quiet and ends in schedule(), which keeps track of one timer on the owner's
 * loop. Each public call reads the clock once and passes that time down, so all it does is judged
 * at the same instant. Summaries go through say(), which also begins the next counting period.
 */
#include "MalRepeatedLog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "MalClock.h"
#include "MalRunLoop.h"
#include "fileio.h"

namespace {
int64_t nowMs() { return MalClock::instance()->nowMs(); }

// The local date and time, for the start of a run that may last for days.
std::string localTime() {
  const time_t now = time(nullptr);
  struct tm local {};
  char text[32] = "?";
  if (localtime_r(&now, &local) != nullptr) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string seconds(int64_t ms) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", static_cast<double>(ms) / 1000.0);
  return text;
}
}  // namespace

MalRepeatedLog::~MalRepeatedLog() {
  flush();
  // The loop is asked for again and compared by address only: a loop that is no longer named may
  // be gone, so its pointer must not be followed.
  if (timerLoop_ != nullptr && &loop_() == timerLoop_) timerLoop_->cancelTimer(timerId_);
}

void MalRepeatedLog::note(int level, std::string_view name, std::string_view line,
                          std::initializer_list<Figure> figures) {
  note(level, name, [line] { return std::string(line); }, figures);
}

void MalRepeatedLog::note(int level, std::string_view name, const std::function<std::string()>& makeLine,
                          std::initializer_list<Figure> figures) {
  if (!eprintfWrites(level)) return;
  const int64_t now = nowMs();
  auto found = kinds_.find(name);
  // When quiet() returns true it has erased the entry, so the iterator is dead and must be
  // replaced before the test below.
  if (found != kinds_.end() && quiet(found, now)) found = kinds_.end();  // this line starts a new run
  if (found != kinds_.end()) {
    count(found->second, figures, now);
  } else {
    // A new Kind starts with total 1 and held 0, which already counts this line; its figures stay
    // out of the ranges.
    Kind& kind = kinds_[std::string(name)];
    kind.level = level;
    kind.since = localTime();
    kind.lastMs = kind.reportedMs = now;
    const std::string line = makeLine();
    eprintf(level, "%s", line.c_str());
  }
  tick(now);
}

void MalRepeatedLog::count(Kind& kind, std::initializer_list<Figure> figures, int64_t now) {
  kind.lastMs = now;
  ++kind.total;
  // The first line held since the last summary starts the ranges, later ones widen them: 70000,
  // 99999 and 80000 give low 70000 and high 99999.
  const bool first = kind.held++ == 0;
  size_t at = 0;
  for (const Figure& figure : figures) {
    if (at == kMostFigures) break;
    Range& range = kind.figures[at++];
    if (first || range.label == nullptr) {
      range = Range{figure.label, figure.value, figure.value};
    } else {
      range.low = std::min(range.low, figure.value);
      range.high = std::max(range.high, figure.value);
    }
  }
}

void MalRepeatedLog::say(const std::string& name, Kind& kind, std::string_view why, int64_t now) {
  std::string text = name;
  text.append(": ");
  // With 12 of 13 lines held and 10000 ms since the last report, the text reads "12 more in 10.0
  // s, 13 in all since" and the start time.
  if (kind.held > 0) {
    text.append(std::to_string(kind.held)).append(" more in ").append(seconds(now - kind.reportedMs)).append(" s, ");
  }
  text.append(std::to_string(kind.total)).append(" in all since ").append(kind.since);
  if (kind.held > 0) {
    const char* separator = "; ";
    for (const Range& range : kind.figures) {
      if (range.label == nullptr) break;
      text.append(separator).append(range.label).append(" ").append(std::to_string(range.low));
      if (range.high != range.low) text.append("-").append(std::to_string(range.high));
      separator = ", ";
    }
  }
  if (!why.empty()) text.append("; ").append(why);
  eprintf(kind.level, "%s\n", text.c_str());
  kind.held = 0;
  kind.figures = {};
  kind.reportedMs = now;
}

bool MalRepeatedLog::quiet(Kinds::iterator at, int64_t now) {
  Kind& kind = at->second;
  if (quietMs_ <= 0 || now - kind.lastMs < quietMs_) return false;
  // A line on its own needs no end; a run that was counted is said to be over.
  if (kind.total > 1) say(at->first, kind, std::string("over: none for ").append(seconds(quietMs_)).append(" s"), now);
  kinds_.erase(at);
  return true;
}

void MalRepeatedLog::tick() { tick(nowMs()); }

void MalRepeatedLog::tick(int64_t now) {
  for (auto at = kinds_.begin(); at != kinds_.end();) {
    auto next = std::next(at);
    Kind& kind = at->second;
    // quiet() must be asked first: once it returns true, `kind` refers to an erased entry and the
    // other tests must not read it. `next` was taken beforehand for the same reason.
    if (!quiet(at, now) && kind.held > 0 && now - kind.reportedMs >= kind.intervalMs) {
      say(at->first, kind, {}, now);
      // The interval doubles from 10 s up to 2560 s and is then held at 3600 s. flush() restarts
      // the wait but leaves its length as it is.
      kind.intervalMs = std::min(2 * kind.intervalMs, kLongestReportMs);
    }
    at = next;
  }
  schedule(now);
}

void MalRepeatedLog::end(std::string_view why) {
  const int64_t now = nowMs();
  const std::string over = std::string("over: ").append(why);
  for (auto& [name, kind] : kinds_) say(name, kind, over, now);
  kinds_.clear();
}

void MalRepeatedLog::flush() {
  const int64_t now = nowMs();
  for (auto& [name, kind] : kinds_) {
    if (kind.held > 0) say(name, kind, {}, now);
  }
}

bool MalRepeatedLog::holding() const {
  return std::any_of(kinds_.begin(), kinds_.end(), [](const auto& entry) { return entry.second.held > 0; });
}

int64_t MalRepeatedLog::msUntilDue() const { return msUntilDue(nowMs()); }

int64_t MalRepeatedLog::msUntilDue(int64_t now) const {
  int64_t due = -1;
  auto earliest = [&due](int64_t at) { due = due < 0 ? at : std::min(due, at); };
  for (const auto& [name, kind] : kinds_) {
    if (quietMs_ > 0) earliest(kind.lastMs + quietMs_);
    // A kind with nothing held has no summary to wait for. With a report at 0, an interval of
    // 10000 and a line held, the answer at 7000 is 3000; once overdue it is 0.
    if (kind.held > 0) earliest(kind.reportedMs + kind.intervalMs);
  }
  return due < 0 ? -1 : std::max<int64_t>(0, due - now);
}

void MalRepeatedLog::tickOn(std::function<MalRunLoop&()> loop) {
  loop_ = std::move(loop);
  schedule(nowMs());
}

void MalRepeatedLog::schedule(int64_t now) {
  if (!loop_) return;
  const int64_t wait = msUntilDue(now);
  if (wait < 0) return;  // a timer still set finds nothing to do
  MalRunLoop& loop = loop_();
  const int64_t due = now + wait;
  // A timer that comes first sets the next one when it fires. (A loop `loop_` no longer names
  // may have gone, its timers with it: it is not touched.)
  if (timerLoop_ == &loop && timerDueMs_ <= due) return;
  if (timerLoop_ == &loop) loop.cancelTimer(timerId_);
  timerLoop_ = &loop;
  timerDueMs_ = due;
  // A wait too long for the timer's 32 bits is cut short; the early tick() then finds nothing due
  // and sets another timer.
  timerId_ = loop.addTimer(static_cast<uint32_t>(std::min<int64_t>(wait, UINT32_MAX)), false, [this, &loop] {
    // Cleared before tick(), or schedule() would take the timer that just fired for one still
    // pending and set no other.
    if (timerLoop_ == &loop) timerLoop_ = nullptr;
    tick();
  });
}
