// devhubd's log with a live reader: 5 clients reading a full standard collection at once from a
// detached devhubd (-x) whose system log a stand-in log daemon reads as fast as it can, at the
// default level and at the debug level (a line for every frame sent), beside pushing the same
// bytes to as many readers over plain loopback sockets. The default level must not cost more
// than 5 times the plain transfer; the debug level's figure is reported, with the log messages
// and bytes the reader took per read (lines written together go several to a message) and the
// lines the level's budget held back.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchRatios.h"
#include "Eventually.h"
#include "LogQueue.h"
#include "LoopbackBaseline.h"
#include "ServedCollection.h"

namespace {

// Waits (untimed) for the server's report of the lines its budget held back since `notSentBefore`,
// or until such a report is overdue.
void awaitHeldReport(const StandInLogDaemon& daemon, size_t notSentBefore) {
  vantrel_test::eventually([&] { return daemon.linesNotSent() != notSentBefore; }, LogQueue::kHeldReportMs + 500, 20);
}

void clientsRead(benchmark::State& state, ServerLogging logging, const std::vector<std::string>& arguments) {
  ServedCollection served(static_cast<int>(state.range(0)), logging, arguments);
  const StandInLogDaemon* daemon = served.logDaemon();
  const size_t messagesBefore = daemon != nullptr ? daemon->messages() : 0;
  const size_t bytesBefore = daemon != nullptr ? daemon->bytes() : 0;
  const size_t linesBefore = daemon != nullptr ? daemon->lines() : 0;
  const size_t notSentBefore = daemon != nullptr ? daemon->linesNotSent() : 0;
  const double reads = served.timeReads(state);
  if (daemon != nullptr && reads > 0) {
    // Lines held back in the last second of the reads are said up to a second after it.
    if (daemon->lines() != linesBefore) awaitHeldReport(*daemon, notSentBefore);
    state.counters["log msgs/read"] = static_cast<double>(daemon->messages() - messagesBefore) / reads;
    state.counters["log bytes/read"] = static_cast<double>(daemon->bytes() - bytesBefore) / reads;
    state.counters["log lines/read"] = static_cast<double>(daemon->lines() - linesBefore) / reads;
    // Held back by the level's budget (or dropped): said by the server, at most once a second.
    state.counters["lines held/read"] = static_cast<double>(daemon->linesNotSent() - notSentBefore) / reads;
  }
}

void BM_DetachedDefaultLevelLiveLogReader(benchmark::State& state) { clientsRead(state, ServerLogging::kSystemLog, {}); }

void BM_DetachedDebugLevelLiveLogReader(benchmark::State& state) {
  clientsRead(state, ServerLogging::kSystemLog, {"-v"});
}

void BM_DebugLevelToStandardOutput(benchmark::State& state) {
  clientsRead(state, ServerLogging::kStandardOutput, {"-v"});
}

void BM_PlainLoopbackSameBytes(benchmark::State& state) { plainLoopbackSameBytes(state); }

BENCHMARK(BM_DetachedDefaultLevelLiveLogReader)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetachedDebugLevelLiveLogReader)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DebugLevelToStandardOutput)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopbackSameBytes)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kRatios = [] {
  using benchratios::Clock;
  benchratios::addRatio("devhubd -x, default level, live log reader / plain loopback, 5 clients",
                        "BM_DetachedDefaultLevelLiveLogReader/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time", 5,
                        Clock::Real);
  // The debug level: reported, no goal.
  benchratios::addRatio("devhubd -x, debug level, live log reader / plain loopback, 5 clients",
                        "BM_DetachedDebugLevelLiveLogReader/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time", 0,
                        Clock::Real);
  benchratios::addRatio("devhubd, debug level, standard output to a file / plain loopback, 5 clients",
                        "BM_DebugLevelToStandardOutput/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time", 0,
                        Clock::Real);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
