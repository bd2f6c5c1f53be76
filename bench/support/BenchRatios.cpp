/*
 * Runs the benchmarks with the usual console table, then prints how the timed ones compare with
 * their baselines, followed by the extra lines. Ratios, lines and default flags gather in lists
 * that runAndPrintRatios reads, so they must be added before it reaches them. A reporter keeps the
 * times that the ratios look up by name. Moving standard output to a pipe must also come first,
 * because the report's stream is picked near the start of the run.
 */
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace benchratios {
namespace {

struct Ratio {
  std::string label, timed, baseline;
  double goal;
  Clock clock;
};

struct Times {
  double cpu = 0, real = 0;
  double of(Clock clock) const { return clock == Clock::Cpu ? cpu : real; }
};

// A static inside the function is built at first use, so static initializers in other files can
// add to it in whatever order they run.
std::vector<Ratio>& ratios() {
  static std::vector<Ratio> all;
  return all;
}

std::vector<std::string>& lines() {
  static std::vector<std::string> all;
  return all;
}

// Where the report goes: standard output unless it was moved aside.
FILE*& reportFile() {
  static FILE* file = stdout;
  return file;
}

std::vector<std::string>& defaultFlags() {
  static std::vector<std::string> all;
  return all;
}

// The console table as usual, and the times per iteration of each benchmark in seconds.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The multiplier is units per second: 250 ms divided by 1000 is stored as 0.25 s.
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      const Times times{run.GetAdjustedCPUTime() / unit, run.GetAdjustedRealTime() / unit};
      if (run.run_type == Run::RT_Iteration) {
        // A single run is kept unless a median of repetitions comes.
        times_.try_emplace(run.run_name.str(), times);
      } else if (run.aggregate_name == "median") {
        // Assignment replaces the repetition stored earlier under the same name.
        times_[run.run_name.str()] = times;
      }
    }
  }

  const std::map<std::string, Times>& times() const { return times_; }

 private:
  std::map<std::string, Times> times_;
};

// A ratio with three significant digits, trailing zeros kept (0.0512, 1.60, 16.0, 160).
std::string threeDigits(double value) {
  int decimals = 2;
  if (value != 0 && std::isfinite(value)) {
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // 0.0512 has exponent -2 and gets 4 decimals; 160 has exponent 2 and gets none.
    decimals = std::max(0, 2 - exponent);
    // 9.996 rounds to 10.0, not 10.00.
    if (decimals > 0 && std::fabs(std::round(value * std::pow(10, decimals))) >= std::pow(10, decimals + exponent + 1)) {
      --decimals;
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

void addRatio(std::string label, std::string timed, std::string baseline, double goal, Clock clock) {
  ratios().push_back(Ratio{std::move(label), std::move(timed), std::move(baseline), goal, clock});
}

void addLine(std::string line) { lines().push_back(std::move(line)); }

void addDefaultFlag(std::string flag) { defaultFlags().push_back(std::move(flag)); }

void moveStandardOutputToPipe() {
  int ends[2];
  const int report = dup(STDOUT_FILENO);
  if (report < 0 || pipe2(ends, O_CLOEXEC) != 0) return;
  // Text still buffered must go to the old output before descriptor 1 becomes the pipe.
  fflush(stdout);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
  reportFile() = fdopen(report, "w");
  // Drains and discards what is written to standard output; without a reader, writers would block
  // once the pipe is full.
  std::thread([reader = ends[0]] {
    char bytes[64 * 1024];
    while (read(reader, bytes, sizeof bytes) > 0) {
    }
  }).detach();
}

int runAndPrintRatios(int argc, char** argv) {
  // The defaults go first: a flag given again on the command line wins.
  std::vector<char*> args;
  if (argc > 0) args.push_back(argv[0]);
  for (std::string& flag : defaultFlags()) args.push_back(flag.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  argc = static_cast<int>(args.size());
  // Added after argc is taken: argv ends with a null pointer that is not counted.
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FILE* report = reportFile();
  fflush(report);
  __gnu_cxx::stdio_filebuf<char> reportBuffer(report, std::ios::out);
  std::ostream reportStream(&reportBuffer);
  RecordingReporter reporter;
  if (report != stdout) reporter.SetOutputStream(&reportStream);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The stream and the FILE buffer separately, so the table must be flushed before fprintf adds
  // the ratios below it.
  reportStream.flush();
  benchmark::Shutdown();
  const auto& times = reporter.times();
  for (const Ratio& r : ratios()) {
    auto timed = times.find(r.timed), baseline = times.find(r.baseline);
    // A benchmark that was filtered out or failed has no times, so its ratio is left out; so is
    // one whose baseline is zero.
    if (timed == times.end() || baseline == times.end() || baseline->second.of(r.clock) <= 0) continue;
    std::fprintf(report, "ratio %s (%s time): %s", r.label.c_str(), r.clock == Clock::Cpu ? "CPU" : "wall-clock",
                threeDigits(timed->second.of(r.clock) / baseline->second.of(r.clock)).c_str());
    // The goal is only printed: exceeding it does not change the exit code, and 0 means no goal.
    if (r.goal > 0) std::fprintf(report, " (goal <= %g)", r.goal);
    std::fprintf(report, "\n");
  }
  for (const std::string& line : lines()) std::fprintf(report, "%s\n", line.c_str());
  fflush(report);
  return 0;
}

}  // namespace benchratios
