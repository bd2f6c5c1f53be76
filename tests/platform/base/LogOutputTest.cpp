// The log's output as a program writes it: to standard output (buffered, written out by a
// one-shot timer once a line waits, and at exit) or, detached, to the system log (queued, sent
// by a writer thread in batches, drained at exit; standard output when there is no log socket).
// Every line arrives whole, once, in the order it was logged.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogSocket.h"
#include "Eventually.h"
#include "TempRoot.h"
#include "ThreadWait.h"
#include "VantrelBuildPaths.h"

namespace {

using vantrel_test::ChildProcess;
using vantrel_test::LogSocket;

constexpr int kWaitMs = 60000;
const std::string kProbe = VANTREL_BINARY_DIR "/bin/log_probe";

// What a script of commands makes the probe log, in order.
struct Script {
  std::string commands, lines;
  void log(const std::string& text) { add("log " + text + "\n", text + "\n"); }
  void err(const std::string& text) { add("err " + text + "\n", text + "\n"); }
  void print(const std::string& text) { add("print " + text + "\n", text + "\n"); }
  void numbered(const std::string& how, int count, const std::string& prefix) {
    std::string text;
    for (int k = 0; k < count; ++k) text += prefix + " " + std::to_string(k) + "\n";
    add(how + " " + std::to_string(count) + " " + prefix + "\n", text);
  }
  void many(int count, const std::string& prefix) { numbered("many", count, prefix); }
  void block(int count, const std::string& prefix) { numbered("block", count, prefix); }
  void add(const std::string& command, const std::string& text) {
    commands += command;
    lines += text;
  }
};

// Enough lines to fill standard output's buffer many times over, of each kind (with a line of
// the program's own printf among them unless `withOwnLine` is false).
Script busyScript(bool withOwnLine = true) {
  Script script;
  script.many(3000, "line");
  if (withOwnLine) script.print("the program's own line");
  script.block(500, "block");
  script.err("an error");
  script.log("last");
  return script;
}

class LogOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(probe_.start(kProbe, {}, {{"VANTREL_ROOT", root_.path()}})); }
  void TearDown() override { probe_.closeInput(); }
  // Runs the commands and ends the probe; its exit status.
  int finish(const std::string& commands) {
    probe_.writeInput(commands + "quit\n");
    return probe_.wait(kWaitMs);
  }

  vantrel::testing::TempRoot root_;
  ChildProcess probe_;
};

TEST_F(LogOutputTest, StandardOutputKeepsEveryLineInOrderAcrossTheTimedFlushAndExit) {
  // Standard output is a pipe here (fully buffered): the first line comes while the program
  // idles, written out by the timer alone.
  probe_.writeInput("log first\n");
  ASSERT_TRUE(probe_.waitForOutput("first\n", kWaitMs)) << probe_.output();
  // The rest, many buffers full, comes whole at exit.
  const Script script = busyScript();
  ASSERT_EQ(0, finish(script.commands));
  EXPECT_EQ("first\n" + script.lines, probe_.output());
}

TEST_F(LogOutputTest, TheFlushingThreadSleepsWithoutATimeOutWhileNoLineWaits) {
  probe_.writeInput("log first\n");
  ASSERT_TRUE(probe_.waitForOutput("first\n", kWaitMs)) << probe_.output();
  // Once the line is out, the thread waits for the next line with no end: a futex wait
  // without a time-out (a polling thread sleeps in nanosleep or a timed wait).
  std::optional<vantrel_test::ThreadWait> wait;
  EXPECT_TRUE(vantrel_test::eventually(
      [&] {
        wait = vantrel_test::threadWait("log-flush", probe_.pid());
        return wait && wait->number == SYS_futex && wait->args.size() > 3 && wait->args[3] == 0;
      },
      kWaitMs))
      << "the flushing thread waits in system call " << (wait ? wait->number : -1);
  ASSERT_EQ(0, finish(""));
}

TEST_F(LogOutputTest, DetachedLinesReachTheSystemLogOneDatagramEachInOrderAndAreDrainedAtExit) {
  LogSocket log(root_.path());
  ASSERT_TRUE(log.bound());
  probe_.writeInput("detach\nlog first\n");
  const std::vector<std::string>& first = log.receiveUntil("first\n");
  ASSERT_EQ(1u, first.size());
  // The traditional head: priority (notice or error of the user facility), time, name and pid.
  const std::string head = "logprobe\\[" + std::to_string(probe_.pid()) + "\\]: ";
  const std::regex notice("<13>[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} " + head + "first\n");
  EXPECT_TRUE(std::regex_match(first[0], notice)) << first[0];

  // Queued far faster than sent: exit must wait until the writer has sent them all.
  const Script script = busyScript();
  probe_.writeInput(script.commands + "quit\n");
  const std::vector<std::string>& all = log.receiveUntil("last\n");
  std::string lines;
  for (size_t k = 1; k < all.size(); ++k) {
    const size_t text = all[k].find("]: ");
    ASSERT_NE(text, std::string::npos) << all[k];
    lines += all[k].substr(text + 3);
    ASSERT_EQ(all[k].back(), '\n') << "one line per datagram: " << all[k];
    EXPECT_EQ(all[k].rfind("<11>", 0) == 0, all[k].find("]: an error\n") != std::string::npos) << all[k];
  }
  // The program's own printf still goes to standard output; every log line went to the log.
  const Script logged = busyScript(false);
  EXPECT_EQ(logged.lines, lines);
  EXPECT_EQ(0, probe_.wait(kWaitMs));
  EXPECT_EQ("the program's own line\n", probe_.output());
}

TEST_F(LogOutputTest, WhenTheLogDaemonGoesAwayTheLinesThatFollowGoToStandardOutputInOrder) {
  auto log = std::make_unique<LogSocket>(root_.path());
  ASSERT_TRUE(log->bound());
  probe_.writeInput("detach\nlog first\n");
  ASSERT_EQ(1u, log->receiveUntil("first\n").size());
  log.reset();
  const Script script = busyScript();
  ASSERT_EQ(0, finish(script.commands));
  // The log lines go by the writer thread, the program's own line straight: each kind in order.
  std::string output = probe_.output();
  const std::string own = "the program's own line\n";
  const size_t at = output.find(own);
  ASSERT_NE(at, std::string::npos) << output;
  output.erase(at, own.size());
  const Script logged = busyScript(false);
  EXPECT_EQ(logged.lines, output);
}

TEST_F(LogOutputTest, WithoutALogSocketDetachedLinesGoToStandardOutputAndTheSocketIsLookedForOnce) {
  probe_.writeInput("detach\nlog first\n");
  ASSERT_TRUE(probe_.waitForOutput("first\n", kWaitMs)) << probe_.output();
  // A socket that appears later is not looked for again: the log stays where it went.
  LogSocket log(root_.path());
  ASSERT_TRUE(log.bound());
  const Script script = busyScript();
  ASSERT_EQ(0, finish(script.commands));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ("first\n" + script.lines, probe_.output());
}

}  // namespace
