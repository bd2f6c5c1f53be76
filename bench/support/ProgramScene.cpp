#include "ProgramScene.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "BuildPaths.h"
#include "VantrelBuildPaths.h"

namespace fs = std::filesystem;
using vantrel_test::ChildProcess;
using vantrel_test::DevhubdServer;

namespace {
constexpr int kWaitMs = 120000;
}  // namespace

ProgramScene::~ProgramScene() {
  program_.signal(SIGTERM);
  program_.wait();
  if (meter_) meter_->quit();
}

std::string ProgramScene::logTail() const {
  std::ifstream in(root() / "program.log");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

bool ProgramScene::start(bool withMeter, const ChildProcess::Environment& environment) {
  if (!fs::exists("/usr/bin/Xvfb")) return fail("needs Xvfb");
  if (std::getenv("FONTCONFIG_FILE") == nullptr) {
    setenv("FONTCONFIG_FILE", (vantrel_test::sourceDir() + "/resources/fonts/fonts.conf").c_str(), 1);
  }
  if (!screen_.startDisplay(error_)) return false;
  // As on a desktop, a GTK program has run on the display before: the first one probes the
  // display's GL visuals (loading the GL driver) and GDK keeps what it found on the root window.
  ChildProcess first;
  if (!first.start(VANTREL_BINARY_DIR "/bin/bare_gtk_window", {}, {{"NO_AT_BRIDGE", "1"}}) || !first.waitForOutput("shown\n", kWaitMs)) {
    return fail("no GTK program shows on the display");
  }
  first.signal(SIGTERM);
  first.wait();
  const fs::path root = server_.root();
  screen_.setMapFile(root / "control-map.txt");
  const fs::path bus = root / "usb-bus", scenario = root / "scenario.json";
  for (const char* folder : {"usb-bus", "home", "run-user", "tmp", "Library/Preferences"}) fs::create_directories(root / folder);
  for (const char* folder : {"usb-bus", "run-user", "tmp"}) fs::permissions(root / folder, fs::perms::owner_all);
  // The update check of a meter connection goes to a local port where nothing listens.
  std::ofstream(root / "Library/Preferences/com.merinth.VantrelObrixa.settings")
      << "updateServiceHost 127.0.0.1:" << DevhubdServer::freePort() << "\r\n";
  server_.setEnvironment("VANTREL_USB_BUS", bus.string());
  if (!server_.start({"-p", std::to_string(DevhubdServer::freePort())})) return fail("devhubd: " + server_.log());
  if (withMeter) {
    // A meter set up, its clock at this moment: the program shows its read and asks nothing.
    DosaltoMeterModel model;
    if (!vantrel_test::defaultDosaltoMeter(model, time(nullptr), 1, error_)) return false;
    if (!vantrel_test::writeDosaltoScenario(scenario.string(), model)) return fail("no scenario file");
    meter_ = std::make_unique<vantrel_test::DosaltoSimMeter>();
    if (!meter_->start(bus.string(), "meter1", scenario.string())) return fail("metersim: " + meter_->output());
  }
  ChildProcess::Environment all{{"VANTREL_ROOT", root.string()},
                                {"VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app"},
                                {"VANTREL_CONTROL_MAP", screen_.mapFile()},
                                {"XDG_RUNTIME_DIR", (root / "run-user").string()},
                                {"HOME", (root / "home").string()},
                                {"TMPDIR", (root / "tmp").string()},
                                {"NO_AT_BRIDGE", "1"},
                                {"TZ", "UTC"},
                                {"LANG", "en_US.UTF-8"},
                                {"LANGUAGE", "en_US"}};
  for (const auto& [name, value] : environment) all[name] = value;
  if (beforeProgram_ && !beforeProgram_(server_)) return fail("the step before the program failed");
  const auto programStart = std::chrono::steady_clock::now();
  // Its output goes to a file: a pipe nobody reads would stop it once full.
  if (!program_.start("/bin/sh", {"-c", "exec \"$0\" >\"$1\" 2>&1", VANTREL_BINARY_DIR "/bin/vantrel-obrixa",
                                  (root / "program.log").string()},
                      all)) {
    return fail("the program did not start");
  }
  if (!screen_.waitFor([](const vantrel_test::ScreenControl& c) { return c.kind == "window" && c.window == "Vantrel Obrixa"; },
                       kWaitMs)) {
    return fail("the program shows no main window; its log ends: " + logTail());
  }
  if (withMeter && !screen_.waitForText("Meter connected", "kit::Label", kWaitMs)) {
    return fail("the meter's read was not shown; the program's log ends: " + logTail());
  }
  programToMeterMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - programStart).count();
  return true;
}
