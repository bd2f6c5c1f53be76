/*
 * Checks the parts of the launch client in one process: the callback that splits a path list, the
 * two lists a path must be on, and the console loop. Nothing goes over a network: the first
 * fixture calls the callbacks directly, and a recording launcher stands in for starting programs.
 * The list tests read prefs and the list of programs from a temporary folder named by
 * VANTREL_ROOT, which must be set before a load. The console tests feed lines and signals through
 * pipes.
 */
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../../support/LaunchProgramList.h"
#include "CapturedLog.h"
#include "../../../support/RunningProcesses.h"
#include "MALlaunchClient.h"
#include "MalLaunchAllowList.h"
#include "MalLaunchProgramList.h"
#include "MalLaunchConsole.h"
#include "malProtocol.h"

namespace {

namespace fs = std::filesystem;

// The launcher set here notes each path and reports success, so launched_ holds the pieces in the
// order the client asked for them. A loop over cases has to clear it.
class RecordingLaunchClient : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.setLauncher([this](const char* path) {
      launched_.emplace_back(path);
      return true;
    });
  }
  // A private message as the network thread hands it over: sub-code, then the text.
  void deliver(uint16_t subCode, const std::string& text) {
    std::vector<unsigned char> data(2);
    malPutU16(data.data(), subCode);
    data.insert(data.end(), text.begin(), text.end());
    client_.MALPrivDataMsg(0, data.data(), static_cast<int>(data.size()));
  }

  MALlaunchClient client_;
  std::vector<std::string> launched_;
};

TEST_F(RecordingLaunchClient, APathListIsStartedPieceByPieceInOrder) {
  struct ListCase {
    std::string text;
    std::vector<std::string> pieces;
  };
  // Empty pieces before or between separators reach the launcher as empty strings, while a single
  // ';' at the end adds none: "/opt/a;;/opt/b" gives three calls, "/opt/a;/opt/b;" two. An empty
  // text still gives one call, with an empty path.
  const ListCase cases[] = {
      {"/opt/app/Vantrel", {"/opt/app/Vantrel"}},
      {"/opt/a;/opt/b", {"/opt/a", "/opt/b"}},
      {"/opt/a;/opt/b;", {"/opt/a", "/opt/b"}},  // a trailing ';' changes nothing
      {"/opt/a;;/opt/b", {"/opt/a", "", "/opt/b"}},
      {";/opt/a", {"", "/opt/a"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    launched_.clear();
    deliver(kClientPrivLaunchApp, c.text + '\0');
    EXPECT_EQ(launched_, c.pieces) << c.text;
  }
}

TEST_F(RecordingLaunchClient, TheTextEndsAtItsNulOrAtTheEndOfTheMessage) {
  // 6 characters, the NUL and 11 more make the 18. Without the explicit length the string would
  // end at the NUL and the hidden part would not be sent.
  deliver(kClientPrivLaunchApp, std::string("/opt/a\0/opt/hidden", 18));
  EXPECT_EQ(launched_, std::vector<std::string>{"/opt/a"});
  launched_.clear();
  deliver(kClientPrivLaunchApp, "/opt/unterminated");
  EXPECT_EQ(launched_, std::vector<std::string>{"/opt/unterminated"});
}

TEST_F(RecordingLaunchClient, AListLongerThanTheBufferIsCut) {
  std::string first = "/opt/" + std::string(1000, 'a');
  std::string second = "/opt/" + std::string(100, 'b');
  deliver(kClientPrivLaunchApp, first + ";" + second + '\0');
  ASSERT_EQ(launched_.size(), 2u);
  EXPECT_EQ(launched_[0], first);
  // The whole text is cut at 1023 characters, not each path: the first takes 1005 and the ';' one,
  // so 17 are left for the second, "/opt/" and 12 of its 100 letters.
  EXPECT_EQ(launched_[1], second.substr(0, 1023 - first.size() - 1));
}

TEST_F(RecordingLaunchClient, OtherPrivateMessagesStartNothing) {
  deliver(kClientPrivTermRsp, "/opt/a\0");
  deliver(kClientPrivMeterState, "\x02");
  unsigned char shortMessage[1] = {0x02};
  client_.MALPrivDataMsg(0, shortMessage, 1);
  client_.MALPrivDataMsg(0, nullptr, 0);
  EXPECT_TRUE(launched_.empty());
}

// Each is an event that meterwake's default level writes.
TEST_F(RecordingLaunchClient, EachCallbackLogsItsOneLineAtTheDefaultLevel) {
  // The level is a global of the whole test program, so it is put back at the end. The checks
  // between are EXPECTs, which let the test run on to that line after a failure.
  const int level = eprintfDebugLevel;
  eprintfDebugLevel = 1;
  char serial[] = "DOS0000000001";
  struct LineCase {
    std::function<void()> call;
    std::string line;
  };
  const LineCase cases[] = {
      {[&] { client_.MALCOnAttach(0x1f, serial); }, "MALlaunchClient::MALCOnAttach clientRef 1f  serialNo [DOS0000000001]\n"},
      {[&] { client_.MALCOnConnect(2, 1); }, "MALlaunchClient::MALCOnConnect clientRef 2  mode 1\n"},
      {[&] { client_.MALOnSyncComplete(3, -1); }, "MALlaunchClient::MALOnSyncComplete clientRef 3  error -1\n"},
      {[&] { client_.MALOnDetach(4); }, "MALlaunchClient::MALOnDetach clientRef 4\n"},
      {[&] { deliver(kClientPrivTermRsp, "x"); }, "MALlaunchClient::MALPrivDataMsg clientRef 0\n"},
  };
  for (const auto& c : cases) {
    vantrel_test::captureLog();
    c.call();
    EXPECT_EQ(vantrel_test::capturedLog(), c.line);
  }
  eprintfDebugLevel = level;
  EXPECT_TRUE(launched_.empty()) << "listening only";
}

class LaunchAllowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/meterwake-allow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "Library/Preferences");
    setenv("VANTREL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VANTREL_ROOT");
    fs::remove_all(root_);
  }
  void writePrefs(const std::string& driver, const std::string& text) {
    std::ofstream(root_ / "Library/Preferences" / ("com.merinth.mal." + driver), std::ios::binary) << text;
  }
  fs::path root_;
};

// launchPathnameOf gets the text with its length, so a NUL can stand inside it: the value then
// ends there, as "/opt/a" shows. A value is cut to 1023 characters, so the 1500 of the last case
// lose 477, and the call still reports it as found.
TEST_F(LaunchAllowListTest, TheQuotedLaunchPathnameIsRead) {
  struct PrefsCase {
    std::string text;
    bool found;
    std::string value;
  };
  const PrefsCase cases[] = {
      {"readMeter 1\r\nlaunchPathname \"/opt/Vantrel Obrixa/bin/vantrel-obrixa\"\r\n", true,
       "/opt/Vantrel Obrixa/bin/vantrel-obrixa"},
      {"launchPathname \t \"/a;/b\"\r\nreadMeter 0\r\n", true, "/a;/b"},
      {"launchPathname /opt/unquoted\r\n", false, ""},
      // Read as the driver reads it, which sends this same text: a value without its closing
      // quote runs to the end of the text; the key need not start the line.
      {"launchPathname \"/opt/unclosed\r\n", true, "/opt/unclosed\r\n"},
      {"  launchPathname \"/opt/indented\"\r\n", true, "/opt/indented"},
      {"readMeter 1 launchPathname \"/opt/same-line\"\r\n", true, "/opt/same-line"},
      {std::string("launchPathname \"/opt/a") + '\0' + "\"/opt/hidden\"", true, "/opt/a"},
      {"readMeter 1\r\n", false, ""},
      {"launchPathname \"" + std::string(1500, 'x') + "\"\r\n", true, std::string(1023, 'x')},
  };
  for (const auto& c : cases) {
    std::string value;
    EXPECT_EQ(MalLaunchAllowList::launchPathnameOf(c.text.c_str(), static_cast<long>(c.text.size()), value),
              c.found)
        << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The prefs of "mal" and "unknown" hold a well-formed launchPathname and still add nothing. A path
// is compared as plain text with a whole piece, so the joined list, a trailing '/' and a detour
// through ".." are not allowed.
TEST_F(LaunchAllowListTest, EveryDriverPrefsFileContributesItsPaths) {
  writePrefs("dosalto", "readMeter 1\r\nlaunchPathname \"/opt/app/one;/opt/app/two\"\r\n");
  writePrefs("zentry", "readMeter 0\r\nlaunchPathname \"/opt/legacy/three\"\r\n");
  writePrefs("mal", "launchPathname \"/opt/not-a-driver\"\r\n");
  writePrefs("unknown", "launchPathname \"/opt/not-a-driver-either\"\r\n");
  MalLaunchAllowList list = MalLaunchAllowList::load();
  EXPECT_EQ(list.paths(), (std::vector<std::string>{"/opt/app/one", "/opt/app/two", "/opt/legacy/three"}));
  EXPECT_TRUE(list.allows("/opt/app/two"));
  EXPECT_FALSE(list.allows("/opt/not-a-driver"));
  EXPECT_FALSE(list.allows("/opt/app/one;/opt/app/two"));
  EXPECT_FALSE(list.allows("/opt/app/one/"));
  EXPECT_FALSE(list.allows("/opt/app/../app/one"));
  EXPECT_FALSE(list.allows(""));
}

TEST_F(LaunchAllowListTest, RelativeAndEmptyPiecesAreNeverListed) {
  MalLaunchAllowList list;
  // The launch message's split passes empty pieces on; this list drops them, so an empty path
  // finds no entry to match.
  list.addLaunchPathname(";relative/app;;/opt/ok;");
  EXPECT_EQ(list.paths(), std::vector<std::string>{"/opt/ok"});
}

// Each path fails at another stage: program is in the installed list but in no driver's prefs,
// offList is the reverse, and folderapp is in both but is a folder. The log tells the stages
// apart, as the return value is false for all of them.
TEST_F(LaunchAllowListTest, OnlyExecutableFilesBothListsNameAreStarted) {
  fs::path marker = root_ / "ran";
  fs::path program = root_ / "notlisted";
  fs::path offList = root_ / "offlist";
  // Were one started, it would keep running until the test ends it.
  for (const fs::path& path : {program, offList}) {
    std::ofstream(path) << "#!/bin/sh\necho x >> '" << marker.string() << "'\nwhile :; do sleep 1; done\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  fs::create_directories(root_ / "folderapp");
  writePrefs("vantrel", "launchPathname \"" + (root_ / "folderapp").string() + ";" + offList.string() + "\"\r\n");
  // The installed list names the folder and the program no driver names, not the other one.
  MalLaunchProgramList programs = MalLaunchProgramList::parse("# programs\n" + (root_ / "folderapp").string() + "\n" +
                                                              program.string() + "\r\n  \nrelative/app\n");
  EXPECT_EQ(programs.paths(), (std::vector<std::string>{(root_ / "folderapp").string(), program.string()}));

  vantrel_test::captureLog();
  MalLaunchAllowList allowed = MalLaunchAllowList::load();
  EXPECT_FALSE(MALlaunchClient::launchAllowedPath(program.c_str(), allowed, programs));
  EXPECT_FALSE(MALlaunchClient::launchAllowedPath(offList.c_str(), allowed, programs));
  EXPECT_FALSE(MALlaunchClient::launchAllowedPath((root_ / "folderapp").c_str(), allowed, programs));
  EXPECT_FALSE(MALlaunchClient::launchAllowedPath("", allowed, programs));
  std::string log = vantrel_test::capturedLog();
  EXPECT_NE(log.find("[" + program.string() + "] refused: no meter driver names it"), std::string::npos) << log;
  EXPECT_NE(log.find("[" + offList.string() + "] refused: not in the list of programs"), std::string::npos) << log;
  EXPECT_NE(log.find("No app at [" + (root_ / "folderapp").string() + "]"), std::string::npos) << log;
  // A started program would be running as soon as the start returned.
  for (const fs::path& path : {program, offList}) {
    // The marker alone could miss a program that has been started but has not yet reached its
    // echo; the process list shows it. One found here is killed, since its script loops without
    // end.
    std::vector<pid_t> running = vantrel_test::processesRunning(path.string());
    EXPECT_TRUE(running.empty()) << path << " was started";
    for (pid_t pid : running) kill(pid, SIGKILL);
  }
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(LaunchAllowListTest, AListOfProgramsThatOthersCouldChangeNamesNothing) {
  struct ListCase {
    const char* what;
    std::function<void(const fs::path& list)> spoil;
    std::string reason;
  };
  // Each spoil changes one thing about a list that is otherwise good, so the reason can come from
  // that alone. 0664 and 0775 let the group write, which is already too much; the link points to
  // the intact file and is refused all the same.
  const ListCase cases[] = {
      {"as installed", [](const fs::path&) {}, ""},
      {"writable by others", [](const fs::path& list) { fs::permissions(list, fs::perms(0666)); },
       "can be changed by other users"},
      {"writable by its group", [](const fs::path& list) { fs::permissions(list, fs::perms(0664)); },
       "can be changed by other users"},
      {"in a folder others may change",
       [](const fs::path& list) { fs::permissions(list.parent_path(), fs::perms(0777)); },
       "is in a folder other users can change"},
      {"in a folder its group may change",
       [](const fs::path& list) { fs::permissions(list.parent_path(), fs::perms(0775)); },
       "is in a folder other users can change"},
      {"a link", [](const fs::path& list) {
         fs::rename(list, list.string() + ".real");
         fs::create_symlink(list.string() + ".real", list);
       }, "is a link"},
      {"missing", [](const fs::path& list) { fs::remove(list); }, "is missing"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case: a changed mode or a link left by the last one would spoil the
    // next.
    fs::remove_all(root_ / "etc");
    vantrel_test::writeLaunchProgramList(root_, {"/opt/app/one", "/opt/app/two"});
    c.spoil(vantrel_test::launchProgramListPath(root_));
    std::string reason;
    MalLaunchProgramList list = MalLaunchProgramList::load(&reason);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(list.names("/opt/app/two"), c.reason.empty());
    EXPECT_FALSE(list.names("/opt/app"));
  }
  EXPECT_EQ(MalLaunchProgramList::path(), vantrel_test::launchProgramListPath(root_).string());
}

struct ConsoleRun {
  MalLaunchConsole::End end;
  std::string output;
};

// Runs a console over pipes filled beforehand, so no second thread is needed. The input must fit
// in the pipe's buffer, or the write would block with no one reading; the longest case has about
// 5000 bytes.
ConsoleRun runConsole(const std::string& input, bool signalWaiting = false) {
  int lines[2], signals[2];
  EXPECT_EQ(pipe(lines), 0);
  EXPECT_EQ(pipe(signals), 0);
  EXPECT_EQ(write(lines[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // A closed write end gives the end of input after the text. With a signal waiting it stays open,
  // so that the end of input cannot be what ends the wait.
  if (signalWaiting) { EXPECT_EQ(write(signals[1], "\x0f", 1), 1); }
  else close(lines[1]);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  MalLaunchConsole console(lines[0], signals[0], out);
  ConsoleRun run{console.run(), ""};
  // fclose brings text and size up to date, so they are read after it.
  fclose(out);
  run.output.assign(text, size);
  free(text);
  for (int fd : {lines[0], signals[0], signals[1]}) close(fd);
  if (signalWaiting) close(lines[1]);
  return run;
}

TEST(MalLaunchConsoleTest, CommandsActOnTheFirstCharacterOfALine) {
  struct ConsoleCase {
    std::string input;
    MalLaunchConsole::End end;
    std::string output;
  };
  const std::string help = "h       this message\nq       quit\n";
  // A prompt is printed before each read, so the number of "-> " tells how many lines were taken:
  // "x", an empty line and "help" give three, and the "h" after "q" is not read. The 5000 letters
  // count as one line with one prompt.
  const ConsoleCase cases[] = {
      {"q\n", MalLaunchConsole::End::kQuit, "-> "},
      {"quit now\n", MalLaunchConsole::End::kQuit, "-> "},
      {"x\n\nhelp\n", MalLaunchConsole::End::kHelp, "-> -> -> " + help},
      {"status\nq\nh\n", MalLaunchConsole::End::kQuit, "-> -> "},
      {std::string(5000, 'z') + "\nq", MalLaunchConsole::End::kQuit, "-> -> "},  // long line, last line without end
      {"q" + std::string(5000, 'z') + "\n", MalLaunchConsole::End::kQuit, "-> "},
      {"", MalLaunchConsole::End::kEndOfInput, "-> "},
      {"x\n", MalLaunchConsole::End::kEndOfInput, "-> -> "},
  };
  for (const auto& c : cases) {
    ConsoleRun run = runConsole(c.input);
    EXPECT_EQ(run.end, c.end) << c.input.substr(0, 20);
    EXPECT_EQ(run.output, c.output) << c.input.substr(0, 20);
  }
}

TEST(MalLaunchConsoleTest, ASignalEndsTheWaitForALine) {
  // The input has no newline, so the console still waits for the rest of the line; the partial
  // text counts as no command.
  ConsoleRun run = runConsole("partial line without end", true);
  EXPECT_EQ(run.end, MalLaunchConsole::End::kSignal);
  EXPECT_EQ(run.output, "-> ");
}

}  // namespace
