#pragma once
// Log lines waiting to be written: their texts back to back in one buffer (queueing a line is one
// copy and, once the buffer has grown, no allocation) and what each entry of them is. Entries
// that follow each other lie next to each other in the buffer.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Where an entry goes: the program's standard output, or the system log's socket.
enum class LogSink : uint8_t { kStandardOutput, kSystemLog };

struct LogEntry {
  int priority;   // syslog priority
  bool joinable;  // may share a system-log message with the joinable lines around it
  LogSink sink;
  time_t when;
  size_t offset, length;  // in LogBatch::texts: one or more lines, each with its line end
};

struct LogBatch {
  std::string texts;
  std::vector<LogEntry> entries;

  bool empty() const { return entries.empty(); }
  void clear() {
    texts.clear();
    entries.clear();
  }
  void add(int priority, bool joinable, LogSink sink, time_t when, const char* text, size_t length) {
    entries.push_back(LogEntry{priority, joinable, sink, when, texts.size(), length});
    texts.append(text, length);
  }
  // The memory an entry of `length` bytes takes: what the queue's bound counts.
  static size_t cost(size_t length) { return length + sizeof(LogEntry); }
};
