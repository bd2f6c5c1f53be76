// How often the suite's programs wake up when nothing happens, over a 30 s window: the real
// program on an X server of its own with a simulated meter attached through devhubd (read and
// shown, then left alone), that devhubd, a second devhubd with no meter, and a bare GTK window on
// the same screen as the baseline. Counts every thread's context switches (from /proc) at the
// start and end of the window and prints them per process and per thread.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "ScreenDriver.h"
#include "ThreadWakeups.h"
#include "VantrelBuildPaths.h"

namespace {

using vantrel_test::ChildProcess;
using vantrel_test::DevhubdServer;
using vantrel_test::DosaltoSimMeter;
using vantrel_test::ScreenDriver;
namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;
// After the read is shown: the read's last steps and the screen's first timers settle.
constexpr auto kSettle = std::chrono::seconds(5);
constexpr auto kWindow = std::chrono::seconds(30);

// Starts `program` with its output (the program's log) in `logPath`.
bool startLogged(ChildProcess& process, const std::string& program, const fs::path& logPath,
                 const ChildProcess::Environment& environment = {}) {
  return process.start("/bin/sh", {"-c", "exec \"$0\" >\"$1\" 2>&1", program, logPath.string()}, environment);
}

// The last lines of a log file.
std::string tail(const fs::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// Everything the idle window needs, started in order; `error` says which step failed.
struct IdleScene {
  ScreenDriver screen;
  DevhubdServer withMeter, withoutMeter;
  std::unique_ptr<DosaltoSimMeter> meter;
  ChildProcess program, bareWindow;
  std::string error;

  bool start() {
    if (!fs::exists("/usr/bin/Xvfb")) return fail("needs Xvfb");
    if (std::getenv("FONTCONFIG_FILE") == nullptr) {
      setenv("FONTCONFIG_FILE", (vantrel_test::sourceDir() + "/resources/fonts/fonts.conf").c_str(), 1);
    }
    if (!screen.startDisplay(error)) return false;
    const fs::path root = withMeter.root();
    screen.setMapFile(root / "control-map.txt");
    const fs::path bus = root / "usb-bus", scenario = root / "scenario.json";
    fs::create_directories(bus);
    fs::create_directories(root / "home");
    fs::create_directories(root / "run-user");
    fs::permissions(root / "run-user", fs::perms::owner_all);
    fs::create_directories(root / "Library/Preferences");
    // The update check of a meter connection goes to a local port where nothing listens.
    std::ofstream(root / "Library/Preferences/com.merinth.VantrelObrixa.settings")
        << "updateServiceHost 127.0.0.1:" << DevhubdServer::freePort() << "\r\n";
    // A meter set up, its clock at this moment: the program shows its read and asks nothing.
    DosaltoMeterModel model;
    if (!vantrel_test::defaultDosaltoMeter(model, time(nullptr), 1, error)) return false;
    if (!vantrel_test::writeDosaltoScenario(scenario.string(), model)) return fail("no scenario file");
    withMeter.setEnvironment("VANTREL_USB_BUS", bus.string());
    if (!withMeter.start({"-p", std::to_string(DevhubdServer::freePort())})) return fail("devhubd: " + withMeter.log());
    const fs::path emptyBus = fs::path(withoutMeter.root()) / "usb-bus";
    fs::create_directories(emptyBus);
    withoutMeter.setEnvironment("VANTREL_USB_BUS", emptyBus.string());
    if (!withoutMeter.start({"-p", std::to_string(DevhubdServer::freePort())})) {
      return fail("devhubd without a meter: " + withoutMeter.log());
    }
    meter = std::make_unique<DosaltoSimMeter>();
    if (!meter->start(bus.string(), "meter1", scenario.string())) return fail("metersim: " + meter->output());
    if (!startLogged(program, VANTREL_BINARY_DIR "/bin/vantrel-obrixa", root / "program.log",
                     {{"VANTREL_ROOT", root.string()},
                      {"VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app"},
                      {"VANTREL_CONTROL_MAP", screen.mapFile()},
                      {"XDG_RUNTIME_DIR", (root / "run-user").string()},
                      {"HOME", (root / "home").string()},
                      {"NO_AT_BRIDGE", "1"},
                      {"TZ", "UTC"},
                      {"LANG", "en_US.UTF-8"},
                      {"LANGUAGE", "en_US"}})) {
      return fail("the program did not start");
    }
    if (!screen.waitForText("Meter connected", "kit::Label", kWaitMs)) {
      return fail("the meter's read was not shown; the program's log ends: " + tail(root / "program.log"));
    }
    if (!bareWindow.start(VANTREL_BINARY_DIR "/bin/bare_gtk_window", {}, {{"NO_AT_BRIDGE", "1"}}) ||
        !bareWindow.waitForOutput("shown\n", kWaitMs)) {
      return fail("the bare GTK window did not show: " + bareWindow.output());
    }
    return true;
  }

  bool fail(const std::string& why) {
    error = why;
    return false;
  }

  ~IdleScene() {
    program.signal(SIGTERM);
    program.wait();
    bareWindow.signal(SIGTERM);
    bareWindow.wait();
    if (meter) meter->quit();
  }
};

void BM_IdleWakeups(benchmark::State& state) {
  for (auto _ : state) {
    IdleScene scene;
    if (!scene.start()) {
      state.SkipWithError(scene.error.c_str());
      return;
    }
    std::this_thread::sleep_for(kSettle);
    std::vector<ThreadWakeups> counted = {
        ThreadWakeups(scene.program.pid(), "vantrel-obrixa, a meter attached (goal <= 2)"),
        ThreadWakeups(scene.withMeter.pid(), "devhubd, a meter attached (goal <= 5.5)"),
        ThreadWakeups(scene.withoutMeter.pid(), "devhubd, no meter (goal <= 0.5)"),
        ThreadWakeups(scene.bareWindow.pid(), "bare GTK window (baseline)")};
    for (ThreadWakeups& process : counted) process.start();
    std::this_thread::sleep_for(kWindow);
    for (ThreadWakeups& process : counted) process.stop();
    for (const ThreadWakeups& process : counted) benchratios::addLine(process.report());
    state.counters["app_per_s"] = counted[0].perSecond();
    state.counters["devhubd_meter_per_s"] = counted[1].perSecond();
    state.counters["devhubd_idle_per_s"] = counted[2].perSecond();
    state.counters["gtk_window_per_s"] = counted[3].perSecond();
  }
}
BENCHMARK(BM_IdleWakeups)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHRATIOS_MAIN()
