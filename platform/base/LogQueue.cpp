/*
 * Lines pass from add() through the budget of their level and the byte bound into queued_, which
 * run() swaps out whole and writes with the mutex released. work_ wakes the writer; idle_ wakes
 * drain(), which compares writtenCount_ with addedCount_ to see whether its lines are out. Held
 * and dropped lines leave only counts behind, which takeReports() turns into lines written ahead
 * of the next batch. end() sets ending_, drains, gives up what is still queued and drains again.
 */
#include "LogQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>

#include "LogLevel.h"
#include "SystemLogWriter.h"

namespace {
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Text without a line end still counts as one line: "a\nb\n" gives 2, "a\nb" gives 1 and "a" gives
// 1.
size_t countLines(const char* text, size_t length) {
  size_t lines = 0;
  for (const char* at = text; (at = static_cast<const char*>(memchr(at, '\n', length - (at - text)))) != nullptr;
       ++at) {
    ++lines;
  }
  return std::max<size_t>(lines, 1);
}

// Writes all of `text` to `fd`, waiting while it is full; gives up on an error (a closed output).
void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t done = ::write(fd, text, length);
    if (done > 0) {
      text += done;
      length -= static_cast<size_t>(done);
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd ready {fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}
}  // namespace

LogQueue::LogQueue(int outputFd, size_t maxBytes) : outputFd_(outputFd), maxBytes_(maxBytes) {}

void LogQueue::setSystemLog(SystemLogWriter* writer) {
  std::lock_guard<std::mutex> guard(mutex_);
  systemLog_ = writer;
}

void LogQueue::setRate(int level, size_t bytesPerSecond, size_t burstBytes) {
  std::lock_guard<std::mutex> guard(mutex_);
  rates_[level > 0 ? 1 : 0].set(bytesPerSecond, burstBytes, steadyMs());
}

bool LogQueue::add(int level, int priority, LogSink sink, const char* text, size_t length) {
  if (length == 0) return true;
  const int64_t now = steadyMs();
  const time_t when = time(nullptr);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) startWriter();
  LogRate& rate = rates_[level > 0 ? 1 : 0];
  // Read before take(), which may start a spell of holding: only the first held line needs to wake
  // the writer, whose timed wait then covers the later ones.
  const bool wasHolding = rate.holding();
  // An error of the program's own, or why it stops, is never held back.
  const bool budgeted = level < kLogError && rate.bytesPerSecond() != 0;
  if (budgeted && !rate.take(length, countLines(text, length), now)) {
    totals_.heldLines += countLines(text, length);
    // The writer learns when to wake for the report.
    if (!wasHolding && waiting_) work_.notify_one();
    return false;
  }
  // The bound counts the entry as well as its text, so a flood of very short lines cannot grow the
  // entries without limit.
  if (queuedBytes_ + LogBatch::cost(length) > maxBytes_) {
    const size_t lines = countLines(text, length);
    droppedLines_ += lines;
    droppedBytes_ += length;
    totals_.droppedLines += lines;
    return false;
  }
  queued_.add(priority, level == 0, sink, when, text, length);
  queuedBytes_ += LogBatch::cost(length);
  lastSink_ = sink;
  ++addedCount_;
  // A busy writer looks at the queue again on its own.
  if (waiting_) work_.notify_one();
  return true;
}

void LogQueue::startWriter() {
  started_ = true;
  // Never joined: it lives as long as the program.
  std::thread([this] { run(); }).detach();
}

// The earlier of the two budgets' due times, so that one sleep serves both: spells begun at 5000
// and 5400 ms give 6000.
int64_t LogQueue::heldReportDueMs() const {
  int64_t due = -1;
  for (const LogRate& rate : rates_) {
    if (!rate.holding()) continue;
    // At the end the counts are said at once.
    int64_t at = ending_ ? 0 : rate.holdingSinceMs() + kHeldReportMs;
    if (due < 0 || at < due) due = at;
  }
  return due;
}

// Dropped lines are reported on the writer's next round, held ones once their spell has lasted
// kHeldReportMs or the program is ending. Both counts restart from zero here. Reports go to the
// sink of the last line queued.
void LogQueue::takeReports(LogBatch& reports, int64_t nowMs) {
  char line[200];
  const time_t when = time(nullptr);
  if (droppedLines_ > 0) {
    int n = snprintf(line, sizeof line, "%zu %s (%zu bytes): the log's reader was behind\n", droppedLines_,
                     kDroppedLine, droppedBytes_);
    reports.add(LOG_WARNING, false, lastSink_, when, line, static_cast<size_t>(n));
    droppedLines_ = droppedBytes_ = 0;
  }
  for (LogRate& rate : rates_) {
    if (!rate.holding() || (!ending_ && nowMs < rate.holdingSinceMs() + kHeldReportMs)) continue;
    const LogRate::Held held = rate.takeHeld();
    int n = snprintf(line, sizeof line, "%zu %s (%zu bytes): more than %zu bytes a second\n", held.lines,
                     kHeldLine, held.bytes, rate.bytesPerSecond());
    reports.add(LOG_WARNING, false, lastSink_, when, line, static_cast<size_t>(n));
  }
}

void LogQueue::run() {
  pthread_setname_np(pthread_self(), "log-writer");
  LogBatch batch, reports;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    writing_ = false;
    idle_.notify_all();
    waiting_ = true;
    for (;;) {
      if (!queued_.empty() || droppedLines_ > 0) break;
      const int64_t due = heldReportDueMs();
      if (due < 0) {
        // Nothing to report later: sleep until a line comes, without a time-out.
        work_.wait(lock);
      } else {
        const int64_t now = steadyMs();
        if (now >= due) break;
        work_.wait_for(lock, std::chrono::milliseconds(due - now));
      }
    }
    waiting_ = false;
    writing_ = true;
    reports.clear();
    takeReports(reports, steadyMs());
    reportsInFlight_ = !reports.empty();
    batch.clear();
    // The batch was just cleared, so the queue gets back an empty buffer, and queue and writer
    // keep trading the same two. What is being written no longer counts towards maxBytes_.
    std::swap(batch, queued_);
    queuedBytes_ = 0;
    lock.unlock();
    write(reports);
    write(batch);
    lock.lock();
    // Only queued entries count here: reports were never in addedCount_, and reportsInFlight_
    // stands for them in drain().
    writtenCount_ += batch.entries.size();
    reportsInFlight_ = false;
  }
}

void LogQueue::write(const LogBatch& batch) {
  // Runs of one sink: standard output's in one write, the system log's in its messages.
  for (size_t first = 0; first < batch.entries.size();) {
    const LogSink sink = batch.entries[first].sink;
    size_t last = first + 1;
    while (last < batch.entries.size() && batch.entries[last].sink == sink) ++last;
    // Entries lie back to back, so a run is one stretch from its first offset to its last entry's
    // end: offsets 0, 10 and 25, the last 5 bytes long, give 0 to 30.
    const size_t start = batch.entries[first].offset;
    const size_t end = batch.entries[last - 1].offset + batch.entries[last - 1].length;
    // Without the system log (gone, or never there), its lines go where they would otherwise.
    const size_t from = sink == LogSink::kSystemLog && systemLog_ != nullptr ? systemLog_->send(batch, first, last)
                                                                             : start;
    // What send() returns is taken as the offset where the unsent rest begins; when that is end,
    // nothing is left for standard output.
    if (from < end) writeOut(batch.texts.data() + from, end - from);
    first = last;
  }
}

void LogQueue::writeOut(const char* text, size_t length) { writeAll(outputFd_, text, length); }

bool LogQueue::drain(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Fixed at entry, so lines that other threads queue meanwhile do not move the goal.
  const uint64_t target = addedCount_;
  return idle_.wait_for(lock, limit, [&] {
    return writtenCount_ >= target && droppedLines_ == 0 && !reportsInFlight_ && (!ending_ || heldReportDueMs() < 0);
  });
}

void LogQueue::end(std::chrono::milliseconds limit) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ending_ = true;
    if (waiting_) work_.notify_one();
  }
  // A limit of 2000 ms is split into 1500 for the lines and 500 for the closing report.
  const auto most = limit * 3 / 4;
  if (drain(most)) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const LogEntry& entry : queued_.entries) {
      const size_t lines = countLines(queued_.texts.data() + entry.offset, entry.length);
      droppedLines_ += lines;
      droppedBytes_ += entry.length;
      totals_.droppedLines += lines;
    }
    // Entries given up count as written; otherwise writtenCount_ could not reach addedCount_ and
    // the second drain() would time out.
    writtenCount_ += queued_.entries.size();
    queued_.clear();
    queuedBytes_ = 0;
    if (waiting_) work_.notify_one();
  }
  drain(limit - most);
}

void LogQueue::writeOutFromSignal() {
  // The signal may have interrupted the very thread that holds the mutex, and waiting for it here
  // would then never end.
  if (!mutex_.try_lock()) return;
  for (const LogEntry& entry : queued_.entries) {
    if (entry.sink == LogSink::kStandardOutput) writeOut(queued_.texts.data() + entry.offset, entry.length);
  }
  mutex_.unlock();
}

LogQueue::Totals LogQueue::totals() {
  std::lock_guard<std::mutex> guard(mutex_);
  return totals_;
}

size_t LogQueue::queuedBytes() {
  std::lock_guard<std::mutex> guard(mutex_);
  return queuedBytes_;
}
