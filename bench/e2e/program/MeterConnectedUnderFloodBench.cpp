// From the program's start to "Meter connected" on its screen, with the simulated meter plugged
// in, alternately without and with another local user flooding devhubd with connections that
// send malformed frames (bounded: at most a minute, 64 connections held at once). Prints the
// median of each and the ratio of the flooded runs to the quiet ones measured in the same run
// (goal: 1.2 or less). Needs root, to be another user; without it the flood is skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "OtherUserFlood.h"
#include "ProgramScene.h"

namespace {

constexpr int kRuns = 3;
constexpr size_t kHeld = 64;
// Connections the flood has made before the program starts: it is in full swing.
constexpr size_t kUnderWay = 500;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One start of the program to its meter's read; negative when it failed.
double oneRun(bool flooded, std::string& error) {
  ProgramScene scene;
  std::unique_ptr<vantrel_test::OtherUserFlood> flood;
  if (flooded) {
    scene.setBeforeProgram([&flood](vantrel_test::DevhubdServer& server) {
      flood = std::make_unique<vantrel_test::OtherUserFlood>();
      return flood->start(static_cast<uint16_t>(server.port()), kHeld) && flood->waitForConnections(kUnderWay);
    });
  }
  if (!scene.start(true)) {
    error = scene.error();
    return -1;
  }
  return scene.programToMeterMs();
}

void BM_MeterConnectedUnderFlood(benchmark::State& state) {
  std::vector<double> quiet, flooded;
  for (auto _ : state) {
    std::string error;
    // Alternated, so that what the machine does meanwhile weighs on both alike.
    for (int run = 0; run < kRuns; ++run) {
      const double plain = oneRun(false, error);
      const double underFlood = oneRun(true, error);
      if (plain < 0 || underFlood < 0) {
        state.SkipWithError(error.c_str());
        return;
      }
      quiet.push_back(plain);
      flooded.push_back(underFlood);
    }
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "program start to \"Meter connected\", median of %d: %.0f ms quiet, %.0f ms while another user "
                "floods devhubd; flooded / quiet %.3g (goal <= 1.2)",
                kRuns, median(quiet), median(flooded), median(flooded) / median(quiet));
  benchratios::addLine(line);
  state.counters["quiet_ms"] = median(quiet);
  state.counters["flooded_ms"] = median(flooded);
}
BENCHMARK(BM_MeterConnectedUnderFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHRATIOS_MAIN()
