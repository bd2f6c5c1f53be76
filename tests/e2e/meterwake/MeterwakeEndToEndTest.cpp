// meterwake against a real devhubd with a simulated insulin-calculator meter on the socket bus:
// the applications the Dosalto driver prefs name start when the meter is attached, once each
// and in their order; a path that no driver prefs file names any more is refused; a running
// application is not started again. A person outside the meters' group, whom the server turns
// away at every attempt, finds in her log each way an attempt fails once, then summed, and the
// detail of each attempt only when she asks for it.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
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
#include "Eventually.h"
#include "LaunchProgramList.h"
#include "MalRawClient.h"
#include "OtherUser.h"
#include "RequiredTools.h"
#include "SummedLines.h"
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

// Her meterwake, run as the account nobody, which the device server (its key file and logins
// the meters' group's) turns away at every attempt, about every 3 s for as long as her session
// lasts.
class TurnedAwayMeterwake : public ::testing::Test {
 protected:
  static constexpr int kWaitMs = 90000;
  // Attempts enough that a line written at each would be there several times.
  static constexpr long kAttempts = 4;

  void SetUp() override {
    if (!OtherUser::available()) GTEST_SKIP() << "needs root, to run meterwake as a person outside the meters' group";
    ASSERT_TRUE(toolsPresent({"/usr/bin/setpriv"}));
    const passwd* person = getpwnam("nobody");
    ASSERT_NE(person, nullptr) << "no account nobody";
    uid_ = person->pw_uid;
    gid_ = person->pw_gid;
    const group* meters = getgrgid(OtherUser::groupWithout("nobody"));
    ASSERT_NE(meters, nullptr) << "no group on this machine to be outside of";
    group_ = meters->gr_name;
    root_ = server_.root();
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    port_ = DevhubdServer::freePort();
    server_.writePrefs("tcpPort " + std::to_string(port_) + "\r\nkeyGroup " + group_ + "\r\n");
    ASSERT_TRUE(server_.start({"-p", std::to_string(port_)})) << server_.log();
    shared_ = (root_ / "shared").string();
    program_ = OtherUser::share(kMeterwake, shared_);
  }

  // Her meterwake with its console and `arguments`.
  void startHers(ChildProcess& meterwake, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                        "--clear-groups", program_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess::Environment environment = {{"VANTREL_ROOT", root_.string()}};
    const std::string leaks = OtherUser::leakOptions(shared_);
    if (!leaks.empty()) environment["LSAN_OPTIONS"] = leaks;
    ASSERT_TRUE(meterwake.start("/usr/bin/setpriv", command, environment));
  }

  // Quits her meterwake; its whole log, without the console's prompts.
  std::string quit(ChildProcess& meterwake) {
    meterwake.writeInput("q\n");
    EXPECT_EQ(meterwake.wait(), 0) << meterwake.output();
    std::string log = meterwake.output();
    for (size_t at = log.find("-> "); at != std::string::npos; at = log.find("-> ")) log.erase(at, 3);
    return log;
  }

  // Her attempts, as the device server counts its refusals of them: its first line, then its
  // summaries (written 10 s after the first, then 20 s after that).
  long attemptsRefused() const {
    const std::string log = server_.log();
    const std::string uid = std::to_string(uid_);
    if (log.find("Login refused: uid " + uid + " is not a member of the group " + group_) == std::string::npos) return 0;
    const std::vector<Summary> summed = summariesOf(log, "Connections of uid " + uid + " closed at once");
    return summed.empty() ? 1 : summed.back().total;
  }

  // What she is told once: the key file is not hers to read.
  std::string keyFileLine() const {
    return "MALClient: cannot log in to the device server: the key file [" + (root_ / kKeyFile).string() +
           "] cannot be read (Permission denied): only members of the group " + group_ + " may use the meters";
  }

  static constexpr const char* kKeyFile = "Library/Preferences/com.merinth.mal.keys";
  DevhubdServer server_;
  fs::path root_;
  std::string shared_;
  std::string program_;
  std::string group_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int port_ = 0;
};

// The lines of each attempt (the port looked up, the connection made, the prefs read) are the
// detail; at the default level each way an attempt fails is written once, then summed.
TEST_F(TurnedAwayMeterwake, AtTheDefaultLevelHerLogSaysEachFailureOnceThenSumsItAndNothingOfEachAttempt) {
  ChildProcess hers;
  ASSERT_NO_FATAL_FAILURE(startHers(hers, {}));
  ASSERT_TRUE(eventually([&] { return attemptsRefused() >= kAttempts; }, kWaitMs, 200)) << server_.log() << hers.output();
  const std::string log = quit(hers);

  const auto kinds = turnedAwayKinds(port_);
  size_t written = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    bool known = line == keyFileLine();
    for (const auto& [name, shape] : kinds) {
      known = known || std::regex_match(line, std::regex(shape)) || !summariesOf(line, name).empty();
    }
    EXPECT_TRUE(known) << "a line of the detail, or of each attempt: [" << line << "]\n" << log;
  }
  EXPECT_EQ(1u, count(log, keyFileLine() + "\n")) << log;
  for (const auto& [name, shape] : kinds) {
    const size_t full = linesLike(log, std::regex(shape)).size();
    EXPECT_LE(full, 1u) << name << " written in full again: " << log;
    written += full;
  }
  EXPECT_GE(written, 1u) << "no failure of hers said: " << log;
}

// Asked for, the detail is there: the server's prefs read and its port looked up at each attempt.
TEST_F(TurnedAwayMeterwake, WithVerboseHerLogHasTheDetailOfEachAttempt) {
  ChildProcess hers;
  ASSERT_NO_FATAL_FAILURE(startHers(hers, {"-v"}));
  const std::string lookedUp = "MALClient::getTcpPort " + std::to_string(port_) + "\n";
  ASSERT_TRUE(eventually(
      [&] {
        hers.waitForOutput("\x01", 100);
        return count(hers.output(), lookedUp) >= static_cast<size_t>(kAttempts);
      },
      kWaitMs, 0))
      << hers.output();
  const std::string log = quit(hers);
  const std::string prefsRead = "reading [" + (root_ / "Library/Preferences/com.merinth.mal.mal").string() + "] as MAL prefs file\n";
  EXPECT_GE(count(log, prefsRead), static_cast<size_t>(kAttempts)) << log;
  EXPECT_EQ(1u, count(log, keyFileLine() + "\n")) << log;
  EXPECT_GE(attemptsRefused(), 1) << server_.log();
}

}  // namespace
