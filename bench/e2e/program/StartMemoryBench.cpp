// The program's memory once it has started (no meter attached, its first screen shown), beside a
// bare GTK window on the same X server and the pictures of the program's bundle at the scale in
// use (decoded, four bytes a pixel; their twins for twice the scale are not decoded at scale 1).
// Prints the resident memory of each and how far the program lies above the window and the
// pictures (goal: 10 MB or less).
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BenchRatios.h"
#include "ProgramScene.h"
#include "VantrelBuildPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;
// After the first screen shows: its timers settle and late pictures come.
constexpr auto kSettle = std::chrono::seconds(5);

double mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// Resident memory of a process in bytes (VmRSS); 0 when it cannot be read.
double residentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

// The decoded size of the bundle's pictures at the plain scale (the "@2x" twins left out).
double picturesBytes() {
  double bytes = 0;
  const fs::path folder = VANTREL_BINARY_DIR "/Vantrel Obrixa.app/Contents/Resources/image";
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.find("@2x") != std::string::npos) continue;
    int width = 0, height = 0;
    if (gdk_pixbuf_get_file_info(entry.path().c_str(), &width, &height)) bytes += 4.0 * width * height;
  }
  return bytes;
}

void BM_MemoryAtStart(benchmark::State& state) {
  for (auto _ : state) {
    ProgramScene scene;
    if (!scene.start(false)) {
      state.SkipWithError(scene.error().c_str());
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const double program = residentBytes(scene.program().pid());
    vantrel_test::ChildProcess window;
    const fs::path root = scene.root();
    if (!window.start(VANTREL_BINARY_DIR "/bin/bare_gtk_window", {},
                      {{"NO_AT_BRIDGE", "1"}, {"HOME", (root / "home").string()}, {"XDG_RUNTIME_DIR", (root / "run-user").string()},
                       {"TMPDIR", (root / "tmp").string()}, {"LANG", "en_US.UTF-8"}, {"TZ", "UTC"}}) ||
        !window.waitForOutput("shown\n", kWaitMs)) {
      state.SkipWithError("the bare GTK window did not show");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const double bare = residentBytes(window.pid());
    const double pictures = picturesBytes();
    const double above = program - bare - pictures;
    char line[240];
    std::snprintf(line, sizeof line,
                  "memory at start: program %.1f MB, bare GTK window %.1f MB, bundle pictures at scale 1 %.1f MB; "
                  "program above window and pictures: %.1f MB (goal <= 10 MB)",
                  mb(program), mb(bare), mb(pictures), mb(above));
    benchratios::addLine(line);
    state.counters["program_mb"] = mb(program);
    state.counters["bare_window_mb"] = mb(bare);
    state.counters["pictures_mb"] = mb(pictures);
    state.counters["above_mb"] = mb(above);
    window.signal(SIGTERM);
    window.wait();
  }
}
BENCHMARK(BM_MemoryAtStart)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHRATIOS_MAIN()
