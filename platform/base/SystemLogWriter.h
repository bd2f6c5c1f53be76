#pragma once
// The system-log end of the log of a detached program. A logging thread only queues its line;
// one writer thread sends what waits to the system log socket in batches (one system call for
// many datagrams), so a thread serving a client never waits for the log daemon. A missing log
// socket is found once, at the first line: the caller then writes its lines where they would go
// without the system log.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class SystemLogWriter {
 public:
  using Fallback = std::function<void(const char* text, size_t length)>;
  // Sends to the socket at `socketPath`, as `ident` with its process id, in `facility`; without
  // that socket the messages go to `fallback` (called on the writer thread with the messages of
  // a batch one after the other, in order).
  SystemLogWriter(std::string socketPath, std::string ident, int facility, Fallback fallback);
  SystemLogWriter(const SystemLogWriter&) = delete;
  SystemLogWriter& operator=(const SystemLogWriter&) = delete;

  // True when the log socket was there at the first call (it is looked for only then). When
  // it goes away later, the writer thread hands the lines to the fallback, in order.
  bool available();
  // Queues one message (it carries its own line end) with a syslog priority; starts the writer
  // at the first one. Waits only while the queue holds more than kMaxQueuedBytes for a log
  // daemon that reads slower than lines come.
  void queue(int priority, const char* text, size_t length);
  // Returns once every line queued before the call has been sent (or written out instead), or
  // after `limit` (a log daemon that stopped reading must not keep a program from ending).
  void drain(std::chrono::milliseconds limit);

  // The head of a message's datagram as the system log expects it: "<pri>Mmm dd hh:mm:ss ident[pid]: ".
  static std::string head(int priority, int facility, time_t when, const std::string& ident, int pid);

  static constexpr size_t kMaxQueuedBytes = 16 * 1024 * 1024;

 private:
  // The messages waiting: their texts one after the other in one buffer, so that queueing a line
  // is one copy and no allocation.
  struct Line {
    int priority;
    time_t when;
    size_t offset, length;
  };
  struct Batch {
    std::string texts;
    std::vector<Line> lines;
    void clear() {
      texts.clear();
      lines.clear();
    }
  };

  void run();
  // Sends the lines of a batch from `first` on; the index of the first line not sent (the log
  // socket is missing or gone).
  size_t send(const Batch& batch, size_t first);
  bool connectSocket();

  const std::string socketPath_, ident_;
  const int facility_;
  const Fallback fallback_;
  // The writer thread's own.
  int socket_ = -1;
  // Set by the writer when the socket went away; a sender waiting for room then waits no more
  // (the writer needs the caller's log lock to write its lines out instead).
  std::atomic<bool> socketMissing_{false};
  std::atomic<bool> found_{false};
  bool looked_ = false;  // under mutex_

  std::mutex mutex_;
  std::condition_variable changed_;
  Batch queued_;
  bool started_ = false;
  bool writing_ = false;  // a batch is being sent
};
