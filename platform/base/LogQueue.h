#pragma once
// The log's queue and its one writer thread. A thread that logs only appends its lines under a
// short lock and never waits for the log's reader (a log daemon, the journal's stream, a pipe or
// terminal nobody reads): the writer alone writes, in batches, with no lock held. The queue is
// bounded: lines that find it full are dropped and counted, and once the reader has taken what
// waited, a line says how many. A budget per level bounds the bytes a second; what goes beyond is
// held back, counted and said in a line at most once a second. Errors of the program's own
// (kLogError) have no budget: the line that says why the program stops is always written.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "LogBatch.h"
#include "LogRate.h"

class SystemLogWriter;

class LogQueue {
 public:
  // Standard output's lines go to `outputFd`; the queue holds at most `maxBytes` (texts and
  // their entries).
  LogQueue(int outputFd, size_t maxBytes);
  // Never destroyed while its writer runs: the writer thread lives as long as the program.
  ~LogQueue() = delete;
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  // Where the system log's lines go; set before the first of them, never changed after.
  void setSystemLog(SystemLogWriter* writer);
  // A budget for the lines of `level` (0, or 1 for levels 1 and up bar kLogError); 0 bytes a
  // second: none.
  void setRate(int level, size_t bytesPerSecond, size_t burstBytes);

  // Queues lines (each with its line end) of `level` with a syslog priority. Lines of level 0 may
  // share a system-log message. Never waits for the writer; false when they were dropped or held.
  bool add(int level, int priority, LogSink sink, const char* text, size_t length);

  // Returns true once every line queued before the call has been written, or false after `limit`.
  bool drain(std::chrono::milliseconds limit);
  // At the program's end: waits for the lines up to most of `limit`; what still waits then is
  // dropped and counted, and the rest of the limit is left for the line that says so.
  void end(std::chrono::milliseconds limit);
  // From a fatal signal's handler: writes standard output's lines that wait, when no other
  // thread holds the queue.
  void writeOutFromSignal();

  // What was dropped for want of room and held back by the budgets since the start.
  struct Totals {
    size_t droppedLines = 0, heldLines = 0;
  };
  Totals totals();
  size_t queuedBytes();

  // The head of the reports' lines (what a test looks for).
  static constexpr const char kDroppedLine[] = "log lines dropped";
  static constexpr const char kHeldLine[] = "log lines held back";
  // How often, at most, a report of held lines is written.
  static constexpr int64_t kHeldReportMs = 1000;

 private:
  void startWriter();
  void run();
  // Under mutex_: the report lines that are due, into `reports`.
  void takeReports(LogBatch& reports, int64_t nowMs);
  // Under mutex_: when the writer must wake for a report of held lines (-1: no report waits).
  int64_t heldReportDueMs() const;
  // The writer's own: writes a batch where its entries go.
  void write(const LogBatch& batch);
  void writeOut(const char* text, size_t length);

  const int outputFd_;
  const size_t maxBytes_;
  SystemLogWriter* systemLog_ = nullptr;  // set before any of its lines is queued

  std::mutex mutex_;
  std::condition_variable work_;  // the writer waits for lines
  std::condition_variable idle_;  // drain() waits for the writer
  LogBatch queued_;
  size_t queuedBytes_ = 0;
  bool started_ = false;
  bool writing_ = false;      // the writer holds a batch
  bool waiting_ = false;      // the writer waits for lines
  bool reportsInFlight_ = false;  // the writer writes report lines
  bool ending_ = false;       // the program ends: held lines are said at once
  uint64_t addedCount_ = 0;   // entries queued since the start
  uint64_t writtenCount_ = 0; // entries written (or given up) since the start
  LogSink lastSink_ = LogSink::kStandardOutput;
  LogRate rates_[2];
  size_t droppedLines_ = 0, droppedBytes_ = 0;  // since the last report
  Totals totals_;
};
