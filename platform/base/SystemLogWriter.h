#pragma once
// The system-log end of the log of a detached program: sends entries of a batch to the log
// daemon's datagram socket, many messages to one system call. Lines of a kind that may be joined
// (the ordinary detail of a busy program) go several to one message, up to kMaxMessageBytes, so
// that the log daemon has far fewer messages to take; any other line is a message of its own. A
// missing log socket is found once, at the first call of available(). Used by one writer thread.
#include <atomic>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>

#include "LogBatch.h"

class SystemLogWriter {
 public:
  SystemLogWriter(std::string socketPath, std::string ident, int facility);
  ~SystemLogWriter();
  SystemLogWriter(const SystemLogWriter&) = delete;
  SystemLogWriter& operator=(const SystemLogWriter&) = delete;

  // True when the log socket was there at the first call (it is looked for only then). Any thread.
  bool available();
  // Sends the entries [first, last) of `batch`, in order. Returns the offset in the batch's texts
  // where sending stopped: the end of the last entry when every line went, else the start of the
  // first line that did not (the log socket went away and did not come back at once; from then on
  // nothing is sent and the caller writes the lines elsewhere).
  size_t send(const LogBatch& batch, size_t first, size_t last);

  // The head of a message as the system log expects it: "<pri>Mmm dd hh:mm:ss ident[pid]: ".
  static std::string head(int priority, int facility, time_t when, const std::string& ident, int pid);

  // The most text of joined lines in one message (a log daemon may cut longer ones).
  static constexpr size_t kMaxMessageBytes = 4096;

 private:
  bool connectSocket();

  const std::string socketPath_, ident_;
  const int facility_;
  std::mutex lookLock_;
  bool looked_ = false;  // under lookLock_
  std::atomic<bool> found_{false};
  // The writer thread's own once available() has returned.
  int socket_ = -1;
  bool missing_ = false;
};
