// Printing a report set from the real program to a CUPS queue of the bench's own, beside `lp`
// handing the same PDF to the same queue: each timed from the moment it is asked (the print
// dialog's Print; lp started) until the scheduler holds the job. The dialog is confirmed once the
// program has its print files ready and the dialog has settled, as by a person who looks at it
// for a moment. All the while the program's main loop is pinged: the longest time it left a ping
// unanswered is printed, from the dialog's Print to the print's end (with its goal) and while
// GTK's print dialog comes up.
#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "MainLoopPing.h"
#include "PrivateCups.h"
#include "ProgramScene.h"
#include "VantrelBuildPaths.h"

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

// The program in the report viewer with all six reports over the default time frame, a queue of
// its own.
struct PrintScene {
  ProgramScene program;
  PrivateCups cups;
  unsigned long mainWindow = 0;
  int pages = 0;
  std::string error;
  fs::path folder, samePdf;
  double longestWhileDialogComesUpMs = 0, longestAfterDialogMs = 0;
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
    // The snapshot is in the set already; the other five reports join it (the daily statistics
    // and the meal events ask for their days or targets in a popover, closed with Done).
    for (const char* report : {"Modal Day", "Logbook", "Meal Event Averages", "Meter Settings", "Daily Statistics"}) {
      if (!choose(report)) return fail(std::string("the tile \"") + report + "\" cannot be chosen");
      if (auto done = screen.waitForText("Done", "", 2000)) {
        screen.click(*done);
        if (!screen.waitUntil([&] { return !screen.find("Done"); }, kWaitMs)) return fail("a popover stays");
      }
    }
    if (!click("View on Screen")) return false;
    const std::regex firstOfPages("1 / ([0-9]+)");
    auto counter = screen.waitFor([&](const ScreenControl& c) { return std::regex_match(c.text, firstOfPages); }, kWaitMs);
    if (!counter) return fail("no report viewer");
    std::smatch m;
    std::regex_match(counter->text, m, firstOfPages);
    pages = std::stoi(m[1]);
    return true;
  }

  // Clicks the tile above the caption `report` until it shows as chosen (the caption is looked
  // for again each time: the screen may still be settling into its place).
  bool choose(const std::string& report) {
    vantrel_test::ScreenDriver& screen = program.screen();
    const auto tileState = [&]() -> std::optional<ScreenControl> {
      auto label = screen.find(report, "CustomLabel");
      if (!label) return std::nullopt;
      const auto tiles = screen.all([&](const ScreenControl& c) {
        return c.type == "MyReportImageView" && label->centreX() >= c.x && label->centreX() < c.x + c.width &&
               label->y >= c.y && label->y < c.y + c.height + 20;
      });
      return tiles.empty() ? std::nullopt : std::optional<ScreenControl>(tiles.front());
    };
    return screen.waitUntil([&] {
      auto tile = tileState();
      if (!tile) return false;
      if (tile->state == "selected") return true;
      screen.click(*tile);
      return screen.waitUntil([&] {
        auto now = tileState();
        return now && now->state == "selected";
      }, 3000);
    }, kWaitMs);
  }

  bool click(const std::string& text) {
    auto control = program.screen().waitForText(text, "CustomButton", kWaitMs);
    if (!control || !program.screen().click(*control)) return fail("no button \"" + text + "\"");
    return true;
  }

  bool fail(const std::string& why) {
    error = why;
    program.screen().screenshot(VANTREL_BINARY_DIR "/artefacts/print_to_queue_bench-failure.png");
    return false;
  }
  double failed(const std::string& why) {
    error = why;
    return -1;
  }

  // One print from the viewer; the seconds from the dialog's Print to the job held by the
  // scheduler, or a negative number when a step did not come. The main loop is pinged from the
  // viewer's Print until the dialog has settled (GTK builds and fills it), and from the dialog's
  // Print until the program is done with the print.
  double printOnce() {
    vantrel_test::ScreenDriver& screen = program.screen();
    const int before = jobsHeld();
    MainLoopPing dialogUp(screen.display(), mainWindow);
    dialogUp.start();
    if (!click("Print")) return -1;
    std::vector<unsigned long> dialogs;
    if (!screen.waitUntil([&] { return !(dialogs = screen.windowsTitled("^Print$")).empty(); }, kWaitMs)) return failed("no print dialog");
    if (!screen.waitUntil([&] { return complete(folder / "color.pdf") && complete(folder / "blackAndWhite.pdf"); }, kWaitMs)) {
      return failed("the print files were not written");
    }
    // A person looks at the dialog for a moment: it has settled (filled in the printer's options).
    screen.waitUntil([&] { return dialogUp.quietFor(500); }, kWaitMs);
    dialogUp.stop();
    // The file the dialog prints as it comes up (the colour preference is black and white).
    if (!fs::exists(samePdf)) fs::copy_file(folder / "blackAndWhite.pdf", samePdf);
    // Clicked with the mouse: a key would hold the button down a quarter of a second first.
    int x = 0, y = 0, width = 0, height = 0;
    if (!windowOrigin(screen.display(), dialogs.front(), x, y, width, height)) return failed("the print dialog cannot be measured");
    // GTK puts it in the dialog's bottom right-hand corner.
    x += width - 55;
    y += height - 30;
    MainLoopPing printing(screen.display(), mainWindow);
    printing.start();
    const auto asked = std::chrono::steady_clock::now();
    clickAt(screen.display(), x, y);
    if (!waitForJob(before)) return failed("no job reached the queue: " + cups.log());
    const double seconds = secondsSince(asked);
    // The program is done with the print once its files are gone.
    screen.waitUntil([&] { return !fs::exists(folder / "color.pdf") && !fs::exists(folder / "blackAndWhite.pdf"); }, kWaitMs);
    printing.stop();
    for (const MainLoopPing* ping : {&dialogUp, &printing}) {
      if (!ping->error().empty()) return failed(ping->error());
    }
    longestWhileDialogComesUpMs = std::max(longestWhileDialogComesUpMs, dialogUp.longestMs());
    longestAfterDialogMs = std::max(longestAfterDialogMs, printing.longestMs());
    pingsAnswered += dialogUp.answered() + printing.answered();
    return seconds;
  }

  // GTK's print dialog in a bare GTK program on the same display and queues: the longest time
  // its main loop left a ping unanswered while the dialog came up and settled; negative when a
  // step did not come.
  double bareDialogOnce() {
    vantrel_test::ScreenDriver& screen = program.screen();
    ChildProcess bare;
    if (!bare.start(VANTREL_BINARY_DIR "/bin/bare_print_dialog", {}, {{"CUPS_SERVER", cups.server()}, {"NO_AT_BRIDGE", "1"}}) ||
        !bare.waitForOutput("shown\n", kWaitMs)) {
      return failed("the bare print dialog did not start: " + bare.output());
    }
    const auto windows = screen.windowsTitled("^bare print dialog$");
    if (windows.empty()) return failed("no bare print dialog window");
    MainLoopPing ping(screen.display(), windows.front());
    ping.start();
    const size_t shownAt = bare.output().size();
    bare.writeInput("print\n");
    if (!bare.waitForOutput("dialog shown\n", kWaitMs, shownAt)) return failed("GTK's print dialog did not show");
    screen.waitUntil([&] { return ping.quietFor(500); }, kWaitMs);
    ping.stop();
    bare.closeInput();
    bare.wait();
    return ping.longestMs();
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
  // GTK's own dialog, for comparison with the time the dialog takes to come up in the program.
  double bareDialogMs = 0;
  for (int run = 0; run < 5; ++run) bareDialogMs = std::max(bareDialogMs, s->bareDialogOnce());
  char line[400];
  std::snprintf(line, sizeof line,
                "main loop's longest unanswered ping (%d pings): from the dialog's Print to the print's end %.0f ms "
                "(goal <= 100 ms); from the viewer's Print until GTK's print dialog has settled %.0f ms "
                "(GTK's print dialog coming up in a bare GTK program: %.0f ms)",
                s->pingsAnswered, s->longestAfterDialogMs, s->longestWhileDialogComesUpMs, bareDialogMs);
  benchratios::addLine(line);
  state.counters["after_dialog_ms"] = s->longestAfterDialogMs;
  state.counters["dialog_coming_up_ms"] = s->longestWhileDialogComesUpMs;
  state.counters["bare_gtk_dialog_ms"] = bareDialogMs;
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
