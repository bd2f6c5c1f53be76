// From the program's start to "Meter connected" on its screen, with the simulated meter plugged
// in, in three kinds of runs taken in turn: quiet; while another local user keeps a CPU busy (one
// process spinning, touching nothing of ours); and while that user floods devhubd with
// connections that send malformed frames (one process, as fast as it can: at most a minute, 64
// connections held at once). Every run is held to the same CPUs, so that the outsider's process
// competes for them as it would on the machine. Prints the median of each kind and the ratios of
// the flooded runs to the quiet ones and to the busy ones (what serving the flood costs beyond
// the outsider's own CPU; goal: as fast, 1.0), and what the times are made of: the program's
// time on a CPU and ready to run but waiting for one, devhubd's CPU time, and the flood's rate.
// Needs root, to be another user.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "OtherUserBusyLoop.h"
#include "OtherUserFlood.h"
#include "ProcessSchedStat.h"
#include "ProgramScene.h"

namespace {

constexpr int kRounds = 5;
constexpr size_t kHeld = 64;
// Connections the flood has made before the program starts: it is in full swing.
constexpr size_t kUnderWay = 500;
// The CPUs every run is held to (fewer where the bench may use fewer).
constexpr int kCpus = 4;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The first kCpus of the CPUs this process may use; every child started later keeps them.
bool holdToSameCpus() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < kCpus; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// One start of the program to its meter's read.
struct Run {
  double ms = -1;              // negative when it failed
  double programRunMs = 0;     // the program on a CPU
  double programWaitMs = 0;    // the program ready to run, waiting for a CPU
  double devhubdRunMs = 0;     // devhubd on a CPU meanwhile
  double floodPerSecond = 0;   // the outsider's connections meanwhile
};

enum class Kind { kQuiet, kBusy, kFlooded };

Run oneRun(Kind kind, std::string& error) {
  ProgramScene scene;
  std::unique_ptr<vantrel_test::OtherUserFlood> flood;
  OtherUserBusyLoop busy;
  std::unique_ptr<ProcessSchedStat> devhubd;
  ProcessSchedStat::Sample devhubdBefore;
  size_t floodBefore = 0;
  std::chrono::steady_clock::time_point floodFrom;
  scene.setBeforeProgram([&](vantrel_test::DevhubdServer& server) {
    if (kind == Kind::kBusy && !busy.start()) return false;
    if (kind == Kind::kFlooded) {
      flood = std::make_unique<vantrel_test::OtherUserFlood>();
      if (!flood->start(static_cast<uint16_t>(server.port()), kHeld) || !flood->waitForConnections(kUnderWay)) return false;
      floodBefore = flood->connections();
      floodFrom = std::chrono::steady_clock::now();
    }
    devhubd = std::make_unique<ProcessSchedStat>(std::vector<pid_t>{server.pid()});
    devhubdBefore = devhubd->sample();
    return true;
  });
  Run run;
  if (!scene.start(true)) {
    error = scene.error();
    return run;
  }
  run.ms = scene.programToMeterMs();
  const ProcessSchedStat::Sample program = ProcessSchedStat({scene.program().pid()}).sample();
  run.programRunMs = program.runNs / 1e6;
  run.programWaitMs = program.waitNs / 1e6;
  run.devhubdRunMs = (devhubd->sample().runNs - devhubdBefore.runNs) / 1e6;
  if (flood) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodFrom).count();
    run.floodPerSecond = static_cast<double>(flood->connections() - floodBefore) / seconds;
  }
  return run;
}

// The median of one figure over the runs.
template <typename Figure>
double medianOf(const std::vector<Run>& runs, Figure figure) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(figure(run));
  return median(values);
}

void BM_MeterConnectedUnderFlood(benchmark::State& state) {
  if (!holdToSameCpus()) {
    state.SkipWithError("the runs cannot be held to the same CPUs");
    return;
  }
  std::vector<Run> quiet, busy, flooded;
  for (auto _ : state) {
    std::string error;
    // In turn, so that what the machine does meanwhile weighs on every kind alike.
    for (int round = 0; round < kRounds; ++round) {
      for (auto [kind, runs] : {std::pair{Kind::kQuiet, &quiet}, std::pair{Kind::kBusy, &busy},
                                std::pair{Kind::kFlooded, &flooded}}) {
        const Run run = oneRun(kind, error);
        if (run.ms < 0) {
          state.SkipWithError(error.c_str());
          return;
        }
        runs->push_back(run);
      }
    }
  }
  const double quietMs = medianOf(quiet, [](const Run& r) { return r.ms; });
  const double busyMs = medianOf(busy, [](const Run& r) { return r.ms; });
  const double floodedMs = medianOf(flooded, [](const Run& r) { return r.ms; });
  char line[512];
  std::snprintf(line, sizeof line,
                "program start to \"Meter connected\" on %d CPUs, median of %d: %.0f ms quiet, %.0f ms beside another "
                "user's busy process, %.0f ms while that user floods devhubd; flooded / quiet %.3g, flooded / busy %.3g "
                "(goal 1.0)",
                kCpus, kRounds, quietMs, busyMs, floodedMs, floodedMs / quietMs, floodedMs / busyMs);
  benchratios::addLine(line);
  const auto made = [&](const char* what, double Run::*figure) {
    const auto of = [figure](const std::vector<Run>& runs) {
      return medianOf(runs, [figure](const Run& r) { return r.*figure; });
    };
    std::snprintf(line, sizeof line, "  %s: %.0f quiet, %.0f busy, %.0f flooded", what, of(quiet), of(busy), of(flooded));
    benchratios::addLine(line);
  };
  made("program on a CPU, ms", &Run::programRunMs);
  made("program ready but waiting for a CPU, ms", &Run::programWaitMs);
  made("devhubd on a CPU, ms", &Run::devhubdRunMs);
  made("outsider's connections a second", &Run::floodPerSecond);
  state.counters["quiet_ms"] = quietMs;
  state.counters["busy_ms"] = busyMs;
  state.counters["flooded_ms"] = floodedMs;
}
BENCHMARK(BM_MeterConnectedUnderFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHRATIOS_MAIN()
