#pragma once
// The baseline of the device server's benchmarks: a writer and a reader thread per client,
// started once, moving the bytes of one full read over plain loopback sockets in every
// iteration (state.range(0) clients).
#include <benchmark/benchmark.h>

void plainLoopbackSameBytes(benchmark::State& state);
