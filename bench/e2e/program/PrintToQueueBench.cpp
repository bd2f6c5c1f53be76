// Printing a report set from the real program to a CUPS queue of the bench's own, beside `lp`
// handing the same PDF to the same queue: each timed from the moment it is asked (the print
// dialog's Print; lp started) until the scheduler holds the job. The dialog is confirmed once the
// program has its print files ready, as by a person who looks at the dialog for a moment. All the
// while (from the viewer's Print to the job queued) the program's main loop is pinged: the
// longest time it left a ping unanswered is printed with its goal.
#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "MainLoopPing.h"
#include "PrivateCups.h"
#include "ProgramScene.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::ChildProcess;
using vantrel_test::PrivateCups;
using vantrel_test::ScreenControl;

constexpr int kWaitMs = 120000;
const std::string kQueue = "Ward";

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The jobs the scheduler holds for the queue, whatever their state.
int jobsHeld() {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(count, jobs);
  return count;
}

// True once the scheduler holds more than `before` jobs (asked as often as it answers).
bool waitForJob(int before) {
  const auto start = std::chrono::steady_clock::now();
  while (jobsHeld() <= before) {
    if (secondsSince(start) * 1000 > kWaitMs) return false;
  }
  return true;
}

// A PDF that cairo has finished: its trailer is written.
bool complete(const fs::path& pdf) {
  std::ifstream in(pdf, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 16) return false;
  in.seekg(size - 16);
  std::string tail(16, '\0');
  in.read(tail.data(), 16);
  return tail.find("%%EOF") != std::string::npos;
}

// The program in the report viewer with a report set of several pages, a queue of its own.
struct PrintScene {
  ProgramScene program;
  PrivateCups cups;
  unsigned long mainWindow = 0;
  int pages = 0;
  std::string error;
  fs::path folder, samePdf;
  double longestUnansweredMs = 0;
  int pingsAnswered = 0;

  bool start() {
    if (!PrivateCups::available()) return fail("needs cupsd, the CUPS tools and cups-filters");
    if (!cups.start(error) || !cups.addQueue(kQueue, true, error)) return false;
    setenv("CUPS_SERVER", cups.server().c_str(), 1);
    cupsSetServer(nullptr);
    if (!program.start(true, {{"CUPS_SERVER", cups.server()}})) return fail(program.error());
    vantrel_test::ScreenDriver& screen = program.screen();
    folder = program.root() / "Applications/Vantrel Obrixa";
    samePdf = fs::path(cups.folder()) / "same.pdf";
    const auto windows = screen.windowsTitled("^Vantrel Obrixa$");
    if (windows.empty()) return fail("no main window");
    mainWindow = windows.front();
    // The create reports screen, the logbook added to the set, the set viewed on screen.
    if (!screen.waitUntil([&] {
          if (screen.waitForText("Patient name on reports", "CustomLabel", 3000)) return true;
          auto item = screen.waitFor([](const ScreenControl& c) { return c.text == "Create Reports" && c.width < 300; }, 3000);
          if (item) screen.click(*item);
          return false;
        }, kWaitMs)) {
      return fail("no create reports screen");
    }
    auto logbook = screen.waitForText("Logbook", "CustomLabel", kWaitMs);
    if (!logbook) return fail("no logbook tile");
    auto tile = screen.waitFor([&](const ScreenControl& c) {
      return c.type == "MyReportImageView" && logbook->centreX() >= c.x && logbook->centreX() < c.x + c.width;
    });
    if (!tile || !screen.click(*tile)) return fail("the logbook tile cannot be chosen");
    if (!click("View on Screen")) return false;
    const std::regex firstOfPages("1 / ([0-9]+)");
    auto counter = screen.waitFor([&](const ScreenControl& c) { return std::regex_match(c.text, firstOfPages); }, kWaitMs);
    if (!counter) return fail("no report viewer");
    std::smatch m;
    std::regex_match(counter->text, m, firstOfPages);
    pages = std::stoi(m[1]);
    return true;
  }

  bool click(const std::string& text) {
    auto control = program.screen().waitForText(text, "CustomButton", kWaitMs);
    if (!control || !program.screen().click(*control)) return fail("no button \"" + text + "\"");
    return true;
  }

  bool fail(const std::string& why) {
    error = why;
    return false;
  }
  double failed(const std::string& why) {
    error = why;
    return -1;
  }

  // One print from the viewer; the seconds from the dialog's Print to the job held by the
  // scheduler, or a negative number when a step did not come.
  double printOnce() {
    vantrel_test::ScreenDriver& screen = program.screen();
    MainLoopPing ping(screen.display(), mainWindow);
    ping.start();
    const int before = jobsHeld();
    if (!click("Print")) return -1;
    std::vector<unsigned long> dialogs;
    if (!screen.waitUntil([&] { return !(dialogs = screen.windowsTitled("^Print$")).empty(); }, kWaitMs)) return failed("no print dialog");
    if (!screen.waitUntil([&] { return complete(folder / "color.pdf") && complete(folder / "blackAndWhite.pdf"); }, kWaitMs)) {
      return failed("the print files were not written");
    }
    // The file the dialog prints as it comes up (the colour preference is black and white).
    if (!fs::exists(samePdf)) fs::copy_file(folder / "blackAndWhite.pdf", samePdf);
    screen.focus(dialogs.front());
    const auto asked = std::chrono::steady_clock::now();
    screen.key("alt+p");
    if (!waitForJob(before)) return failed("no job reached the queue: " + cups.log());
    const double seconds = secondsSince(asked);
    // The program is done with the print once its files are gone.
    screen.waitUntil([&] { return !fs::exists(folder / "color.pdf") && !fs::exists(folder / "blackAndWhite.pdf"); }, kWaitMs);
    ping.stop();
    if (!ping.error().empty()) return failed(ping.error());
    longestUnansweredMs = std::max(longestUnansweredMs, ping.longestMs());
    pingsAnswered += ping.answered();
    return seconds;
  }

  // `lp` with the same file; the seconds from its start to the job held by the scheduler.
  double lpOnce() {
    const int before = jobsHeld();
    ChildProcess lp;
    const auto asked = std::chrono::steady_clock::now();
    if (!lp.start("/usr/bin/lp", {"-d", kQueue, samePdf.string()}, {{"CUPS_SERVER", cups.server()}})) return -1;
    if (!waitForJob(before)) return failed("lp's job did not reach the queue: " + lp.output());
    const double seconds = secondsSince(asked);
    lp.wait();
    return seconds;
  }
};

PrintScene*& scene() {
  static PrintScene* started = nullptr;
  return started;
}

// The scene, started on first use; null (with the reason given to `state`) when it cannot be.
PrintScene* sceneFor(benchmark::State& state) {
  static std::string failure;
  if (!scene() && failure.empty()) {
    auto made = std::make_unique<PrintScene>();
    if (made->start()) {
      scene() = made.release();
      benchratios::addLine("report set printed: " + std::to_string(scene()->pages) + " pages");
    } else {
      failure = made->error.empty() ? "the scene did not start" : made->error;
    }
  }
  if (!scene()) state.SkipWithError(failure.c_str());
  return scene();
}

void timeEach(benchmark::State& state, double (PrintScene::*once)()) {
  PrintScene* s = sceneFor(state);
  if (!s) return;
  for (auto _ : state) {
    const double seconds = (s->*once)();
    if (seconds < 0) {
      state.SkipWithError(s->error.c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_PrintFromTheProgramToQueued(benchmark::State& state) { timeEach(state, &PrintScene::printOnce); }
BENCHMARK(BM_PrintFromTheProgramToQueued)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LpOfTheSamePdfToQueued(benchmark::State& state) { timeEach(state, &PrintScene::lpOnce); }
BENCHMARK(BM_LpOfTheSamePdfToQueued)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reports the main loop's longest silence and ends the scene.
void BM_MainLoopLongestUnanswered(benchmark::State& state) {
  PrintScene* s = sceneFor(state);
  if (!s) return;
  for (auto _ : state) {
  }
  char line[160];
  std::snprintf(line, sizeof line, "main loop's longest unanswered ping during the prints: %.0f ms (%d pings answered; goal <= 100 ms)",
                s->longestUnansweredMs, s->pingsAnswered);
  benchratios::addLine(line);
  state.counters["longest_unanswered_ms"] = s->longestUnansweredMs;
  delete s;
  scene() = nullptr;
}
BENCHMARK(BM_MainLoopLongestUnanswered)->Iterations(1);

const bool ratios = [] {
  benchratios::addRatio("print of the set to job queued / lp of the same PDF", "BM_PrintFromTheProgramToQueued/iterations:5/manual_time",
                        "BM_LpOfTheSamePdfToQueued/iterations:5/manual_time", 1.5, benchratios::Clock::Real);
  return true;
}();

}  // namespace

BENCHRATIOS_MAIN()
