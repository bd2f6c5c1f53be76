#pragma once
// A failure that repeats at every attempt, or lines that others can make a program repeat without
// end (a client that cannot reach the server, a flood of connections, refused requests), in the
// log: the first line of a kind is written as it is; the ones after it are counted, with the
// figures they carry, and said in a summary while they go on (kReportMs after the first, then at
// twice the interval each time, up to kLongestReportMs), and the end of the run is said: when the
// owner calls end() (the attempt succeeds again) or, given a quiet time, once none of the kind
// came for that long. A kind is named without the values of its lines, and each summary gives
// the figures of the lines it counts (their range), never the first line's values for all.
// Times are measured on MalClock. Not thread-safe: one owner thread (or the owner's lock).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

class MalRunLoop;

class MalRepeatedLog {
 public:
  static constexpr int64_t kReportMs = 10000;
  static constexpr int64_t kLongestReportMs = 3600 * 1000;
  // Figures a kind's lines may carry.
  static constexpr size_t kMostFigures = 3;

  // A value a line carries, summed up as a range under its label ("lengths 70000-99999").
  struct Figure {
    const char* label;
    int64_t value;
  };

  // `quietMs`: a run of a kind ends once none of it came for this long (0: only end() ends it).
  explicit MalRepeatedLog(int64_t quietMs = 0) : quietMs_(quietMs) {}
  // Writes what is still counted (flush()) and cancels its timer.
  ~MalRepeatedLog();
  MalRepeatedLog(const MalRepeatedLog&) = delete;
  MalRepeatedLog& operator=(const MalRepeatedLog&) = delete;

  // A line of the kind `name` at eprintf level `level`: written (its line end included) when it
  // starts a run of its kind, else counted with its figures. Nothing at a level the log leaves out.
  void note(int level, std::string_view name, std::string_view line, std::initializer_list<Figure> figures = {});
  // The same, with the line made only when it is written.
  void note(int level, std::string_view name, const std::function<std::string()>& makeLine,
            std::initializer_list<Figure> figures = {});
  // Writes the summaries that are due, and the ends of runs that have gone quiet.
  void tick();
  // The failures are over (`why`, "the device server answers"): every run still open is said to
  // have ended, with what it still counted, and starts afresh.
  void end(std::string_view why);
  // Writes what is counted and not yet said; the runs go on.
  void flush();

  // True while lines are counted and not yet said.
  bool holding() const;
  // True while a run of some kind is open.
  bool open() const { return !kinds_.empty(); }
  // Milliseconds until a summary or the end of a quiet run is due; -1 when none is.
  int64_t msUntilDue() const;
  // Has the summaries and quiet ends written by a timer of the owner thread's loop, which `loop`
  // names whenever a timer is set (the owner then needs to call tick() for them no longer). The
  // log cancels its timer as it goes; a loop that `loop` no longer names is never touched again,
  // and must go before the log does.
  void tickOn(std::function<MalRunLoop&()> loop);

 private:
  struct Range {
    const char* label = nullptr;
    int64_t low = 0, high = 0;
  };
  struct Kind {
    int level = 0;
    std::string since;  // the local time of the run's first line
    int64_t lastMs = 0, reportedMs = 0, intervalMs = kReportMs;
    long total = 1;  // lines of the run
    long held = 0;   // of them, counted and not yet said
    std::array<Range, kMostFigures> figures{};  // of the lines held
  };
  using Kinds = std::map<std::string, Kind, std::less<>>;
  void count(Kind& kind, std::initializer_list<Figure> figures, int64_t nowMs);
  // Ends the kind's run (said when it was counted) when it has been quiet long enough: true.
  bool quiet(Kinds::iterator at, int64_t nowMs);
  // The kind's summary of what it holds, then `why` when the run ends there.
  void say(const std::string& name, Kind& kind, std::string_view why, int64_t nowMs);
  void tick(int64_t nowMs);
  int64_t msUntilDue(int64_t nowMs) const;
  void schedule(int64_t nowMs);

  const int64_t quietMs_;
  Kinds kinds_;
  std::function<MalRunLoop&()> loop_;
  MalRunLoop* timerLoop_ = nullptr;  // where the timer is set; null: none is
  uint64_t timerId_ = 0;
  int64_t timerDueMs_ = 0;
};
