#pragma once
// Log lines that a hostile or broken client can make the server repeat without end (a refused
// request, a connection turned away): the first line of each kind is written; later ones of a
// kind already written are only counted, and the counts are written at least every kReportMs
// while they go on, and at flush. Not thread-safe: one owner thread.
#include <cstdint>
#include <map>
#include <string>

class MalRepeatedLog {
 public:
  static constexpr int64_t kReportMs = 10000;

  // `prefix` begins the count lines ("3: " for a client).
  explicit MalRepeatedLog(std::string prefix = {}) : prefix_(std::move(prefix)) {}
  ~MalRepeatedLog() { flush(); }
  MalRepeatedLog(const MalRepeatedLog&) = delete;
  MalRepeatedLog& operator=(const MalRepeatedLog&) = delete;

  // A line (its own line end included) of kind `kind`: its format, which stays the same however
  // its values change. `level` is the eprintf level.
  void note(int level, const void* kind, const std::string& line);
  // Writes the counts when kReportMs have passed since the last report.
  void tick();
  // Writes the counts of the lines held back, if any.
  void flush();
  // True while some lines are held back.
  bool holding() const { return holding_; }
  void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

 private:
  struct Kind {
    int level = 0;
    std::string first;  // the line that was written, without its line end
    long held = 0;
  };
  std::string prefix_;
  std::map<const void*, Kind> kinds_;
  bool holding_ = false;
  int64_t reportedMs_ = 0;
};
