// From plugging in the simulated insulin-calculator meter (its default scenario) to the end of
// the full read at a client of devhubd, 30 times: a read that stalls on the way (a frame held
// back by the network, a late answer) shows as a slowest run far from the median. Prints the
// fastest, median and slowest run and their ratios, with what the scheduler says of each run (on
// a loaded machine a slow run can be one whose processes were ready but not run), and the same
// ratios of a baseline timed after each run: as many bare round trips between two processes as a
// read has commands, which shows what the machine's own hand-offs vary by at that time.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "MalRawClient.h"
#include "ProcessPingPong.h"
#include "ProcessSchedStat.h"

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::MalRawClient;

constexpr int kRuns = 30;
constexpr int kDeadlineMs = 60000;
// About one per command of a full read of the default scenario.
constexpr int kRoundTrips = 45;

struct Run {
  double ms = 0;
  double runMs = 0;   // the three processes on a CPU
  double waitMs = 0;  // the three processes runnable, waiting for a CPU
};

uint16_t attachedRef(const MalFrame& attach) { return vantrel_test::payloadU16(attach, 0); }

double msOf(int64_t ns) { return static_cast<double>(ns) / 1e6; }

double loadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

bool unplug(DosaltoSimMeter& meter, MalRawClient& client) {
  meter.control("unplug");
  return client.receiveCommand(kClientCmmdMeterDetach, kDeadlineMs).has_value();
}

// Times plugging the meter in until the client has read all of it; a negative time when a step
// did not come.
double plugInToReadMs(DosaltoSimMeter& meter, MalRawClient& client) {
  const auto start = std::chrono::steady_clock::now();
  meter.control("plug");
  std::optional<MalFrame> attach = client.receiveCommand(kClientCmmdMeterAttach, kDeadlineMs);
  if (!attach || client.readMeter(attachedRef(*attach), kDeadlineMs).empty()) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// `runs` and `baseline` sorted by time.
void report(const std::vector<Run>& runs, const std::vector<double>& baseline, double coldMs, double loadBefore) {
  const Run &fastest = runs.front(), &median = runs[runs.size() / 2], &slowest = runs.back();
  char line[512];
  std::snprintf(line, sizeof line,
                "plug-in to read complete over %zu runs: min %.1f ms, median %.1f ms, max %.1f ms; "
                "slowest / median %.3g (goal <= 2), median / fastest %.3g (goal <= 2.5)",
                runs.size(), fastest.ms, median.ms, slowest.ms, slowest.ms / median.ms, median.ms / fastest.ms);
  benchratios::addLine(line);
  if (baseline.size() == runs.size()) {
    const double median = baseline[baseline.size() / 2];
    std::snprintf(line, sizeof line,
                  "baseline, %d round trips between two processes after each run: min %.2f ms, median %.2f ms, "
                  "max %.2f ms; slowest / median %.3g, median / fastest %.3g",
                  kRoundTrips, baseline.front(), median, baseline.back(), baseline.back() / median,
                  median / baseline.front());
    benchratios::addLine(line);
  }
  std::snprintf(line, sizeof line,
                "load average %.1f before the runs, %.1f after, on %ld CPUs; the first plug-in after start "
                "(untimed): %.1f ms",
                loadBefore, loadAverage(), sysconf(_SC_NPROCESSORS_ONLN), coldMs);
  benchratios::addLine(line);
  if (!ProcessSchedStat::available()) return;
  // Summed over every thread of devhubd, metersim and the client, so waits that overlap count
  // more than once: the split is a guide to where the time went, not a second result.
  std::snprintf(line, sizeof line,
                "devhubd, metersim and client on a CPU / runnable but waiting for one: median run %.1f / %.1f ms, "
                "slowest run %.1f / %.1f ms",
                median.runMs, median.waitMs, slowest.runMs, slowest.waitMs);
  benchratios::addLine(line);
}

void BM_PlugInToReadComplete(benchmark::State& state) {
  const double loadBefore = loadAverage();
  ProcessPingPong pingPong;  // forked before any thread of the run
  DevhubdServer server;
  const std::string bus = server.root() + "/usb-bus";
  mkdir(bus.c_str(), 0700);
  setenv("VANTREL_USB_BUS", bus.c_str(), 1);
  if (!server.start({"-p", std::to_string(DevhubdServer::freePort())})) {
    state.SkipWithError("devhubd did not start");
    return;
  }
  MalRawClient client;
  if (!client.connect(server.port()) || client.login(server.keys().readOnly) != 0) {
    state.SkipWithError("no client login");
    return;
  }
  DosaltoSimMeter meter;
  if (!meter.start(bus, "meter1", vantrel_test::defaultDosaltoScenario()) ||
      !client.receiveCommand(kClientCmmdMeterAttach, kDeadlineMs)) {
    state.SkipWithError("the simulated meter did not attach");
    return;
  }
  // The first plug-in pays what is done once (buffers, the connection's window): timed apart.
  const double coldMs = unplug(meter, client) ? plugInToReadMs(meter, client) : -1;
  ProcessSchedStat scheduler({server.pid(), meter.pid(), 0});
  std::vector<Run> runs;
  std::vector<double> baseline;
  for (auto _ : state) {
    const bool unplugged = unplug(meter, client);
    const ProcessSchedStat::Sample before = scheduler.sample();
    const double ms = unplugged ? plugInToReadMs(meter, client) : -1;
    const ProcessSchedStat::Sample after = scheduler.sample();
    if (coldMs < 0 || ms < 0) {
      state.SkipWithError("the meter was not read");
      break;
    }
    state.SetIterationTime(ms / 1000);
    runs.push_back({ms, msOf(after.runNs - before.runNs), msOf(after.waitNs - before.waitNs)});
    const double bareMs = pingPong.roundTripsMs(kRoundTrips);
    if (bareMs >= 0) baseline.push_back(bareMs);
  }
  meter.quit();
  unsetenv("VANTREL_USB_BUS");
  if (runs.size() < 2) return;
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  state.counters["min_ms"] = runs.front().ms;
  state.counters["median_ms"] = runs[runs.size() / 2].ms;
  state.counters["max_ms"] = runs.back().ms;
  std::sort(baseline.begin(), baseline.end());
  report(runs, baseline, coldMs, loadBefore);
}
BENCHMARK(BM_PlugInToReadComplete)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHRATIOS_MAIN()
