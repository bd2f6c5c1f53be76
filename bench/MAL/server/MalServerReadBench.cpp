// 5 and 20 clients reading a full standard collection at once from a devhubd of their own (the
// real program, logging at its default level to its log file), beside pushing the same bytes to
// as many readers over plain loopback sockets. Both sides keep their threads and buffers from
// one iteration to the next, so each times only the moving of the bytes. Detached (-x), devhubd
// logs to the system log: timed with a stand-in log daemon reading its socket, and with no log
// socket at all.
#include <benchmark/benchmark.h>

#include "BenchRatios.h"
#include "LoopbackBaseline.h"
#include "ServedCollection.h"

namespace {

void clientsReadFullCollection(benchmark::State& state, ServerLogging logging) {
  ServedCollection served(static_cast<int>(state.range(0)), logging);
  served.timeReads(state);
}

void BM_DevhubdClientsReadFullCollection(benchmark::State& state) {
  clientsReadFullCollection(state, ServerLogging::kStandardOutput);
}

void BM_DetachedDevhubdClientsReadFullCollection(benchmark::State& state) {
  clientsReadFullCollection(state, ServerLogging::kSystemLog);
}

void BM_DetachedDevhubdWithoutLogSocket(benchmark::State& state) {
  clientsReadFullCollection(state, ServerLogging::kNoLogSocket);
}

void BM_PlainLoopbackSameBytes(benchmark::State& state) { plainLoopbackSameBytes(state); }

BENCHMARK(BM_DevhubdClientsReadFullCollection)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetachedDevhubdClientsReadFullCollection)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetachedDevhubdWithoutLogSocket)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopbackSameBytes)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kRatios = [] {
  using benchratios::Clock;
  benchratios::addRatio("devhubd / plain loopback, 5 clients", "BM_DevhubdClientsReadFullCollection/5/real_time",
                        "BM_PlainLoopbackSameBytes/5/real_time", 5, Clock::Real);
  benchratios::addRatio("devhubd -x (system log) / plain loopback, 5 clients",
                        "BM_DetachedDevhubdClientsReadFullCollection/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time",
                        5, Clock::Real);
  benchratios::addRatio("devhubd -x (no log socket) / plain loopback, 5 clients",
                        "BM_DetachedDevhubdWithoutLogSocket/5/real_time", "BM_PlainLoopbackSameBytes/5/real_time", 5,
                        Clock::Real);
  benchratios::addRatio("devhubd / plain loopback, 20 clients", "BM_DevhubdClientsReadFullCollection/20/real_time",
                        "BM_PlainLoopbackSameBytes/20/real_time", 6, Clock::Real);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
