// The program's memory once it has started (no meter attached, its first screen shown), beside a
// bare GTK window on the same X server and the pictures of the program's bundle at the scale in
// use (decoded, four bytes a pixel; their twins for twice the scale are not decoded at scale 1).
// Prints, for each, its resident memory and the pages it wrote itself, and how far the program
// lies above the window and the pictures by both (goal: 10 MB or less). Resident memory also holds
// the pages read from the libraries' and fonts' files, shared with every program that uses them
// and dropped by the system when it needs room: the program links libraries a bare window does
// not (XML, dates and numbers; printing, PDF reading and transfers are loaded when first used),
// so the written pages say more about what it keeps for itself.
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

// A process's memory in bytes.
struct Memory {
  double resident = 0;
  // The pages it wrote: its heap, the pictures it decoded, the libraries' data it changed, and the
  // shared-memory images it hands the X server.
  double written = 0;
};

// The process's memory (zero where it cannot be read).
Memory memoryOf(pid_t pid) {
  Memory memory;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find(" kB") == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    const double bytes = std::stod(line.substr(colon + 1)) * 1024.0;
    if (name == "Rss") memory.resident = bytes;
    if (name == "Private_Dirty" || name == "Shared_Dirty") memory.written += bytes;
  }
  return memory;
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
    const Memory program = memoryOf(scene.program().pid());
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
    const Memory bare = memoryOf(window.pid());
    const double pictures = picturesBytes();
    const double residentAbove = program.resident - bare.resident - pictures;
    const double writtenAbove = program.written - bare.written - pictures;
    char line[600];
    std::snprintf(line, sizeof line,
                  "memory at start (bundle pictures at scale 1: %.1f MB):\n"
                  "  resident: program %.1f MB, bare GTK window %.1f MB; program above window and pictures: %.1f MB "
                  "(goal <= 10 MB)\n"
                  "  pages written: program %.1f MB, bare GTK window %.1f MB; program above window and pictures: %.1f MB "
                  "(goal <= 10 MB)",
                  mb(pictures), mb(program.resident), mb(bare.resident), mb(residentAbove), mb(program.written),
                  mb(bare.written), mb(writtenAbove));
    benchratios::addLine(line);
    state.counters["program_mb"] = mb(program.resident);
    state.counters["bare_window_mb"] = mb(bare.resident);
    state.counters["pictures_mb"] = mb(pictures);
    state.counters["above_mb"] = mb(residentAbove);
    state.counters["written_above_mb"] = mb(writtenAbove);
    window.signal(SIGTERM);
    window.wait();
  }
}
BENCHMARK(BM_MemoryAtStart)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHRATIOS_MAIN()
