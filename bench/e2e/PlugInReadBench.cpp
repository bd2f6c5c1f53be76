// From plugging in the simulated insulin-calculator meter (its default scenario) to the end of
// the full read at a client of devhubd, 30 times: a read that stalls on the way (a frame held
// back by the network, a late answer) shows as a slowest run far from the median. Prints the
// fastest, median and slowest run and their ratios.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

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

namespace {

using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::MalRawClient;

constexpr int kRuns = 30;
constexpr int kDeadlineMs = 60000;

uint16_t attachedRef(const MalFrame& attach) { return vantrel_test::payloadU16(attach, 0); }

void BM_PlugInToReadComplete(benchmark::State& state) {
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
  std::vector<double> ms;
  for (auto _ : state) {
    meter.control("unplug");
    if (!client.receiveCommand(kClientCmmdMeterDetach, kDeadlineMs)) {
      state.SkipWithError("no detach");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    meter.control("plug");
    std::optional<MalFrame> attach = client.receiveCommand(kClientCmmdMeterAttach, kDeadlineMs);
    if (!attach || client.readMeter(attachedRef(*attach), kDeadlineMs).empty()) {
      state.SkipWithError("no read");
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
  }
  meter.quit();
  unsetenv("VANTREL_USB_BUS");
  if (ms.size() < 2) return;
  std::sort(ms.begin(), ms.end());
  const double fastest = ms.front(), median = ms[ms.size() / 2], slowest = ms.back();
  state.counters["min_ms"] = fastest;
  state.counters["median_ms"] = median;
  state.counters["max_ms"] = slowest;
  char line[256];
  std::snprintf(line, sizeof line,
                "plug-in to read complete over %zu runs: min %.1f ms, median %.1f ms, max %.1f ms; "
                "slowest / median %.3g (goal <= 2), median / fastest %.3g (goal <= 2.5)",
                ms.size(), fastest, median, slowest, slowest / median, median / fastest);
  benchratios::addLine(line);
}
BENCHMARK(BM_PlugInToReadComplete)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHRATIOS_MAIN()
