// meterwake against a real devhubd with a simulated insulin-calculator meter on the socket bus:
// the applications the Dosalto driver prefs name start when the meter is attached, once each
// and in their order; a path that no driver prefs file names any more is refused; a running
// application is not started again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "LaunchProgramList.h"
#include "MalRawClient.h"
#include "malKeys.h"
#include "VantrelBuildPaths.h"

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

const std::string kMeterwake = VANTREL_BINARY_DIR "/bin/meterwake";
const std::string kMetersim = VANTREL_BINARY_DIR "/bin/metersim";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One start of a test application, as it noted it.
struct Start {
  std::string name;
  pid_t pid;
};

class MeterwakeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = server_.root();
    ASSERT_FALSE(root_.empty());
    bus_ = root_ / "usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    fs::create_directories(root_ / "apps");
    fs::create_directories(root_ / "Library/Preferences");
    // Names unique to this run (tests of other runs start applications too). The second is
    // longer than the 15 characters the kernel keeps of a process name.
    std::string tag = root_.filename().string().substr(root_.filename().string().size() - 6);
    apps_.push_back(makeApplication("mwA" + tag));
    apps_.push_back(makeApplication("mwB" + tag + "-assistant"));
    writeDriverPrefs(apps_[0].string() + ";" + apps_[1].string());
    writeLaunchProgramList(root_, {apps_[0].string(), apps_[1].string()});
  }

  void TearDown() override {
    if (meter_) meter_->writeInput("quit\n");
    meter_.reset();
    if (meterwake_) {
      meterwake_->writeInput("q\n");
      EXPECT_EQ(0, meterwake_->wait()) << meterwake_->output();
    }
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    // Each application runs in a session of its own (its id is its group's): end the group,
    // so that the sleep it waits on goes too. An id of an application that already ended may
    // belong to another program by now: only a process of the application's name is ended.
    for (const Start& start : started()) {
      std::string comm = readFile("/proc/" + std::to_string(start.pid) + "/comm");
      if (comm == start.name.substr(0, 15) + "\n") kill(-start.pid, SIGKILL);
    }
    unsetenv("VANTREL_USB_BUS");
  }

  // An executable script that notes its name and process id, then waits (as an application
  // would) until it is ended.
  fs::path makeApplication(const std::string& name) {
    fs::path path = root_ / "apps" / name;
    std::ofstream(path) << "#!/bin/sh\n"
                        << "echo \"" << name << " $$\" >> '" << (root_ / "started").string() << "'\n"
                        << "sleep 600 &\nwait\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  void writeDriverPrefs(const std::string& launchPathname) {
    std::ofstream(root_ / "Library/Preferences/com.merinth.mal.dosalto", std::ios::binary)
        << "readMeter 1\r\nlaunchPathname \"" << launchPathname << "\"\r\n";
  }

  void startServer() {
    // At the debug level: the drivers' launch lines are its detail.
    ASSERT_TRUE(server_.start({"-v", "-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    ASSERT_TRUE(server_.waitForLog("launch [" + apps_[0].string() + ";")) << server_.log();
  }

  // meterwake with its console, in the server's root (it finds the server's port there).
  void startMeterwake() {
    meterwake_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(meterwake_->start(kMeterwake, {}, {{"VANTREL_ROOT", root_.string()}}));
    ASSERT_TRUE(server_.waitForLog("Login Launch client", 20000)) << server_.log() << meterwake_->output();
  }

  void plugMeter() {
    size_t attached = count(server_.log(), "MeterAdded.");
    meter_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(meter_->start(kMetersim, {"--bus", bus_.string(), "--name", "meter", "--model", "dosalto"}));
    ASSERT_TRUE(meter_->waitForOutput("ready")) << meter_->output();
    ASSERT_TRUE(waitFor([&] { return count(server_.log(), "MeterAdded.") > attached; })) << server_.log();
  }

  // Waits until the server has read the meter it announced last; a launch request for it
  // would have gone out before.
  void waitForRead(size_t reads) {
    ASSERT_TRUE(waitFor([&] { return count(server_.log(), "ReadMeterCompl...") >= reads; }, 60000)) << server_.log();
  }

  void unplugMeter() {
    size_t removed = count(server_.log(), "Meter Removed.");
    meter_->writeInput("quit\n");
    EXPECT_EQ(0, meter_->wait());
    meter_.reset();
    ASSERT_TRUE(waitFor([&] { return count(server_.log(), "Meter Removed.") > removed; })) << server_.log();
  }

  template <typename Condition>
  bool waitFor(Condition condition, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs && !condition(); waited += 20) usleep(20000);
    return condition();
  }

  // meterwake's output once it holds `n` copies of `text`.
  bool waitForMeterwake(const std::string& text, size_t n = 1) {
    for (int i = 0; i < 200 && count(meterwake_->output(), text) < n; ++i) meterwake_->waitForOutput("\x01", 100);
    return count(meterwake_->output(), text) >= n;
  }

  std::vector<Start> started() {
    std::istringstream lines(readFile(root_ / "started"));
    std::vector<Start> starts;
    std::string name;
    long pid = 0;
    while (lines >> name >> pid) starts.push_back({name, static_cast<pid_t>(pid)});
    return starts;
  }

  std::vector<std::string> startedNames() {
    std::vector<std::string> names;
    for (const Start& start : started()) names.push_back(start.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string name(size_t i) const { return apps_[i].filename().string(); }
  std::string launching(size_t i) const { return "launching [" + apps_[i].string() + "]"; }

  // Both applications started, once each, and meterwake asked for them in the prefs' order.
  void expectBothStartedInOrder() {
    ASSERT_TRUE(waitFor([&] { return started().size() >= 2; })) << meterwake_->output() << server_.log();
    EXPECT_EQ(startedNames(), (std::vector<std::string>{name(0), name(1)}));
    ASSERT_TRUE(waitForMeterwake(launching(1))) << meterwake_->output();
    const std::string& out = meterwake_->output();
    EXPECT_LT(out.find(launching(0)), out.find(launching(1))) << out;
    EXPECT_NE(std::string::npos, out.find("MALlaunchClient::MALPrivDataMsg clientRef 0\n")) << out;
  }

  DevhubdServer server_;
  fs::path root_;
  fs::path bus_;
  std::vector<fs::path> apps_;
  std::unique_ptr<ChildProcess> meterwake_;
  std::unique_ptr<ChildProcess> meter_;
};

TEST_F(MeterwakeEndToEnd, AttachStartsBothApplicationsOnceAndNotAgainWhileTheyRun) {
  startServer();
  startMeterwake();
  plugMeter();
  expectBothStartedInOrder();

  // The meter is plugged in again while both applications still run.
  unplugMeter();
  plugMeter();
  ASSERT_TRUE(waitForMeterwake("  [" + name(1) + "] already running\n")) << meterwake_->output();
  EXPECT_EQ(1u, count(meterwake_->output(), "  [" + name(0) + "] already running\n"));
  EXPECT_EQ(2u, started().size()) << readFile(root_ / "started");
}

TEST_F(MeterwakeEndToEnd, AnApplicationThatHasEndedIsStartedAgainAtTheNextAttach) {
  startServer();
  startMeterwake();
  plugMeter();
  expectBothStartedInOrder();
  // A ends (the user quit it); once meterwake has collected it, it no longer counts as running.
  pid_t first = started()[0].name == name(0) ? started()[0].pid : started()[1].pid;
  kill(-first, SIGKILL);
  ASSERT_TRUE(waitFor([&] { return !fs::exists("/proc/" + std::to_string(first)); }))
      << "an ended application is left behind as a zombie";

  unplugMeter();
  plugMeter();
  ASSERT_TRUE(waitFor([&] { return started().size() >= 3; })) << meterwake_->output();
  EXPECT_EQ(startedNames(), (std::vector<std::string>{name(0), name(0), name(1)}));
  ASSERT_TRUE(waitForMeterwake("  [" + name(1) + "] already running\n")) << meterwake_->output();
}

TEST_F(MeterwakeEndToEnd, ALaunchClientThatLogsInLaterHearsOfTheAttachedMeter) {
  startServer();
  plugMeter();
  ASSERT_TRUE(server_.waitForLog("No launch client")) << server_.log();
  startMeterwake();
  expectBothStartedInOrder();
}

TEST_F(MeterwakeEndToEnd, APathNoDriverPrefsFileNamesIsRefused) {
  startServer();
  // The server read the driver prefs when it started and keeps their paths. Here the prefs
  // change afterwards (B's installation went away, say): the server still sends A;B, but B is
  // now named by no driver prefs file, so meterwake must refuse it and still start A.
  writeDriverPrefs(apps_[0].string());
  startMeterwake();
  plugMeter();
  ASSERT_TRUE(waitForMeterwake("[" + apps_[1].string() + "] refused")) << meterwake_->output();
  ASSERT_TRUE(waitFor([&] { return !started().empty(); })) << meterwake_->output();
  EXPECT_EQ(startedNames(), std::vector<std::string>{name(0)});
  // The refused path never reached the launcher.
  EXPECT_EQ(std::string::npos, meterwake_->output().find(launching(1))) << meterwake_->output();
}

TEST_F(MeterwakeEndToEnd, AutoLaunchTurnedOffForTheFamilyStartsNothingUntilItIsOnAgain) {
  startServer();
  plugMeter();
  waitForRead(1);
  // The application turns auto-launch off for Dosalto meters: the driver rewrites its prefs.
  MalRawClient manager;
  ASSERT_TRUE(manager.connect(server_.port()));
  std::vector<MalFrame> before;
  ASSERT_EQ(0, manager.login(server_.keys().readWrite, &before));
  // The attached meter is told to the new client, with the login answer or after it.
  uint16_t ref = 0;
  for (const MalFrame& frame : before) {
    if (frame.command == kClientCmmdMeterAttach) ref = payloadU16(frame, 0);
  }
  if (ref == 0) {
    std::optional<MalFrame> attach = manager.receiveCommand(kClientCmmdMeterAttach, 30000);
    ASSERT_TRUE(attach) << server_.log();
    ref = payloadU16(*attach, 0);
  }
  auto setAutoLaunch = [&](uint8_t on) {
    ASSERT_TRUE(manager.sendFrameU16(kServerCmmdPrivData, ref, {kServerPrivSetAutoLaunch, 0, on, 0}));
    ASSERT_TRUE(server_.waitForLog("Update Prefs [readMeter " + std::to_string(on))) << server_.log();
  };
  setAutoLaunch(0);
  size_t requests = count(server_.log(), "MalServerMsg::sendToLaunchClients");

  // Neither a launch client that logs in now nor a meter plugged in again gets the paths.
  startMeterwake();
  unplugMeter();
  plugMeter();
  waitForRead(2);
  EXPECT_EQ(requests, count(server_.log(), "MalServerMsg::sendToLaunchClients")) << server_.log();
  EXPECT_TRUE(started().empty());

  // On again: the rewritten prefs still name both applications, for the server and meterwake.
  setAutoLaunch(1);
  unplugMeter();
  plugMeter();
  expectBothStartedInOrder();
}

}  // namespace
