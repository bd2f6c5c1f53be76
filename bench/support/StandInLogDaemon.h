#pragma once
// A log daemon's socket below a server's root (<root>/dev/log), read by a thread of its own as
// fast as messages come: what it received is counted and dropped. The lines the server said it
// held back or dropped (its own report lines) are counted too.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

class StandInLogDaemon {
 public:
  explicit StandInLogDaemon(const std::string& root);
  ~StandInLogDaemon();
  StandInLogDaemon(const StandInLogDaemon&) = delete;
  StandInLogDaemon& operator=(const StandInLogDaemon&) = delete;
  bool listening() const { return reader_.joinable(); }

  size_t messages() const { return messages_; }
  size_t bytes() const { return bytes_; }
  size_t lines() const { return lines_; }
  // The lines the server reported as held back by its budget or dropped for want of room.
  size_t linesNotSent() const { return linesNotSent_; }

 private:
  const std::string path_;
  const int socket_;
  std::atomic<size_t> messages_{0}, bytes_{0}, lines_{0}, linesNotSent_{0};
  std::thread reader_;
};
