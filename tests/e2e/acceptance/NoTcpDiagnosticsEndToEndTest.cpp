// A member of the meters' group reads the meter with the real program on a kernel whose socket
// diagnostics answer "no such socket" to every question (no tcp_diag: some minimal or container
// kernels), simulated by a shim preloaded into devhubd and the program: both find who holds
// the other end in the kernel's socket tables, the program sends its key and shows the read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "Preload.h"
#include "RequiredTools.h"
#include "ScreenDriver.h"
#include "VantrelBuildPaths.h"

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 90000;  // generous: the whole suite may run beside this test

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process ids the shim noted an answer for.
std::set<std::string> answered(const fs::path& log) {
  std::set<std::string> ids;
  std::istringstream lines(readText(log));
  for (std::string id; std::getline(lines, id);) ids.insert(id);
  return ids;
}

TEST(NoTcpDiagnosticsEndToEnd, AMembersProgramReadsTheMeterThroughTheSocketTables) {
  ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool"}));
  DevhubdServer server;
  const fs::path root = server.root();
  const fs::path answers = root / "diagnostics-answers.txt";
  const fs::path bus = root / "usb-bus";
  for (const char* folder : {"usb-bus", "home", "run-user", "Library/Preferences"}) fs::create_directories(root / folder);
  for (const char* folder : {"usb-bus", "run-user"}) fs::permissions(root / folder, fs::perms::owner_all);
  // An update check goes to a local port where nothing listens.
  std::ofstream(root / "Library/Preferences/com.merinth.VantrelObrixa.settings")
      << "updateServiceHost 127.0.0.1:" << DevhubdServer::freePort() << "\r\n";
  server.preload(NO_TCP_DIAG_LIBRARY);
  server.setEnvironment("VANTREL_TEST_NO_TCP_DIAG_LOG", answers.string());
  server.setEnvironment("VANTREL_USB_BUS", bus.string());
  ASSERT_TRUE(server.start({"-p", std::to_string(DevhubdServer::freePort())})) << server.log();

  ScreenDriver screen;
  std::string error;
  ASSERT_TRUE(screen.startDisplay(error)) << error;
  screen.setMapFile((root / "control-map.txt").string());
  DosaltoMeterModel model;
  ASSERT_TRUE(presentDosaltoMeter(model, time(nullptr), 1, error)) << error;
  ASSERT_TRUE(writeDosaltoScenario((root / "scenario.json").string(), model));
  setenv("VANTREL_USB_BUS", bus.c_str(), 1);
  DosaltoSimMeter meter;
  ASSERT_TRUE(meter.start(bus.string(), "meter1", (root / "scenario.json").string())) << meter.output();
  unsetenv("VANTREL_USB_BUS");

  // The shim comes before the sanitizer's runtime, which then must not insist on coming first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const ChildProcess::Environment environment = {
      {"VANTREL_ROOT", root.string()},
      {"VANTREL_BUNDLE", VANTREL_BINARY_DIR "/Vantrel Obrixa.app"},
      {"VANTREL_CONTROL_MAP", screen.mapFile()},
      {"XDG_RUNTIME_DIR", (root / "run-user").string()},
      {"HOME", (root / "home").string()},
      {"NO_AT_BRIDGE", "1"},
      {"LD_PRELOAD", vantrel_test::preloadFirst(NO_TCP_DIAG_LIBRARY)},
      {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"},
      {"VANTREL_TEST_NO_TCP_DIAG_LOG", answers.string()}};
  ChildProcess program;
  ASSERT_TRUE(program.start("/bin/sh", {"-c", "exec \"$0\" >\"$1\" 2>&1", VANTREL_BINARY_DIR "/bin/vantrel-obrixa",
                                        (root / "program.log").string()},
                            environment));
  const std::string programId = std::to_string(program.pid());
  const bool shown = screen.waitForText("Meter connected", "kit::Label", kWaitMs).has_value();
  fs::create_directories(artefactsDir());
  EXPECT_TRUE(screen.screenshot(artefactsDir() + "/no-tcp-diagnostics-meter-connected.png"));
  program.signal(SIGTERM);
  program.wait(30000);
  meter.quit();
  EXPECT_TRUE(shown) << "the meter's read was not shown; the program's log:\n"
                     << readText(root / "program.log") << "\ndevhubd:\n"
                     << server.log();
  // Both asked the diagnostics and were answered "no such socket".
  const std::set<std::string> ids = answered(answers);
  EXPECT_EQ(ids.count(programId), 1u) << "the program (" << programId << ") never asked the diagnostics; answered: " << readText(answers)
      << "\nthe program's log:\n" << readText(root / "program.log");
  EXPECT_EQ(ids.count(std::to_string(server.pid())), 1u) << "devhubd never asked the diagnostics";
  EXPECT_EQ(readText(root / "program.log").find("cannot tell"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
  // The program logged in; the only refusal may be of the test's own look at the port, whose
  // socket has gone by the time the server asks about it.
  EXPECT_NE(server.log().find("Login Read/Write"), std::string::npos) << server.log();
  EXPECT_EQ(server.log().find("is not a member"), std::string::npos) << server.log();
}

}  // namespace
