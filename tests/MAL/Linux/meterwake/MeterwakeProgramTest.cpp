/*
 * Runs the built meterwake as a child process against a FakeMalServer and checks what it starts,
 * prints and returns. For each test the fixture makes an installation in a temporary folder: prefs
 * with the server's port, the login keys and a driver's launch paths, the installed list of
 * programs and four copies of a probe. A test sends a path list through the server, and the probes
 * that get started append their names to a file the test reads back. That file and meterwake's
 * output both lag behind the message, so the tests wait for them before they compare.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../../../support/ChildProcess.h"
#include "../../../support/Eventually.h"
#include "../../../support/LaunchProgramList.h"
#include "../../../support/OtherUser.h"
#include "FakeMalServer.h"
#include "fileio.h"
#include "malKeys.h"
#include "VantrelBuildPaths.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::ChildProcess;

const char* const kMeterwake = VANTREL_BINARY_DIR "/bin/meterwake";
// The server's number for the meter. The client uses a number of its own for it, which is why the
// log lines below speak of clientRef 0.
const uint16_t kServerRef = 0x1001;
// The installation's keys, as the device server would have made them.
const MalLoginKeys kInstalled = {{{0x10, 1, 2, 3, 4, 5, 6, 7}}, {{0x20, 1, 2, 3, 4, 5, 6, 7}}, {{0x30, 1, 2, 3, 4, 5, 6, 7}}};

// A file that does not exist reads as an empty text; started() relies on it before the first probe
// has run.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool waitForCount(ChildProcess& child, const std::string& text, size_t n) {
  // One occurrence would satisfy waitForOutput; this waits for the nth. The awaited "\x01" is not
  // expected in the output, so a call serves as a pause of up to 100 ms, and 200 of them give
  // about 20 s at most.
  for (int i = 0; i < 200 && count(child.output(), text) < n; ++i) child.waitForOutput("\x01", 100);
  return count(child.output(), text) >= n;
}

class MeterwakeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/meterwake-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "Library/Preferences");
    fs::create_directories(root_ / "apps");
    // Names unique to this run, so that parallel tests never see each other's programs.
    std::string tag = root_.filename().string().substr(std::string("meterwake-test-").size());
    // A folder ending in ab12cd gives wakeAab12cd to wakeDab12cd. The probe logs the name it runs
    // under, so the copies can be told apart in the started file.
    for (const char* letter : {"A", "B", "C", "D"}) {
      fs::path app = root_ / "apps" / ("wake" + std::string(letter) + tag);
      fs::copy_file(VANTREL_BINARY_DIR "/bin/launch_probe", app);
      apps_.push_back(app);
    }
    // server_ is a member, so it already listens on its port when SetUp runs.
    writePrefs("mal", "tcpPort " + std::to_string(server_.port()) + "\r\n");
    writePrefs("keys", malLoginKeysText(kInstalled));
    // Two applications of the Dosalto driver; the third program is named by no driver. The
    // installed list names the first three; the fourth is on no list.
    writePrefs("dosalto", "readMeter 1\r\nlaunchPathname \"" + apps_[0].string() + ";" + apps_[1].string() + "\"\r\n");
    vantrel_test::writeLaunchProgramList(root_, {apps_[0].string(), apps_[1].string(), apps_[2].string()});
  }

  void TearDown() override {
    // The applications meterwake started run in sessions of their own: end them by their id.
    for (const auto& app : apps_) {
      pid_t pid = 0;
      std::string name = app.filename().string();
      // A lookup yields one process, and a killed one may be found again until it is gone, so this
      // repeats until the name has no process left.
      while (lookupProcess(name.c_str(), &pid)) {
        kill(pid, SIGKILL);
        pid = 0;
        usleep(10000);
      }
    }
    fs::remove_all(root_);
  }

  void writePrefs(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "Library/Preferences" / ("com.merinth.mal." + name), std::ios::binary) << text;
  }

  ChildProcess::Environment environment() const {
    return {{"VANTREL_ROOT", root_.string()}, {"LAUNCH_PROBE_LOG", (root_ / "started").string()}};
  }

  // Starts meterwake and waits until it has logged in and heard of a meter.
  void startLoggedIn(ChildProcess& meterwake, const std::vector<std::string>& arguments) {
    ASSERT_TRUE(meterwake.start(kMeterwake, arguments, environment()));
    MalKey key{};
    // The meter is announced after the login, since the server drops a frame while it has no
    // client.
    ASSERT_TRUE(server_.waitForLogin(key)) << meterwake.output();
    // The three keys differ in their first byte, so a login with one of the other two would be
    // noticed here.
    EXPECT_TRUE(key == kInstalled.launch) << "logs in as a launch client, with the installation's key";
    server_.attachMeter(kServerRef);
  }

  std::string launchList(std::initializer_list<size_t> indexes, const char* separator = ";") {
    std::string list;
    for (size_t i : indexes) list += (list.empty() ? "" : separator) + apps_[i].string();
    return list;
  }

  // The programs that started, one line each, sorted.
  std::multiset<std::string> started() {
    std::istringstream lines(readFile(root_ / "started"));
    // A multiset, so that a program started twice shows up as two entries.
    std::multiset<std::string> names;
    for (std::string line; std::getline(lines, line);) names.insert(line);
    return names;
  }

  bool waitForStarts(size_t n) {
    // Polls every 10 ms for about 20 s. More starts than n pass here as well, so the tests compare
    // the exact names afterwards.
    for (int i = 0; i < 2000 && started().size() < n; ++i) usleep(10000);
    return started().size() >= n;
  }

  std::string name(size_t i) const { return apps_[i].filename().string(); }

  fs::path root_;
  std::vector<fs::path> apps_;
  FakeMalServer server_;
};

TEST_F(MeterwakeProgramTest, LaunchMessageStartsEachListedApplicationOnceInOrder) {
  ChildProcess meterwake;
  startLoggedIn(meterwake, {});
  ASSERT_TRUE(meterwake.waitForOutput("MALlaunchClient::MALCOnAttach clientRef 0  serialNo []\n"));

  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, launchList({0, 1}) + '\0');
  ASSERT_TRUE(waitForStarts(2)) << meterwake.output();
  EXPECT_EQ(started(), (std::multiset<std::string>{name(0), name(1)}));
  ASSERT_TRUE(meterwake.waitForOutput("launching [" + apps_[1].string() + "]"));
  std::string out = meterwake.output();
  size_t first = out.find("launching [" + apps_[0].string() + "]");
  size_t second = out.find("launching [" + apps_[1].string() + "]");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  // The order is taken from meterwake's own output: the two probes run side by side and may note
  // their starts in either order.
  EXPECT_LT(first, second);
  EXPECT_NE(out.find("MALlaunchClient::MALPrivDataMsg clientRef 0\n"), std::string::npos);

  // Attached again (a trailing ';' this time): both still run, neither is started twice.
  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, launchList({0, 1}) + ";" + '\0');
  // The second program is the last of the list, so once its line is there the first has been dealt
  // with and can be counted.
  ASSERT_TRUE(meterwake.waitForOutput("  [" + name(1) + "] already running\n")) << meterwake.output();
  EXPECT_EQ(count(meterwake.output(), "  [" + name(0) + "] already running\n"), 1u);
  EXPECT_EQ(started(), (std::multiset<std::string>{name(0), name(1)}));

  meterwake.writeInput("q\n");
  EXPECT_EQ(meterwake.wait(), 0);
}

TEST_F(MeterwakeProgramTest, APathNoDriverNamesIsRefused) {
  ChildProcess meterwake;
  startLoggedIn(meterwake, {});
  ASSERT_TRUE(meterwake.waitForOutput("MALCOnAttach"));
  // The unlisted program comes first: the listed one after it is still started.
  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, launchList({2, 0}) + '\0');
  ASSERT_TRUE(meterwake.waitForOutput("[" + apps_[2].string() + "] refused")) << meterwake.output();
  ASSERT_TRUE(waitForStarts(1));
  EXPECT_EQ(started(), std::multiset<std::string>{name(0)});
  // A message with another sub-code only prints its line.
  server_.sendPrivData(kServerRef, kClientPrivTermRsp, apps_[1].string() + '\0');
  // The first message has already printed this line once, so only a count of two shows that the
  // second one arrived.
  ASSERT_TRUE(waitForCount(meterwake, "MALlaunchClient::MALPrivDataMsg clientRef 0\n", 2)) << meterwake.output();
  meterwake.writeInput("h\n");
  EXPECT_EQ(meterwake.wait(), 0);
  EXPECT_NE(meterwake.output().find("h       this message\nq       quit\n"), std::string::npos);
  // The refused path never reached the launcher.
  EXPECT_EQ(count(meterwake.output(), "launching ["), 1u);
  EXPECT_EQ(started(), std::multiset<std::string>{name(0)});
}

TEST_F(MeterwakeProgramTest, DetachedItLaunchesAndEndsCleanlyOnTermination) {
  ChildProcess meterwake;
  startLoggedIn(meterwake, {"-x", "-q"});
  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, apps_[1].string() + '\0');
  ASSERT_TRUE(waitForStarts(1)) << meterwake.output();
  EXPECT_EQ(started(), std::multiset<std::string>{name(1)});
  meterwake.signal(SIGHUP);  // ignored while detached
  // Were SIGHUP to end the program, the line for signal 15, which is SIGTERM, would be missing
  // below.
  meterwake.signal(SIGTERM);
  EXPECT_EQ(meterwake.wait(), 0);
  // "-q" is no option and is reported with its place among the arguments: the program's name is 0,
  // "-x" is 1 and "-q" is 2. It does not stop the start.
  EXPECT_NE(meterwake.output().find("Found [2]   [-q]\n"), std::string::npos) << meterwake.output();
  EXPECT_NE(meterwake.output().find("signalHandler 15\n"), std::string::npos) << meterwake.output();
}

TEST_F(MeterwakeProgramTest, TerminationEndsTheConsoleWithStatusZero) {
  ChildProcess meterwake;
  ASSERT_TRUE(meterwake.start(kMeterwake, {}, environment()));
  // The prompt shows that the console has begun to ask for a line when the signal comes.
  ASSERT_TRUE(meterwake.waitForOutput("-> "));
  meterwake.signal(SIGTERM);
  EXPECT_EQ(meterwake.wait(), 0);
  EXPECT_NE(meterwake.output().find("signalHandler 15\n"), std::string::npos) << meterwake.output();
}

TEST_F(MeterwakeProgramTest, WithoutTheKeyFileItSaysWhyAndHasNoKeyToOffer) {
  fs::remove(root_ / "Library/Preferences/com.merinth.mal.keys");
  ChildProcess meterwake;
  ASSERT_TRUE(meterwake.start(kMeterwake, {}, environment()));
  EXPECT_TRUE(meterwake.waitForOutput("cannot log in to the device server: the key file [" +
                                      (root_ / "Library/Preferences/com.merinth.mal.keys").string() + "]"))
      << meterwake.output();
  // Begins with a value other than MalKey{}, so that the comparison holds only if the login's key
  // was copied into it. FakeMalServer compares no key, so this client gets its login answered as
  // well.
  MalKey key{{1}};
  ASSERT_TRUE(server_.waitForLogin(key)) << meterwake.output();
  EXPECT_TRUE(key == MalKey{}) << "no built-in key stands in for the installation's";
  meterwake.writeInput("q\n");
  EXPECT_EQ(meterwake.wait(), 0);
}

TEST_F(MeterwakeProgramTest, HelpPrintsTheUsageAndNothingElse) {
  struct HelpCase {
    std::vector<std::string> arguments;
    std::string before;
  };
  // No key file can be read: that must not come before (or instead of) the help.
  fs::remove(root_ / "Library/Preferences/com.merinth.mal.keys");
  const std::string usage = "  -h             this message\n"
                            "  -v, --verbose  also log every attempt to reach the device server and every exchange with it\n"
                            "  -x             run detached\n"
                            "Files: " + (root_ / "Library/Preferences/com.merinth.mal.keys").string() +
                            " (the device server's login keys), " +
                            (root_ / "Library/Preferences/com.merinth.mal.dosalto").string() +
                            " (the application a meter driver names),\n  " +
                            vantrel_test::launchProgramListPath(root_).string() + " (the programs that may be started)\n";
  // The whole output is compared, so one line more than the usage fails. In the second case "-q"
  // at place 2 is reported before "-h" is reached, while "plain" at 1 is passed over in silence.
  const HelpCase cases[] = {
      {{"-h", "-x"}, ""},
      {{"plain", "-q", "-h"}, "Found [2]   [-q]\n"},
  };
  for (const auto& c : cases) {
    ChildProcess meterwake;
    ASSERT_TRUE(meterwake.start(kMeterwake, c.arguments, environment()));
    EXPECT_EQ(meterwake.wait(), 0);
    EXPECT_EQ(meterwake.output(), c.before + usage);
  }
  EXPECT_TRUE(started().empty());
}

// The fourth program is named by the driver alone, the first by the driver and the installed list,
// so one message has one path refused and one started. The refused path comes first, to show that
// the rest of the list is still worked through.
TEST_F(MeterwakeProgramTest, APathADriverNamesIsStartedOnlyWhenTheInstalledListNamesIt) {
  // The device server can write the drivers' prefs: a program of its own there starts nothing.
  writePrefs("dosalto", "readMeter 1\r\nlaunchPathname \"" + launchList({3, 0}) + "\"\r\n");
  ChildProcess meterwake;
  startLoggedIn(meterwake, {});
  ASSERT_TRUE(meterwake.waitForOutput("MALCOnAttach"));
  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, launchList({3, 0}) + '\0');
  ASSERT_TRUE(meterwake.waitForOutput("[" + apps_[3].string() + "] refused: not in the list of programs [" +
                                      vantrel_test::launchProgramListPath(root_).string() + "]"))
      << meterwake.output();
  ASSERT_TRUE(waitForStarts(1));
  EXPECT_EQ(started(), std::multiset<std::string>{name(0)});

  // A list that others could have changed names nothing: nothing is started, and that is said.
  fs::permissions(vantrel_test::launchProgramListPath(root_), fs::perms(0666));
  // The first program still runs from the first message. It is ended, so that a program already
  // running cannot be why no second start is noted.
  for (pid_t pid = 0; lookupProcess(name(0).c_str(), &pid); pid = 0) kill(pid, SIGKILL);
  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, launchList({0}) + '\0');
  ASSERT_TRUE(meterwake.waitForOutput("the list of programs [" + vantrel_test::launchProgramListPath(root_).string() +
                                      "] can be changed by other users: no program is started"))
      << meterwake.output();
  ASSERT_TRUE(meterwake.waitForOutput("[" + apps_[0].string() + "] refused: not in the list"));
  EXPECT_EQ(started(), std::multiset<std::string>{name(0)});
  meterwake.writeInput("q\n");
  EXPECT_EQ(meterwake.wait(), 0);
}

// Its log's level: the default writes the events (a meter attached, a message of the server)
// and not the detail of each attempt to reach the server and of each frame; -v and --verbose add
// it.
struct LevelCase {
  std::vector<std::string> arguments;
  bool detail;
};

// gtest finds this overload through the type's namespace and uses it to show the parameter;
// without it a failure would print the raw bytes of LevelCase.
void PrintTo(const LevelCase& c, std::ostream* out) {
  *out << "meterwake";
  for (const std::string& argument : c.arguments) *out << ' ' << argument;
}

// MeterwakeProgramTest is already a Test, so only the parameter's interface is added. Each case
// gets an installation and a server of its own.
class MeterwakeLogLevelTest : public MeterwakeProgramTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MeterwakeLogLevelTest, TheDetailIsWrittenOnlyWhenAskedFor) {
  ChildProcess meterwake;
  startLoggedIn(meterwake, GetParam().arguments);
  ASSERT_TRUE(meterwake.waitForOutput("MALlaunchClient::MALCOnAttach clientRef 0  serialNo []\n")) << meterwake.output();
  // Gives the last detail line below its private-data frame; this sub-code starts nothing.
  server_.sendPrivData(kServerRef, kClientPrivTermRsp, std::string(1, '\0'));
  ASSERT_TRUE(meterwake.waitForOutput("MALlaunchClient::MALPrivDataMsg clientRef 0\n")) << meterwake.output();
  meterwake.writeInput("q\n");
  EXPECT_EQ(meterwake.wait(), 0);
  const std::string& out = meterwake.output();
  // One line for each step: the port, the connection, the login's answer, the meter (0x1001,
  // printed in hexadecimal) and the private message. Each has to be present with the detail on and
  // absent without it, so a line written at the wrong level fails one of the cases.
  const std::string detail[] = {"MALClient::getTcpPort " + std::to_string(server_.port()) + "\n", "Connected to MalServer",
                                "kClientCmmdLoginRsp: UUID [fake-server]", "kClientCmmdMeterAttach serverRef 1001",
                                "kClientCmmdPrivData len"};
  for (const std::string& line : detail) {
    EXPECT_EQ(out.find(line) != std::string::npos, GetParam().detail) << line << "\n" << out;
  }
  EXPECT_EQ(out.find("Found ["), std::string::npos) << "an option taken for an unknown one: " << out;
}

INSTANTIATE_TEST_SUITE_P(Options, MeterwakeLogLevelTest,
                         ::testing::Values(LevelCase{{}, false}, LevelCase{{"-v"}, true}, LevelCase{{"--verbose"}, true}),
                         [](const auto& info) {
                           if (info.param.arguments.empty()) return std::string("default");
                           std::string name = info.param.arguments.front();
                           // A test name in gtest may hold letters, digits and underscores, so the
                           // dashes go: "--verbose" becomes "verbose" and "-v" becomes "v".
                           name.erase(0, name.find_first_not_of('-'));
                           return name;
                         });

// The other user's process is /bin/sleep under the name of the first program. Were the name alone
// to count, meterwake would say "already running"; the noted start shows that it looks at the
// owner too.
TEST_F(MeterwakeProgramTest, AnotherUsersProgramOfTheSameNameDoesNotStopTheStart) {
  if (!vantrel_test::OtherUser::available()) GTEST_SKIP() << "needs root, to run a program as another user";
  // Another person's copy of the application, under its name.
  pid_t theirs = vantrel_test::OtherUser::start("/bin/sleep", name(0), "600");
  ASSERT_GT(theirs, 0);
  // Running under that name once the other user's exec is done.
  const std::string cmdline = "/proc/" + std::to_string(theirs) + "/cmdline";
  // cmdline holds the arguments one after another, the program's name first, so the match has to
  // be at position 0.
  ASSERT_TRUE(vantrel_test::eventually([&] { return readFile(cmdline).rfind(name(0), 0) == 0; }, 30000, 10))
      << readFile(cmdline);
  ChildProcess meterwake;
  startLoggedIn(meterwake, {});
  ASSERT_TRUE(meterwake.waitForOutput("MALCOnAttach"));
  server_.sendPrivData(kServerRef, kClientPrivLaunchApp, apps_[0].string() + '\0');
  ASSERT_TRUE(waitForStarts(1)) << meterwake.output();
  EXPECT_EQ(started(), std::multiset<std::string>{name(0)});
  EXPECT_EQ(meterwake.output().find("already running"), std::string::npos) << meterwake.output();
  kill(theirs, SIGKILL);
  waitpid(theirs, nullptr, 0);
  meterwake.writeInput("q\n");
  EXPECT_EQ(meterwake.wait(), 0);
}

}  // namespace
