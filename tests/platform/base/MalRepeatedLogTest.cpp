// A failure repeated without end in the log: the first line of a kind is written as it is, the
// ones after it are counted and said in summaries (how many, in how long, how many since the
// run's start, the range of the figures of the lines each summary counts), at doubling intervals
// while they go on; the end of the run is said when the owner ends it or when it has gone quiet;
// each kind keeps its own count, figures and times. Time is the virtual clock's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedLog.h"
#include "MalClock.h"
#include "MalRepeatedLog.h"
#include "MalRunLoop.h"
#include "SummedLines.h"
#include "fileio.h"

namespace {

constexpr int64_t kReport = MalRepeatedLog::kReportMs;

// The lines of `log`, each with its run's start written "since T".
std::vector<std::string> lines(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream in(vantrel_test::withoutRunStarts(log));
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

class MalRepeatedLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MalClock::setInstance(clock_);
    level_ = eprintfDebugLevel;
    eprintfDebugLevel = 0;
  }
  void TearDown() override {
    eprintfDebugLevel = level_;
    MalClock::setInstance(nullptr);
  }
  // The lines written while `action` runs (the test's own failures are not caught with them).
  std::vector<std::string> during(const std::function<void()>& action) {
    vantrel_test::captureLog();
    action();
    return lines(vantrel_test::capturedLog());
  }
  // A frame of `length` refused, as a server's connection would say it.
  static void refuseFrame(MalRepeatedLog& log, int client, int length) {
    log.note(1, "frame length refused, connection closed",
             std::to_string(client) + ": frame length " + std::to_string(length) + " refused, connection closed\n",
             {{"clients", client}, {"lengths", length}});
  }

  std::shared_ptr<MalVirtualClock> clock_ = std::make_shared<MalVirtualClock>();
  int level_ = 0;
};

using Lines = std::vector<std::string>;

TEST_F(MalRepeatedLogTest, TheFirstLineIsWrittenThenCountsWithTheirOwnFiguresAtDoublingIntervalsThenTheEnd) {
  MalRepeatedLog log;
  EXPECT_EQ(during([&] { refuseFrame(log, 3, 70000); }),
            Lines{"3: frame length 70000 refused, connection closed"});
  EXPECT_EQ(during([&] {
              for (int i = 1; i <= 4; ++i) refuseFrame(log, 3 + i, 70000 + i * 10);
              clock_->advance(kReport - 1);
              log.tick();
            }),
            Lines{})
      << "counted, and not due yet";
  EXPECT_TRUE(log.holding());
  EXPECT_EQ(log.msUntilDue(), 1);
  EXPECT_EQ(during([&] {
              clock_->advance(1);
              log.tick();
            }),
            Lines{"frame length refused, connection closed: 4 more in 10.0 s, 5 in all since T; "
                  "clients 4-7, lengths 70010-70040"})
      << "the figures of the four it counts, not the first line's";
  EXPECT_FALSE(log.holding());
  // The next summary comes twice as long after: a failure that lasts a day says so in a few lines.
  EXPECT_EQ(during([&] {
              refuseFrame(log, 9, 4000000);
              refuseFrame(log, 9, 4000000);
              EXPECT_EQ(log.msUntilDue(), 2 * kReport);
              clock_->advance(2 * kReport - 1);
              log.tick();
            }),
            Lines{});
  EXPECT_EQ(during([&] {
              clock_->advance(1);
              refuseFrame(log, 8, 100);
            }),
            Lines{"frame length refused, connection closed: 3 more in 20.0 s, 8 in all since T; "
                  "clients 8-9, lengths 100-4000000"});
  EXPECT_EQ(log.msUntilDue(), -1) << "nothing held";
  // The attempt succeeds again: what is still counted and the end, in one line.
  EXPECT_EQ(during([&] {
              refuseFrame(log, 10, 5);
              clock_->advance(1500);
              log.end("the device server answers");
            }),
            Lines{"frame length refused, connection closed: 1 more in 1.5 s, 9 in all since T; "
                  "clients 10, lengths 5; over: the device server answers"});
  EXPECT_FALSE(log.open());
  // A new failure is a new run: its first line is written in full.
  EXPECT_EQ(during([&] { refuseFrame(log, 11, 6); }), Lines{"11: frame length 6 refused, connection closed"});
}

TEST_F(MalRepeatedLogTest, SeveralKindsAtOnceEachWithItsOwnCountFiguresAndTimes) {
  MalRepeatedLog log;
  struct Kind {
    const char* name;
    const char* label;  // its figure, or none
    int first, step;    // the figures of its lines
    int repeats;
  };
  const Kind kinds[] = {
      {"recv failure", "errno", 104, 0, 7},
      {"send failure", "errno", 32, 72, 2},
      {"frame length refused", "lengths", 1000, 1, 30},
      {"Server Disconnected", nullptr, 0, 0, 5},
  };
  auto say = [&log](const Kind& kind, int round) {
    const int value = kind.first + kind.step * round;
    const std::string line = std::string(kind.name) + " " + std::to_string(value) + "\n";
    if (kind.label != nullptr) {
      log.note(1, kind.name, line, {{kind.label, value}});
    } else {
      log.note(1, kind.name, line);
    }
  };
  // Each kind's run starts a second after the one before; the repeats come together.
  EXPECT_EQ(during([&] {
              for (const Kind& kind : kinds) {
                say(kind, 0);
                clock_->advance(1000);
              }
              for (int round = 1; round <= 30; ++round) {
                for (const Kind& kind : kinds) {
                  if (round <= kind.repeats) say(kind, round);
                }
              }
            }),
            (Lines{"recv failure 104", "send failure 32", "frame length refused 1000", "Server Disconnected 0"}));
  EXPECT_EQ(during([&] {
              clock_->advance(kReport - 1000);
              log.tick();
            }),
            (Lines{"Server Disconnected: 5 more in 10.0 s, 6 in all since T",
                   "frame length refused: 30 more in 11.0 s, 31 in all since T; lengths 1001-1030",
                   "recv failure: 7 more in 13.0 s, 8 in all since T; errno 104",
                   "send failure: 2 more in 12.0 s, 3 in all since T; errno 104-176"}));
  EXPECT_EQ(during([&] {
              log.note(1, "recv failure", "recv failure 110\n", {{"errno", 110}});
              log.end("logged in");
            }),
            (Lines{"Server Disconnected: 6 in all since T; over: logged in",
                   "frame length refused: 31 in all since T; over: logged in",
                   "recv failure: 1 more in 0.0 s, 9 in all since T; errno 110; over: logged in",
                   "send failure: 3 in all since T; over: logged in"}));
}

TEST_F(MalRepeatedLogTest, ARunThatGoesQuietEndsAndALineOnItsOwnNeedsNoEnd) {
  MalRepeatedLog log(kReport);
  auto disconnected = [&log](int client) {
    log.note(1, "Client Disconnected", std::to_string(client) + ": Client Disconnected\n", {{"clients", client}});
  };
  EXPECT_EQ(during([&] {
              disconnected(3);
              log.note(1, "no login in time", "4: no login in time, connection closed\n", {{"clients", 4}});
              clock_->advance(kReport / 2);
              disconnected(5);
              EXPECT_EQ(log.msUntilDue(), kReport / 2);
              clock_->advance(kReport / 2);
              log.tick();
            }),
            (Lines{"3: Client Disconnected", "4: no login in time, connection closed",
                   "Client Disconnected: 1 more in 10.0 s, 2 in all since T; clients 5"}))
      << "a line on its own ends without a word";
  EXPECT_EQ(during([&] {
              clock_->advance(2000);
              disconnected(6);
              clock_->advance(kReport - 1);
              log.tick();
            }),
            Lines{})
      << "not quiet for long enough";
  EXPECT_EQ(during([&] {
              clock_->advance(1);
              log.tick();
            }),
            Lines{"Client Disconnected: 1 more in 12.0 s, 3 in all since T; clients 6; over: none for 10.0 s"})
      << "what it still counted and the end, in one line";
  EXPECT_FALSE(log.open());
  EXPECT_EQ(during([&] { disconnected(7); }), Lines{"7: Client Disconnected"}) << "a new run after the quiet";
}

TEST_F(MalRepeatedLogTest, ALevelTheLogLeavesOutCostsNothing) {
  eprintfDebugLevel = 1;
  MalRepeatedLog log;
  EXPECT_EQ(during([&] {
              for (int i = 0; i < 3; ++i) {
                log.note(0, "Waiting on MalServer", "Waiting on MalServer (111)...\n", {{"errno", 111}});
              }
              EXPECT_FALSE(log.open()) << "nothing counted";
              clock_->advance(kReport);
              log.tick();
              log.end("logged in");
            }),
            Lines{});
}

TEST_F(MalRepeatedLogTest, OnARunLoopItsTimerWritesTheSummariesAndTheEnd) {
  MalRunLoop loop;
  auto log = std::make_unique<MalRepeatedLog>(kReport);
  log->tickOn([&loop]() -> MalRunLoop& { return loop; });
  auto disconnected = [&log](int client) {
    log->note(1, "Client Disconnected", std::to_string(client) + ": Client Disconnected\n", {{"clients", client}});
  };
  EXPECT_EQ(during([&] {
              for (int client = 1; client <= 3; ++client) disconnected(client);
              loop.runUntilIdle();
            }),
            Lines{"1: Client Disconnected"});
  EXPECT_EQ(during([&] {
              clock_->advance(kReport);
              loop.runUntilIdle();
            }),
            Lines{"Client Disconnected: 2 more in 10.0 s, 3 in all since T; clients 2-3; over: none for 10.0 s"});
  // The log takes its timer with it as it goes.
  EXPECT_EQ(during([&] {
              disconnected(4);
              EXPECT_EQ(loop.timerCount(), 1u);
              log.reset();
              EXPECT_EQ(loop.timerCount(), 0u);
              clock_->advance(kReport);
              loop.runUntilIdle();
            }),
            Lines{"4: Client Disconnected"});
}

}  // namespace
