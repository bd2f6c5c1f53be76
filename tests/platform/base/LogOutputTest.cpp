// The log's output as a program writes it, from a writer thread of its own: to standard output,
// or detached to the system log (several ordinary lines to a message when they wait together;
// standard output when there is no log socket), drained at exit. Every log line arrives whole,
// once, in the order it was logged. A reader that stops (a log socket or a standard output
// nobody reads) never holds the thread that logs: the bounded queue drops lines and counts them,
// and a line says how many once the reader caught up; a budget of bytes a second holds lines
// back the same way.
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
#include "Eventually.h"
#include "LogSocket.h"
#include "ProcessStatus.h"
#include "TempRoot.h"
#include "ThreadWait.h"
#include "VantrelBuildPaths.h"

namespace {

using vantrel_test::ChildProcess;
using vantrel_test::LogSocket;

constexpr int kWaitMs = 60000;
const std::string kProbe = VANTREL_BINARY_DIR "/bin/log_probe";
// More lines than the queue holds many times over (a queue of 16 MB that then made the logging
// thread wait would hold up this one): single lines, then blocks of lines.
const std::string kFlood = [] {
  std::string commands = "many 200000 x\n";
  for (int k = 0; k < 20; ++k) commands += "block 100000 y\n";
  return commands;
}();
constexpr size_t kFloodLines = 200000 + 20 * 100000;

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

// Many lines of each kind (with a line of the program's own printf among them unless
// `withOwnLine` is false).
Script busyScript(bool withOwnLine = true) {
  Script script;
  script.many(3000, "line");
  if (withOwnLine) script.print("the program's own line");
  script.block(500, "block");
  script.err("an error");
  script.log("last");
  return script;
}

// `text` without the first `part` in it.
std::string without(std::string text, const std::string& part) {
  const size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

// The text of the messages after their heads, one after the other.
std::string messageTexts(const std::vector<std::string>& messages, size_t first = 0) {
  std::string lines;
  for (size_t k = first; k < messages.size(); ++k) {
    const size_t text = messages[k].find("]: ");
    lines += text == std::string::npos ? messages[k] : messages[k].substr(text + 3);
  }
  return lines;
}

// The sum of the counts that the report lines of `kind` ("dropped", "held back") give.
size_t reported(const std::string& log, const std::string& kind) {
  const std::string report = " log lines " + kind + " (";
  size_t sum = 0;
  for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) {
    const size_t start = log.rfind('\n', at);
    sum += std::stoul(log.substr(start == std::string::npos ? 0 : start + 1));
  }
  return sum;
}

// How many lines of `text` begin with `prefix` and a blank.
size_t linesOf(const std::string& text, const std::string& prefix) {
  size_t count = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size() + 1, prefix + " ") == 0) ++count;
    at = end + 1;
  }
  return count;
}

// The flood's lines as its reader gets them: those that came and those that the reports say were
// dropped. Only when they are every line has the reader caught up with the whole flood: a report
// read earlier may have been written in its midst, while the queue was still full.
struct FloodTally {
  size_t came = 0, dropped = 0;
  // Takes whole lines of the log.
  void take(const std::string& lines) {
    came += linesOf(lines, "x") + linesOf(lines, "y");
    dropped += reported(lines, "dropped");
  }
  bool whole() const { return came + dropped >= kFloodLines; }
};

class LogOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(probe_.start(kProbe, {}, {{"VANTREL_ROOT", root_.path()}})); }
  void TearDown() override { probe_.closeInput(); }
  // Runs the commands and ends the probe; its exit status.
  int finish(const std::string& commands) {
    probe_.writeInput(commands + "quit\n");
    return probe_.wait(kWaitMs);
  }
  // Runs the commands and waits until the probe has done them all (whatever its output does).
  bool done(const std::string& commands) {
    const std::string mark = root_.path() + "/done-" + std::to_string(++marks_);
    probe_.writeInput(commands + "mark " + mark + "\n");
    struct stat st {};
    return vantrel_test::eventually([&] { return stat(mark.c_str(), &st) == 0; }, kWaitMs);
  }
  // Reads standard output until the flood is whole (or nothing more comes); how far it read.
  size_t readFlood(FloodTally& tally) {
    size_t read = 0;
    while (!tally.whole() && probe_.waitForOutput("\n", kWaitMs, read)) {
      const size_t end = probe_.output().rfind('\n') + 1;
      tally.take(probe_.output().substr(read, end - read));
      read = end;
    }
    return read;
  }
  long residentKb() { return vantrel_test::processStatusKb(probe_.pid(), "VmRSS"); }
  // The probe's resident memory grew by less than the queue of old held (not checked in a
  // sanitized build).
  void expectBoundedSince(long beforeKb) {
    if (!vantrel_test::kSanitized) {
      EXPECT_LT(residentKb() - beforeKb, 16 * 1024) << "the queue is bounded";
    }
  }

  vantrel::testing::TempRoot root_;
  ChildProcess probe_;
  int marks_ = 0;
};

TEST_F(LogOutputTest, StandardOutputKeepsEveryLogLineInOrderAndWritesWhatWaitsAtExit) {
  // Standard output is a pipe here: the first line comes while the program idles, written by
  // the writer thread alone.
  probe_.writeInput("log first\n");
  ASSERT_TRUE(probe_.waitForOutput("first\n", kWaitMs)) << probe_.output();
  // The rest, many pipes full, comes whole by the exit; the program's own printf goes its own way.
  const Script script = busyScript();
  ASSERT_EQ(0, finish(script.commands));
  const std::string own = "the program's own line\n";
  EXPECT_NE(probe_.output().find(own), std::string::npos) << probe_.output();
  EXPECT_EQ("first\n" + busyScript(false).lines, without(probe_.output(), own));
}

TEST_F(LogOutputTest, TheWriterThreadSleepsWithoutATimeOutWhileNoLineWaits) {
  probe_.writeInput("log first\n");
  ASSERT_TRUE(probe_.waitForOutput("first\n", kWaitMs)) << probe_.output();
  // Once the line is out, the thread waits for the next line with no end: a futex wait
  // without a time-out (a polling thread sleeps in nanosleep or a timed wait).
  std::optional<vantrel_test::ThreadWait> wait;
  EXPECT_TRUE(vantrel_test::eventually(
      [&] {
        wait = vantrel_test::threadWait("log-writer", probe_.pid());
        return wait && wait->number == SYS_futex && wait->args.size() > 3 && wait->args[3] == 0;
      },
      kWaitMs))
      << "the writer thread waits in system call " << (wait ? wait->number : -1);
  ASSERT_EQ(0, finish(""));
}

TEST_F(LogOutputTest, DetachedLinesReachTheSystemLogInOrderUnderTheirHeadsAndAreDrainedAtExit) {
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
  const std::regex messageHead("<1[13]>[A-Z][a-z]{2} [ 1-3][0-9] [0-9:]{8} " + head);
  size_t blockMessages = 0;
  for (size_t k = 1; k < all.size(); ++k) {
    const std::string text = messageTexts({all[k]});
    ASSERT_TRUE(std::regex_match(all[k].substr(0, all[k].size() - text.size()), messageHead)) << all[k];
    ASSERT_EQ(text.back(), '\n') << "whole lines under one head: " << all[k];
    EXPECT_LE(text.size(), 4096u) << "a message holds at most 4 KB of joined lines";
    if (all[k].find("]: an error\n") != std::string::npos) {
      EXPECT_EQ(0u, all[k].rfind("<11>", 0)) << all[k];
      EXPECT_EQ(all[k].find("\n"), all[k].size() - 1) << "an error is a message of its own: " << all[k];
    }
    if (all[k].find("block ") != std::string::npos) ++blockMessages;
  }
  // The block's 500 lines (under 5 KB) go in two or three messages, not five hundred.
  EXPECT_LE(blockMessages, 3u);
  EXPECT_LT(all.size(), 1000u) << "ordinary lines that wait together share their messages";
  // The program's own printf still goes to standard output; every log line went to the log.
  EXPECT_EQ(busyScript(false).lines, messageTexts(all, 1));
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
  const std::string own = "the program's own line\n";
  ASSERT_NE(probe_.output().find(own), std::string::npos) << probe_.output();
  EXPECT_EQ(busyScript(false).lines, without(probe_.output(), own));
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
  const std::string own = "the program's own line\n";
  EXPECT_EQ("first\n" + busyScript(false).lines, without(probe_.output(), own));
}

TEST_F(LogOutputTest, ALogSocketNobodyReadsNeverHoldsTheLoggingThreadAndWhatItDroppedIsCounted) {
  LogSocket log(root_.path());
  ASSERT_TRUE(log.bound());
  ASSERT_TRUE(done("detach\nlog first\n"));
  const long before = residentKb();
  // Nobody reads the socket: the logging thread gets through every line all the same.
  ASSERT_TRUE(done(kFlood)) << "the logging thread waited for the log";
  expectBoundedSince(before);
  // As the reader catches up, lines say how many were dropped; with the lines that came, that
  // is every line.
  FloodTally tally;
  const auto tallied = [&](const std::string& datagram) {
    tally.take(messageTexts({datagram}));
    return tally.whole();
  };
  const size_t flood = log.receiveEach(tallied, kWaitMs).size();
  EXPECT_GT(tally.dropped, 0u);
  ASSERT_EQ(kFloodLines, tally.came + tally.dropped);
  // Then the queue has room again: the next line comes, and nothing more was dropped.
  probe_.writeInput("err last\nquit\n");
  EXPECT_EQ("last\n", messageTexts(log.receiveUntil("last\n", kWaitMs), flood));
  EXPECT_EQ(0, probe_.wait(kWaitMs));
}

TEST_F(LogOutputTest, AStandardOutputNobodyReadsNeverHoldsTheLoggingThreadAndWhatItDroppedIsCounted) {
  const long before = residentKb();
  // The test reads none of the probe's output until the flood is through.
  ASSERT_TRUE(done(kFlood)) << "the logging thread waited for the log";
  expectBoundedSince(before);
  // As the reader catches up, lines say how many were dropped; with the lines that came, that
  // is every line.
  FloodTally tally;
  const size_t flood = readFlood(tally);
  EXPECT_GT(tally.dropped, 0u);
  ASSERT_EQ(kFloodLines, tally.came + tally.dropped) << probe_.output().substr(0, 1000);
  // Then the queue has room again: the next line comes, and nothing more was dropped.
  ASSERT_EQ(0, finish("err last\n"));
  EXPECT_EQ("last\n", probe_.output().substr(flood));
}

TEST_F(LogOutputTest, AProgramWhoseLogReaderHasStoppedStillEnds) {
  LogSocket log(root_.path());
  ASSERT_TRUE(log.bound());
  ASSERT_TRUE(done("detach\nmany 300000 x\n"));
  // What waits is given up after a while: the program ends though nobody ever reads.
  probe_.writeInput("quit\n");
  EXPECT_EQ(0, probe_.wait(kWaitMs));
}

TEST_F(LogOutputTest, ABudgetHoldsBackTheLinesBeyondItAndSaysHowMany) {
  // Errors at most 2000 bytes a second: of 1000 lines of 6-8 bytes most are held back.
  ASSERT_EQ(0, finish("rate 1 2000 2000\nerrs 1000 e\nerr between\n"));
  const std::string& output = probe_.output();
  const size_t held = reported(output, "held back");
  EXPECT_GT(held, 500u) << output;
  EXPECT_EQ(1000u + 1u, linesOf(output, "e") + held + (output.find("between\n") != std::string::npos ? 1 : 0))
      << "every line was written or counted";
  EXPECT_NE(output.find(" log lines held back ("), std::string::npos);
  EXPECT_NE(output.find("more than 2000 bytes a second"), std::string::npos) << output;
  // Ordinary lines have a budget of their own: none of them is held back.
  EXPECT_LT(output.size(), 3000u + 200u) << output;
}

TEST_F(LogOutputTest, TheProgramsOwnErrorsAreNeverHeldBackByTheBudget) {
  // The budget is spent by a flood of events; the errors between and after them, and the line
  // that says why the program stops, are all written.
  ASSERT_EQ(0, finish("rate 1 2000 2000\nerrs 1000 e\nfatal first error\nerrs 1000 e\nfatal why it stops\n"));
  const std::string& output = probe_.output();
  EXPECT_GT(reported(output, "held back"), 500u) << output;
  EXPECT_NE(output.find("first error\n"), std::string::npos) << output;
  EXPECT_NE(output.find("why it stops\n"), std::string::npos) << output;
}

}  // namespace
