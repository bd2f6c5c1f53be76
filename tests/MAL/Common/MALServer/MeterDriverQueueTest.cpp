// The command queue of the driver framework: time-outs counted in 200 ms ticks of the virtual
// clock, retries, replies in chunks, the reply check's codes, completion steps, send failure,
// transport events and the read and write busy rules.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "FakeTransport.h"
#include "MALMeterDriver.h"
#include "MalClock.h"
#include "MalRunLoop.h"

namespace {

// Filled by the handler that record() makes. calls tells "not ended yet" (0) from "ended once"
// (1), which ok alone cannot, since it is false in both the waiting and the failed state.
struct Outcome {
  int calls = 0;
  bool ok = false;
  std::string reply;
};

// A family whose reply check the test decides; by default a reply is complete at "OK\r\n".
class TestDriver : public MeterDriver {
 public:
  TestDriver(uint32_t id, MALTransportManager* transport) : MeterDriver(id, transport, nullptr) {}
  int GetMeterType() override { return 99; }
  bool ReadMeter() override { return readAccepts; }
  bool WriteRecords(MeterDataRecord*, int) override { return writeAccepts; }
  // The base class hands over the text gathered so far, not just the newest chunk, so verified
  // shows how a reply grew from check to check.
  int OnVerifyRsp(char* reply, int length) override {
    verified.emplace_back(reply, static_cast<size_t>(length));
    if (verify) return verify(std::string(reply, static_cast<size_t>(length)));
    return std::string(reply, static_cast<size_t>(length)).find("OK\r\n") != std::string::npos ? kVerifyGood
                                                                                             : kVerifyWaitMore;
  }
  int sendPrivDataToMeter(MalClientId, uint16_t, uint8_t*, uint16_t) override { return 0; }
  // The bytes are noted first and then passed on, so the base class still handles them as it would
  // without the test. A call with noData set adds nothing to the record.
  void BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) override {
    if (!noData) unsolicited.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    MeterDriver::BytesReceivedUnsolic(data, length, noData);
  }

  // While this is empty, OnVerifyRsp falls back to its search for "OK\r\n"; a test that sets it
  // takes over the decision completely.
  std::function<int(const std::string&)> verify;
  std::vector<std::string> verified;
  std::string unsolicited;
  bool readAccepts = true;
  bool writeAccepts = true;
};

// The handler keeps a reference, so the Outcome must live until the command has ended or its
// driver is gone. The reply is copied into a string, because the pointer is not kept beyond the
// call.
MeterResponseHandler record(Outcome& outcome) {
  return [&outcome](MeterDriver*, char* reply, bool ok, void*) {
    outcome.calls++;
    outcome.ok = ok;
    outcome.reply = reply;
  };
}

class MeterDriverQueueTest : public ::testing::Test {
 protected:
  // The virtual clock is put in place before the driver is built, so the driver runs on test time
  // from its first moment.
  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    driver_ = std::make_unique<TestDriver>(2, &transport_);
  }
  // The order matters: the driver goes first, then the loop runs off what is still queued while
  // the virtual clock is in place, and only then is the clock taken away. Work left in the loop
  // would otherwise run in a later test.
  void TearDown() override {
    driver_.reset();
    loop().runUntilIdle();
    MalClock::setInstance(nullptr);
  }
  static MalRunLoop& loop() { return MalRunLoop::current(); }
  // Goes forward one tick at a time and empties the loop after each, so a time-out or retry due on
  // one tick is dealt with before the next begins.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      clock_->advance(kCommandTickMs);
      loop().runUntilIdle();
    }
  }
  // One jump of the clock for times finer than a tick, such as the 10 ms pause between the lines
  // of a command.
  void advance(int ms) {
    clock_->advance(ms);
    loop().runUntilIdle();
  }
  // The bytes must be queued before the event is raised, because the driver fetches them from the
  // transport while it handles the event. The result 1 says that a driver took the event; id 2 is
  // the one SetUp gave to driver_.
  void receive(const std::string& bytes) {
    transport_.incoming.push_back(bytes);
    EXPECT_EQ(1, MeterDriver::TransportEventHandler(&transport_, 2, kTMCharAvail, static_cast<uint32_t>(bytes.size()), 0));
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeTransport transport_;
  std::unique_ptr<TestDriver> driver_;
};

TEST_F(MeterDriverQueueTest, CommandTimesOutOnTheTickAfterItsTimeout) {
  struct Case {
    uint32_t timeoutMs;
    int ticks;
  };
  // The tick count is the time-out divided by 200, rounded down, plus one: 3000 gives 15 + 1 = 16
  // and 1500 gives 7 + 1 = 8. A time-out shorter than a tick, such as 100, still waits for the
  // first tick.
  for (Case c : {Case{3000, 16}, Case{1500, 8}, Case{7500, 38}, Case{100, 1}}) {
    SCOPED_TRACE(c.timeoutMs);
    transport_.writes.clear();
    Outcome outcome;
    driver_->SendCommand("$q?\r\n", record(outcome), nullptr, c.timeoutMs, 0);
    ASSERT_EQ(1u, transport_.writeCount());
    // One tick short of the limit the command must still be waiting. For the 100 ms case this is
    // zero ticks, so only the check right after sending remains.
    tick(c.ticks - 1);
    EXPECT_EQ(0, outcome.calls) << "failed before its time";
    tick();
    EXPECT_EQ(1, outcome.calls);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(0, driver_->getCountOfCommandQueue());
  }
}

TEST_F(MeterDriverQueueTest, SilentCommandIsSentOncePlusItsRetriesThenFails) {
  Outcome outcome;
  // With 1000 ms each send lasts 1000 / 200 + 1 = 6 ticks. Three retries make four sends, so the
  // failure is due on tick 24: 5 + 1 + 12 + 6 in the steps below.
  driver_->SendCommand("$q?\r\n", record(outcome), nullptr, 1000, 3);
  tick(5);
  EXPECT_EQ(1u, transport_.writeCount());
  tick(1);
  EXPECT_EQ(2u, transport_.writeCount()) << "first retry on the sixth tick";
  tick(6 * 2);
  EXPECT_EQ(4u, transport_.writeCount());
  EXPECT_EQ(0, outcome.calls);
  tick(6);
  EXPECT_EQ(4u, transport_.writeCount());
  EXPECT_EQ(1, outcome.calls);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(driver_->commandFailed);
  // Five more time-outs' worth of ticks, enough to show a resend if the failed command were still
  // in the queue.
  tick(30);
  EXPECT_EQ(4u, transport_.writeCount()) << "a failed command is not sent again";
}

TEST_F(MeterDriverQueueTest, ChunkedReplyIsCheckedAfterEachChunkAndEachChunkRestartsTheCount) {
  Outcome outcome;
  driver_->SendCommand("$q?\r\n", record(outcome), nullptr, 1000, 0);
  // Five ticks is the longest silence that a 1000 ms time-out survives. Three such waits add up to
  // 15 ticks, far past the sixth tick on which the command would fail if the chunks did not
  // restart the count.
  tick(5);
  receive("12,3");
  tick(5);
  receive("4\r\n");
  tick(5);
  EXPECT_EQ(0, outcome.calls) << "each chunk starts the time-out count again";
  receive("OK\r\n");
  ASSERT_EQ(1, outcome.calls);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ("12,34\r\nOK\r\n", outcome.reply);
  // The check sees the whole text so far each time. A reply split in the middle of a number or of
  // its end mark is therefore still recognised once the last piece is in.
  EXPECT_EQ((std::vector<std::string>{"12,3", "12,34\r\n", "12,34\r\nOK\r\n"}), driver_->verified);
}

TEST_F(MeterDriverQueueTest, ReplyCheckCodesDecideWhatHappens) {
  struct Case {
    int code;
    int handlerCalls;
    bool ok;
    size_t writes;  // sends including a retry
  };
  // A retry limit of 1 lets kVerifyRetry show itself as a second write. A failed check ends the
  // command at once although that retry is still unused, and a code outside the known ones (42)
  // counts as a good reply.
  for (Case c : {Case{kVerifyWaitMore, 0, false, 1}, Case{kVerifyRetry, 0, false, 2}, Case{kVerifyGood, 1, true, 1},
                 Case{kVerifyFailed, 1, false, 1}, Case{kVerifyDiscard, 0, false, 1}, Case{42, 1, true, 1}}) {
    SCOPED_TRACE(c.code);
    // A driver of its own for each code, so no command left waiting by the case before can take
    // the reply. It shares the transport with the fixture's driver, and id 7 keeps the events of
    // the two apart.
    TestDriver driver(7, &transport_);
    transport_.writes.clear();
    driver.verify = [&](const std::string&) { return c.code; };
    Outcome outcome;
    driver.SendCommand("$q?\r\n", record(outcome), nullptr, 1000, 1);
    transport_.incoming.push_back("x");
    MeterDriver::TransportEventHandler(&transport_, 7, kTMCharAvail, 1, 0);
    EXPECT_EQ(c.handlerCalls, outcome.calls);
    // With no handler call, ok still holds its starting value and says nothing about the reply.
    if (c.handlerCalls) {
      EXPECT_EQ(c.ok, outcome.ok);
    }
    EXPECT_EQ(c.writes, transport_.writeCount());
  }
}

TEST_F(MeterDriverQueueTest, DiscardThrowsTheTextAwayAndKeepsWaiting) {
  // The casts give both return statements the type int, which a lambda without a declared return
  // type needs. The exact comparison with "good" also proves the thrown-away text is gone:
  // "noisegood" would match neither branch and keep waiting.
  driver_->verify = [](const std::string& reply) {
    if (reply == "noise") return int(kVerifyDiscard);
    return reply == "good" ? int(kVerifyGood) : int(kVerifyWaitMore);
  };
  Outcome outcome;
  driver_->SendCommand("$q?\r\n", record(outcome), nullptr, 1000, 0);
  // Four ticks and then five make nine, past the sixth tick on which a 1000 ms command fails. The
  // command survives only because the discarded chunk restarts the count on the fourth.
  tick(4);
  receive("noise");
  tick(5);
  EXPECT_EQ(0, outcome.calls) << "the time-out counts from the thrown-away chunk";
  receive("good");
  EXPECT_EQ(1, outcome.calls);
  EXPECT_EQ("good", outcome.reply);
}

TEST_F(MeterDriverQueueTest, AnAnswerThatComesAfterItsSendWasGivenUpGoesToNoLaterCommand) {
  // A meter slower than the time-out: the command goes out again and takes the answer that comes
  // first; the other answer to it, coming while a later command waits, must not become that
  // command's answer (every answer after it would then be one command late).
  Outcome first, second, third;
  driver_->SendCommand("$a?\r\n", record(first), nullptr, 1000, 3);
  driver_->SendCommand("$b?\r\n", record(second), nullptr, 1000, 3);
  driver_->SendCommand("$c?\r\n", record(third), nullptr, 1000, 3);
  // Six ticks is 1200 ms, the first tick past the 1000 ms time-out. $a? has now been sent twice,
  // so two answers to it may come, while $b? and $c? still wait in the queue.
  tick(6);
  ASSERT_EQ(2u, transport_.writeCount()) << "the silent send goes out again";
  receive("A\r\nOK\r\n");
  ASSERT_EQ(1, first.calls);
  EXPECT_TRUE(first.ok);
  EXPECT_EQ("A\r\nOK\r\n", first.reply);
  // By now $b? has gone out and is waiting. The repeated text is dropped because one answer to the
  // resent $a? is still owed; handing it to $b? would shift the answers after it by one command.
  receive("A\r\nOK\r\n");
  EXPECT_EQ(0, second.calls) << "the late answer of $a? is not $b?'s";
  receive("B\r\nOK\r\n");
  ASSERT_EQ(1, second.calls);
  EXPECT_EQ("B\r\nOK\r\n", second.reply);
  // The single resend owed a single extra answer, and that one has been dropped already. Throwing
  // away equal texts from here on would leave $c? without its reply.
  receive("A\r\nOK\r\n");
  ASSERT_EQ(1, third.calls) << "only one answer was due late: the same text is $c?'s own";
  EXPECT_EQ("A\r\nOK\r\n", third.reply);
  EXPECT_FALSE(driver_->commandFailed);
}

TEST_F(MeterDriverQueueTest, EqualAnswersOfCommandsThatNeverWentOutAgainAreEachTaken) {
  Outcome first, second;
  driver_->SendCommand("$a?\r\n", record(first), nullptr, 1000, 3);
  driver_->SendCommand("$b?\r\n", record(second), nullptr, 1000, 3);
  // The counterpart of the late-answer case: no send was given up, so no extra answer is owed, and
  // equal text alone must not be a reason to drop a reply.
  receive("1\r\nOK\r\n");
  receive("1\r\nOK\r\n");
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(1, second.calls);
  EXPECT_EQ("1\r\nOK\r\n", second.reply);
  EXPECT_EQ(2u, transport_.writeCount());
}

TEST_F(MeterDriverQueueTest, CommandsGoOutOneAtATimeInOrder) {
  Outcome first, second;
  driver_->SendCommand("$a?\r\n", record(first), nullptr, 1000, 0);
  driver_->SendCommand("$b?\r\n", record(second), nullptr, 1000, 0);
  EXPECT_EQ(std::vector<std::string>{"$a?\r\n"}, transport_.writes);
  // The count includes the command that is already sent and waiting for its reply, not just those
  // still to go out.
  EXPECT_EQ(2, driver_->getCountOfCommandQueue());
  // Ending the first command sends the second from within the same event; no tick of the clock is
  // needed between them.
  receive("OK\r\n");
  EXPECT_EQ((std::vector<std::string>{"$a?\r\n", "$b?\r\n"}), transport_.writes);
  receive("OK\r\n");
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(1, second.calls);
}

TEST_F(MeterDriverQueueTest, CompletionStepRunsWhenEverythingBeforeItFinished) {
  bool done = false;
  auto step = [&](MeterDriver*, char* reply, bool ok, void*) {
    EXPECT_TRUE(ok);
    EXPECT_STREQ("", reply);
    done = true;
  };
  // A command without text is a completion step: nothing is written for it, and its handler gets
  // ok as true with an empty reply. A null pointer and the empty string used further down mean the
  // same.
  driver_->SendCommand(nullptr, step, nullptr, 0, 0);
  EXPECT_TRUE(done) << "a completion step in an empty queue runs before SendCommand returns";

  done = false;
  Outcome outcome;
  driver_->SendCommand("$a?\r\n", record(outcome), nullptr, 1000, 0);
  driver_->SendCommand("", step, nullptr, 0, 0);
  Outcome after;
  driver_->SendCommand("$b?\r\n", record(after), nullptr, 1000, 0);
  EXPECT_FALSE(done);
  // This one reply finishes $a?, runs the step and sends $b?, in that order. The write count of 2
  // also shows that the step itself wrote nothing.
  receive("OK\r\n");
  EXPECT_TRUE(done);
  EXPECT_EQ(2u, transport_.writeCount()) << "the command after the step goes out at once";
}

// The lines of a command go out 10 ms apart from a timer: the run loop stays free for the meter's
// credit grants and replies meanwhile (a loop blocked for the whole text starves a meter that
// takes a few lines at a time).
TEST_F(MeterDriverQueueTest, MultiLineTextGoesOutLineByLineWithoutHoldingTheLoop) {
  Outcome outcome;
  // The text is cut after each line feed, and each piece is a write of its own. A last piece
  // without a line end, here "tail", is sent as it stands.
  driver_->SendCommand("$a,1\r\nline2\r\ntail", record(outcome), nullptr, 1000, 0);
  EXPECT_EQ((std::vector<std::string>{"$a,1\r\n"}), transport_.writes) << "the rest waits for the pause";
  // At 9 ms the pause is not over; the millisecond after it makes the 10. The two steps together
  // pin the pause from both sides.
  advance(9);
  EXPECT_EQ(1u, transport_.writeCount());
  advance(1);
  EXPECT_EQ((std::vector<std::string>{"$a,1\r\n", "line2\r\n"}), transport_.writes);
  advance(10);
  EXPECT_EQ((std::vector<std::string>{"$a,1\r\n", "line2\r\n", "tail"}), transport_.writes);
  // Ten more pauses' worth of time, still within the 1000 ms time-out, so any further write would
  // be a surplus line and not a retry.
  advance(100);
  EXPECT_EQ(3u, transport_.writeCount());
  receive("OK\r\n");
  EXPECT_EQ(1, outcome.calls);
  EXPECT_TRUE(outcome.ok);
}

// "$t" and 60 lines: 600 ms of pauses, longer than the 200 ms time-out.
std::string longCommand() {
  // The first line goes out at once and 60 more follow at 10 ms each, which makes 61 writes with
  // the last at 600 ms.
  std::string text = "$t\r\n";
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(MeterDriverQueueTest, TimeOutCountsFromTheLastLineOfALongCommand) {
  Outcome outcome;
  driver_->SendCommand(longCommand().c_str(), record(outcome), nullptr, 200, 0);
  // Three ticks are exactly 600 ms, so the last line leaves on the third. Each 200 ms jump has to
  // bring out 20 lines, not just one.
  tick(3);
  EXPECT_EQ(61u, transport_.writeCount());
  EXPECT_EQ(0, outcome.calls) << "no time-out while the text was still going out";
  // Counted from the last line, the 200 ms time-out takes 200 / 200 + 1 = 2 ticks. Counted from
  // the first line, the command would have failed on the second tick, with lines still to go.
  tick(2);
  EXPECT_EQ(1, outcome.calls);
  EXPECT_FALSE(outcome.ok);
}

TEST_F(MeterDriverQueueTest, CommandThatEndsWhileItsLinesGoOutSendsNoMoreOfThem) {
  std::vector<std::string> wholeAgain;
  for (size_t start = 0, end; start < longCommand().size(); start = end) {
    // The search cannot miss, because each line of the long command ends in a line feed. Without
    // one, npos + 1 would be 0 and the loop would start over forever.
    end = longCommand().find('\n', start) + 1;
    wholeAgain.push_back(longCommand().substr(start, end - start));
  }
  struct Case {
    const char* name;
    std::function<void()> end;
    int retryLimit;
    std::vector<std::string> after;  // written after the end
  } cases[] = {
      {"answered", [this] { receive("OK\r\n"); }, 0, {"$next?\r\n"}},
      {"transport error: sent again from its start",
       [this] { EXPECT_EQ(1, MeterDriver::TransportEventHandler(&transport_, 2, kTMError, kTMErrorValue, kTMIOError)); },
       1, wholeAgain},
      {"driver gone", [this] { driver_.reset(); }, 0, {}},
  };
  // How the long command ends decides what may follow. An answer lets $next? out; a transport
  // error uses the one retry and sends the 61 lines again, with $next? still held back behind
  // them; a destroyed driver writes nothing more.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = std::make_unique<TestDriver>(2, &transport_);  // a fresh queue
    transport_.writes.clear();
    Outcome outcome;
    driver_->SendCommand(longCommand().c_str(), record(outcome), nullptr, 1000, c.retryLimit);
    driver_->SendCommand("$next?\r\n", record(outcome), nullptr, 1000, 0);
    // The first line went out at once and five more at 10, 20, 30, 40 and 50 ms, hence six writes:
    // the command is stopped in the middle of its text.
    advance(50);
    ASSERT_EQ(6u, transport_.writeCount());
    c.end();
    // Long enough for a full second sending, which takes 600 ms, yet too short for the 1000 ms
    // time-out that starts only after its last line.
    advance(1000);
    // The first six writes belong to the sending that was cut off, so the comparison starts after
    // them.
    EXPECT_EQ(std::vector<std::string>(transport_.writes.begin() + 6, transport_.writes.end()), c.after);
  }
}

TEST_F(MeterDriverQueueTest, SendFailureStopsAllWritingAndLaterCommandsFail) {
  Outcome first;
  driver_->SendCommand("$a?\r\n", record(first), nullptr, 400, 3);
  // Unlike kTMError, which costs a command one try, this event ends writing for the driver as a
  // whole: sendFailed is set and the three retries left to $a? are not used.
  EXPECT_EQ(1, MeterDriver::TransportEventHandler(&transport_, 2, kTMSendFailed, kTMErrorValue, 0xE000404F));
  EXPECT_TRUE(driver_->sendFailed);
  Outcome second;
  driver_->SendCommand("$b,1\r\nx\r\n", record(second), nullptr, 400, 3);
  // A 400 ms time-out takes 3 ticks, so four sends would need 12. Thirty ticks leave room for the
  // retries of both commands, and the write count proves that none went out.
  tick(30);
  EXPECT_EQ(1u, transport_.writeCount()) << "nothing is written after the failure";
  EXPECT_EQ(1, first.calls);
  EXPECT_FALSE(first.ok);
  EXPECT_EQ(1, second.calls);
  EXPECT_FALSE(second.ok);
}

TEST_F(MeterDriverQueueTest, TransportErrorCountsAsATimeout) {
  Outcome outcome;
  driver_->SendCommand("$a?\r\n", record(outcome), nullptr, 1000, 1);
  // The error takes the place of the time-out: the retry goes out inside this call, with no tick
  // of the clock. The second error finds the retry limit of 1 used up and fails the command.
  EXPECT_EQ(1, MeterDriver::TransportEventHandler(&transport_, 2, kTMError, kTMErrorValue, kTMIOError));
  EXPECT_EQ(2u, transport_.writeCount()) << "retried";
  MeterDriver::TransportEventHandler(&transport_, 2, kTMError, kTMErrorValue, kTMIOError);
  EXPECT_EQ(1, outcome.calls);
  EXPECT_FALSE(outcome.ok);
}

TEST_F(MeterDriverQueueTest, BytesWithoutACommandAreUnsolicited) {
  receive("hello");
  EXPECT_EQ("hello", driver_->unsolicited);
}

TEST_F(MeterDriverQueueTest, IgnoredInputIsNotRead) {
  // The flag is looked at before the transport is read, so the bytes stay queued there and are not
  // fetched and then dropped.
  driver_->ignoreInput = true;
  transport_.incoming.push_back("hello");
  MeterDriver::TransportEventHandler(&transport_, 2, kTMCharAvail, 5, 0);
  EXPECT_EQ(1u, transport_.incoming.size());
  EXPECT_EQ("", driver_->unsolicited);
}

TEST_F(MeterDriverQueueTest, EventsAreRoutedByTransportAndDeviceId) {
  FakeTransport other;
  struct Case {
    MALTransportManager* transport;
    uint32_t id;
    uint32_t event;
    int result;
  };
  // Three things must fit for a 1: the transport, the device id and an event the driver handles.
  // The events 4, 11 and 14 give 0 even for the right driver, and the other transport gives 0
  // although the id is the same.
  for (Case c : {Case{&transport_, 2, kTMAttach, 1}, Case{&transport_, 2, kTMDetach, 1}, Case{&transport_, 2, kTMVersion, 1},
                 Case{&transport_, 2, kTMFwProgress, 1}, Case{&transport_, 2, 4, 0}, Case{&transport_, 2, 11, 0},
                 Case{&transport_, 2, 14, 0}, Case{&transport_, 3, kTMAttach, 0}, Case{&other, 2, kTMAttach, 0},
                 Case{&transport_, 0xFFFFFFFF, kTMAttach, 0}}) {
    EXPECT_EQ(c.result, MeterDriver::TransportEventHandler(c.transport, c.id, c.event, 0, 0)) << c.event << " " << c.id;
  }
}

TEST_F(MeterDriverQueueTest, RegistryHandsOutIdsAndForgetsDestroyedDrivers) {
  // meterID is handed out by the registry and is not the device id 2 from the constructor.
  // FindMeter takes either the meterID alone or a transport together with a device id.
  uint32_t id = driver_->meterID;
  EXPECT_NE(0u, id);
  EXPECT_EQ(driver_.get(), MeterDriver::FindMeter(id));
  EXPECT_EQ(nullptr, MeterDriver::FindMeter(0xFFFFFFFF));
  auto second = std::make_unique<TestDriver>(3, &transport_);
  EXPECT_NE(id, second->meterID);
  EXPECT_EQ(second.get(), MeterDriver::FindMeter(&transport_, 3));
  // Taken while both drivers exist and compared as a difference, so the test does not depend on
  // how many drivers are registered otherwise.
  int before = MeterDriver::meterCount();
  second.reset();
  EXPECT_EQ(before - 1, MeterDriver::meterCount());
  EXPECT_EQ(nullptr, MeterDriver::FindMeter(&transport_, 3));
}

TEST_F(MeterDriverQueueTest, DriverDestroyedWithCommandsQueuedStopsItsTimer) {
  Outcome outcome;
  driver_->SendCommand("$a?\r\n", record(outcome), nullptr, 200, 3);
  driver_->SendCommand("$b?\r\n", record(outcome), nullptr, 200, 3);
  // $a? is sent and waiting and $b? has not gone out. Destroying the driver drops both without
  // calling their handlers, so a caller that needs an answer gets none from here.
  driver_.reset();
  // With 200 ms a send times out after 2 ticks, so 20 ticks would show the retries of $a? if a
  // timer still ran.
  tick(20);
  EXPECT_EQ(1u, transport_.writeCount());
  EXPECT_EQ(0, outcome.calls);
}

// What the completions of one request saw.
struct Completions {
  int calls = 0;
  bool ok = false;
  MeterDriver* driver = nullptr;
  // Static because the driver takes a plain function and a context pointer. The context must be
  // the Completions object itself, which has to outlive the request.
  static void record(MeterDriver* driver, void* context, bool ok) {
    auto* self = static_cast<Completions*>(context);
    self->calls++;
    self->ok = ok;
    self->driver = driver;
  }
};

TEST_F(MeterDriverQueueTest, ReadAndWriteAreRefusedWhileBusyAndCompleteOnce) {
  Completions read, write;
  EXPECT_TRUE(driver_->ReadAllMeterData(&Completions::record, &read));
  EXPECT_FALSE(driver_->ReadAllMeterData(&Completions::record, &read));
  // Whole and partial reads share one busy state, so a whole read under way refuses a partial one
  // too.
  EXPECT_FALSE(driver_->ReadPartialMeterData(&Completions::record, 1, &read));
  // TestDriver::ReadMeter only accepts the read, so the test reports its end itself. That frees
  // the driver for the next read and calls the completion once.
  driver_->ReadMeterComplete(true);
  EXPECT_EQ(1, read.calls);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(driver_.get(), read.driver);
  EXPECT_TRUE(driver_->ReadPartialMeterData(&Completions::record, 1, &read));

  // The partial read just above is still open, so this also shows that reads and writes are kept
  // busy separately: a pending read does not refuse a write.
  EXPECT_TRUE(driver_->WriteMeterRecords(nullptr, 0, &Completions::record, &write));
  EXPECT_FALSE(driver_->WriteMeterRecords(nullptr, 0, &Completions::record, &write));
  driver_->WriteRecordsComplete(false);
  EXPECT_EQ(1, write.calls);
  EXPECT_FALSE(write.ok);
}

TEST_F(MeterDriverQueueTest, RefusedWriteOrReadLeavesTheDriverFree) {
  Completions done;
  driver_->writeAccepts = false;
  EXPECT_FALSE(driver_->WriteMeterRecords(nullptr, 0, &Completions::record, &done));
  EXPECT_FALSE(driver_->writePending);
  driver_->writeAccepts = true;
  EXPECT_TRUE(driver_->WriteMeterRecords(nullptr, 0, &Completions::record, &done)) << "a refused write does not leave it busy";
  // The write accepted above is still pending here. The read is refused by the family, not by that
  // write, and the refusal must clear readPending again.
  driver_->readAccepts = false;
  EXPECT_FALSE(driver_->ReadAllMeterData(&Completions::record, &done));
  EXPECT_FALSE(driver_->readPending);
  EXPECT_EQ(0, done.calls) << "the caller answers a refused request; no completion follows";
}

// Either kind of read the family refuses leaves the driver free: the next read is taken.
TEST_F(MeterDriverQueueTest, EachKindOfRefusedReadLeavesTheDriverFreeForTheNext) {
  const std::pair<const char*, std::function<bool(Completions&)>> reads[] = {
      {"whole", [this](Completions& done) { return driver_->ReadAllMeterData(&Completions::record, &done); }},
      {"partial", [this](Completions& done) { return driver_->ReadPartialMeterData(&Completions::record, 1, &done); }},
  };
  // The refusal is followed by an accepted read of the same kind. If readPending stayed set after
  // the refusal, the second read would be turned away as busy.
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    Completions done;
    driver_->readAccepts = false;
    EXPECT_FALSE(read(done));
    EXPECT_FALSE(driver_->readPending);
    driver_->readAccepts = true;
    EXPECT_TRUE(read(done)) << "the read after a refused one is taken";
    driver_->ReadMeterComplete(true);
    EXPECT_EQ(1, done.calls);
  }
}

TEST_F(MeterDriverQueueTest, CommandQueuedOnAnotherThreadGoesOutFromTheRunLoop) {
  Outcome outcome;
  // Off the loop's thread SendCommand only queues the work, and the write follows when the loop
  // runs. The join makes sure the call is over before the count is checked, so the 0 is not just a
  // matter of timing.
  std::thread client([&]() { driver_->SendCommand("$a?\r\n", record(outcome), nullptr, 1000, 0); });
  client.join();
  EXPECT_EQ(0u, transport_.writeCount());
  loop().runUntilIdle();
  EXPECT_EQ(1u, transport_.writeCount());
}

TEST_F(MeterDriverQueueTest, ChangesPendingLooksAtEveryChangeMark) {
  EXPECT_FALSE(driver_->ChangesPending()) << "no collection";
  MeterCollection* data = allocMeterCollection(1, 4, 0, 12, 11, 0);
  ASSERT_NE(nullptr, data);
  driver_->meterData = data;
  // With counts of 2, index 1 is the last entry looked at, which is why the tag and reminder cases
  // mark that one: a scan that stopped too early would miss it.
  data->meterTop->tagCount = 2;
  data->meterTop->reminderCount = 2;
  EXPECT_FALSE(driver_->ChangesPending());
  struct Case {
    const char* what;
    std::function<void(bool)> mark;
  };
  std::vector<Case> cases = {
      {"top", [&](bool on) { data->meterTop->changeMask = on ? 1 : 0; }},
      {"second", [&](bool on) { data->meterSecond->changeMask = on ? 0x40 : 0; }},
      {"second2", [&](bool on) { data->meterSecond->changeMask2 = on ? 5 : 0; }},
      {"tag", [&](bool on) { data->tags[1].changed = on; }},
      {"reminder", [&](bool on) { data->reminders[1].changed = on; }},
  };
  // Each mark is taken away before the next is set, so a true result comes from that one mark. The
  // masks 1, 0x40 and 5 show that any bit counts, not one in particular.
  for (const Case& c : cases) {
    c.mark(true);
    EXPECT_TRUE(driver_->ChangesPending()) << c.what;
    c.mark(false);
  }
  data->tags[5].changed = 1;
  EXPECT_FALSE(driver_->ChangesPending()) << "tags past the count are not looked at";
  // The driver lets go of the collection before it is freed, so it holds no pointer to freed
  // memory when TearDown destroys it.
  driver_->meterData = nullptr;
  freeMeterCollection(data);
}

}  // namespace
