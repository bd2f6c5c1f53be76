// From the program's start to "Meter connected" on its screen, with the simulated meter plugged
// in, alternately without and with another local user flooding devhubd with connections that
// send malformed frames (one process of that user, as fast as it can: at most a minute, 64
// connections held at once). Every run of both kinds is held to the same CPUs, so that the
// flooder competes for them as an outsider's process would. Prints the median of each and the
// ratio of the flooded runs to the quiet ones measured in the same run (goal: as fast, 1.0), and
// what the difference is made of: the program's time on a CPU and its time ready to run but
// waiting for one, devhubd's CPU time, and the flood's rate. Needs root, to be another user;
// without it the flood is skipped.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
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

Run oneRun(bool flooded, std::string& error) {
  ProgramScene scene;
  std::unique_ptr<vantrel_test::OtherUserFlood> flood;
  std::unique_ptr<ProcessSchedStat> devhubd;
  ProcessSchedStat::Sample devhubdBefore;
  size_t floodBefore = 0;
  std::chrono::steady_clock::time_point floodFrom;
  scene.setBeforeProgram([&](vantrel_test::DevhubdServer& server) {
    if (flooded) {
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
  std::vector<Run> quiet, flooded;
  for (auto _ : state) {
    std::string error;
    // Alternated, so that what the machine does meanwhile weighs on both alike.
    for (int round = 0; round < kRounds; ++round) {
      const Run plain = oneRun(false, error);
      const Run underFlood = oneRun(true, error);
      if (plain.ms < 0 || underFlood.ms < 0) {
        state.SkipWithError(error.c_str());
        return;
      }
      quiet.push_back(plain);
      flooded.push_back(underFlood);
    }
  }
  const double quietMs = medianOf(quiet, [](const Run& r) { return r.ms; });
  const double floodedMs = medianOf(flooded, [](const Run& r) { return r.ms; });
  char line[512];
  std::snprintf(line, sizeof line,
                "program start to \"Meter connected\" on %d CPUs, median of %d: %.0f ms quiet, %.0f ms while another "
                "user floods devhubd; flooded / quiet %.3g (goal 1.0)",
                kCpus, kRounds, quietMs, floodedMs, floodedMs / quietMs);
  benchratios::addLine(line);
  const auto made = [&](const char* what, double Run::*figure) {
    std::snprintf(line, sizeof line, "  %s: %.0f quiet, %.0f flooded", what,
                  medianOf(quiet, [figure](const Run& r) { return r.*figure; }),
                  medianOf(flooded, [figure](const Run& r) { return r.*figure; }));
    benchratios::addLine(line);
  };
  made("program on a CPU, ms", &Run::programRunMs);
  made("program ready but waiting for a CPU, ms", &Run::programWaitMs);
  made("devhubd on a CPU, ms", &Run::devhubdRunMs);
  made("outsider's connections a second", &Run::floodPerSecond);
  state.counters["quiet_ms"] = quietMs;
  state.counters["flooded_ms"] = floodedMs;
}
BENCHMARK(BM_MeterConnectedUnderFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHRATIOS_MAIN()
