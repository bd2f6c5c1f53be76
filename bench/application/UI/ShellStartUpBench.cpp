// Start-up of the application to its first drawn main window (delegate, menus, main window and
// layout, header, splash, the first screen, the four splash ticks on the virtual clock, the
// window drawn), beside drawing the same main window alone. The counter "ratio" is start-up over
// drawing alone, both measured in this run: the cost of everything start-up does besides drawing.
#include <benchmark/benchmark.h>

#include <chrono>

#include "AppHarness.h"

using vantrel::testing::AppHarness;

namespace {

double drawOnceSeconds(kit::Window& window) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(window.snapshot());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least time of a few draws of the started main window: the baseline.
double drawingAloneSeconds() {
  AppHarness app;
  app.launch();
  app.skipSplash();
  double best = 1e9;
  for (int i = 0; i < 20; ++i) best = std::min(best, drawOnceSeconds(app.mainWindow()));
  return best;
}

void BM_StartUpToFirstDrawnMainWindow(benchmark::State& state) {
  const double baseline = drawingAloneSeconds();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<AppHarness>();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    app->launch();
    app->skipSplash();
    benchmark::DoNotOptimize(app->mainWindow().snapshot());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / baseline;
  state.counters["drawing_alone_ms"] = baseline * 1000;
}
BENCHMARK(BM_StartUpToFirstDrawnMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DrawMainWindowAlone(benchmark::State& state) {
  AppHarness app;
  app.launch();
  app.skipSplash();
  for (auto _ : state) benchmark::DoNotOptimize(app.mainWindow().snapshot());
}
BENCHMARK(BM_DrawMainWindowAlone)->Unit(benchmark::kMillisecond);

}  // namespace
