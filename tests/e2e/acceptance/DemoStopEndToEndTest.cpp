// run.sh's main job (scripts/demo.sh, which run.sh runs once it has built the suite), stopped the
// ways a person stops it: Ctrl-C in its terminal, SIGTERM from a desktop launcher or `timeout`,
// SIGHUP when the terminal closes. Each time every program it started ends, the meter data it
// saved is kept and the temporary root is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "ScreenDriver.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::ChildProcess;

constexpr int kWaitMs = 240000;

// A running process: its id and program name.
struct Running {
  pid_t pid;
  std::string name;
};

// Every process whose environment holds VANTREL_ROOT=`root`: what the job started, however
// deep, and nothing of another run.
std::vector<Running> processesOf(const std::string& root) {
  const std::string wanted = "VANTREL_ROOT=" + root;
  std::vector<Running> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    std::string variable;
    bool ours = false;
    while (std::getline(environ, variable, '\0')) ours = ours || variable == wanted;
    if (!ours) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // A process that ended meanwhile but is not yet collected is no longer running.
    std::ifstream stat(entry.path() / "stat");
    std::string statLine;
    std::getline(stat, statLine);
    const size_t close = statLine.rfind(')');
    if (close != std::string::npos && close + 2 < statLine.size() && statLine[close + 2] == 'Z') continue;
    found.push_back({static_cast<pid_t>(std::stol(pid)), name});
  }
  return found;
}

std::string names(const std::vector<Running>& processes) {
  std::string text;
  for (const Running& p : processes) text += " " + p.name + "(" + std::to_string(p.pid) + ")";
  return text;
}

bool holds(const std::vector<Running>& processes, const std::string& name) {
  for (const Running& p : processes) {
    if (p.name == name) return true;
  }
  return false;
}

struct StopCase {
  const char* how;
  int signal;
  bool wholeGroup;  // a terminal's Ctrl-C goes to the foreground process group
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.how; }

class DemoStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(DemoStop, EveryProgramItStartedEndsTheRootGoesAndTheMeterDataStays) {
  const StopCase& c = GetParam();
  vantrel_test::ScreenDriver screen;
  std::string error;
  ASSERT_TRUE(screen.startDisplay(error)) << error;
  // A build folder of the test's own whose programs are the suite's, so that the kept data lands
  // in a folder of the test's.
  const fs::path build = fs::temp_directory_path() / ("vantrel-demo-stop-" + std::to_string(getpid()) + "-" +
                                                       std::to_string(c.signal));
  fs::remove_all(build);
  fs::create_directories(build);
  fs::create_directory_symlink(vantrel_test::buildDir() + "/bin", build / "bin");

  ChildProcess demo;
  // setsid: the job leads a process group of its own, as a shell's foreground job does. The lock
  // that keeps the application once per user is taken in the job's own root.
  ASSERT_TRUE(demo.start("/usr/bin/setsid", {"/bin/bash", vantrel_test::sourceDir() + "/scripts/demo.sh", build.string()},
                         {{"DISPLAY", screen.display()}, {"XDG_RUNTIME_DIR", std::nullopt},
                          {"VANTREL_ROOT", std::nullopt}, {"VANTREL_USB_BUS", std::nullopt}}));
  ASSERT_TRUE(demo.waitForOutput("Press Ctrl-C to stop.", kWaitMs)) << demo.output();
  std::smatch found;
  const std::string output = demo.output();
  ASSERT_TRUE(std::regex_search(output, found, std::regex("files under (/tmp/vantrel-run-[A-Za-z0-9]+)")))
      << output;
  const std::string root = found[1];
  EXPECT_NE(output.find("The device server read the meter: 796 records"), std::string::npos) << output;
  // The window is up before it is stopped: the stop must end the application too.
  ASSERT_FALSE(screen.waitForWindowsTitled("Vantrel Obrixa", kWaitMs).empty()) << "no application window";
  const std::vector<Running> started = processesOf(root);
  for (const char* program : {"devhubd", "metersim", "vantrel-obrixa"}) {
    EXPECT_TRUE(holds(started, program)) << program << " is not among" << names(started);
  }

  ASSERT_EQ(0, kill(c.wholeGroup ? -demo.pid() : demo.pid(), c.signal)) << strerror(errno);
  // It ends by itself (not killed by the signal) once it has stopped the rest.
  EXPECT_NE(-1, demo.wait(kWaitMs)) << c.how << ":\n" << demo.output();
  EXPECT_NE(demo.output().find("is removed."), std::string::npos) << demo.output();
  // What was sent SIGKILL last may take a moment to be gone.
  std::vector<Running> left;
  EXPECT_TRUE(vantrel_test::eventually([&] { return (left = processesOf(root)).empty(); }, kWaitMs, 50))
      << c.how << " left" << names(left);
  EXPECT_FALSE(fs::exists(root)) << root << " is still there";
  const fs::path kept = build / "meter-data" / "DOS4812073365.mal";
  EXPECT_TRUE(fs::is_regular_file(kept) && fs::file_size(kept) > 0) << "no saved meter data in " << kept;

  for (const Running& p : left) kill(p.pid, SIGKILL);
  fs::remove_all(root);
  fs::remove_all(build);
}

INSTANTIATE_TEST_SUITE_P(Ways, DemoStop,
                         ::testing::Values(StopCase{"Ctrl-C in its terminal", SIGINT, true},
                                           StopCase{"SIGTERM", SIGTERM, false},
                                           StopCase{"SIGHUP", SIGHUP, false}),
                         [](const auto& info) {
                           return std::string(info.param.signal == SIGINT    ? "CtrlC"
                                              : info.param.signal == SIGTERM ? "Sigterm"
                                                                             : "Sighup");
                         });

}  // namespace
