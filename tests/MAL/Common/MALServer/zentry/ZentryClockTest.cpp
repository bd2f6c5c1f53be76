// The Zentry driver after its read: the clock set and the writes it refuses, the 5-second clock
// poll, the stay-awake question and the sleep that follows when nobody answers, the meter that
// stops answering or turns out to be another one, and terminal commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "ZentryRig.h"
#include "malProtocol.h"

namespace {

constexpr int64_t kPollMs = kZentryClockPollMs;

// The default of 08:30:10 leaves 50 s until the minute changes. A test that runs for one poll
// therefore sees the same minute, and one that runs for about 55 s sees 08:31.
ZentryScenario clockScenario(const char* clock = "2026-12-14 08:30:10") {
  ZentryScenario s;
  s.clock = clock;
  return s;
}

// Compares whole commands over everything the meter has received since the rig was built, the
// initial read included. Tests that need only later commands take a count first and compare
// against it.
bool sent(const ZentryRig& rig, const std::string& command) {
  const auto& commands = rig.meter_.commands();
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

size_t countSent(const ZentryRig& rig, const std::string& command) {
  const auto& commands = rig.meter_.commands();
  return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
}

// Each call of the completion adds an entry, so a write reported twice shows up as a second
// element instead of overwriting the first. The callback keeps a reference to the rig, which must
// outlive the write.
bool write(ZentryRig& rig, MeterDataRecord* records, int count) {
  return rig.driver()->WriteMeterRecords(
      records, count, [&rig](MeterDriver*, void*, bool ok) { rig.writeResults.push_back(ok); }, nullptr);
}

TEST(ZentryClockSet, WritesTheClockInHexadecimalAndReportsTheChangeAtTheNextPoll) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  ASSERT_EQ(std::vector<bool>{true}, rig.readResults);
  // A copy, so that marking it and changing the time leaves the driver's own collection alone
  // until a poll updates it.
  MeterTop top = *rig.data()->meterTop;
  top.changeMask = kTopChangeDateTime;
  top.year = 27;
  top.month = 1;
  top.day = 2;
  top.hour = 9;
  top.minute = 30;
  ASSERT_TRUE(write(rig, &top.head, 1));
  rig.pump();
  EXPECT_EQ(std::vector<bool>{true}, rig.writeResults);
  // After the fixed !1C come 30 as 1e, 9 as 09, 1 as 01, 2 as 02 and 27 as 1b. The year is sent
  // without its century, and the meter ends up in 2027.
  EXPECT_TRUE(sent(rig, "!1C1e0901021b")) << "minute, hour, month, day, year as lower-case hex";
  EXPECT_EQ(1, rig.meter_.clockSets());
  EXPECT_EQ("2027-01-02 09:30:00", rig.meter_.clockText());
  // The minute is the same as before the set: the change is reported all the same.
  rig.run(kPollMs + 400);
  ASSERT_EQ(1u, rig.server.records.size());
  const MeterTop& told = rig.server.records[0];
  EXPECT_EQ(kTopChangeDateTime, told.changeMask);
  EXPECT_EQ(27, told.year);
  EXPECT_EQ(1, told.month);
  EXPECT_EQ(2, told.day);
  EXPECT_EQ(9, told.hour);
  EXPECT_EQ(30, told.minute);
  EXPECT_EQ(0u, rig.data()->meterTop->changeMask) << "the collection never carries the mark";
  // Checked again after the poll, because the poll's answer must not complete the write a second
  // time.
  EXPECT_EQ(std::vector<bool>{true}, rig.writeResults);
}

TEST(ZentryClockSet, RefusesEverythingButAClockAndSendsNothing) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  struct Case {
    const char* name;
    uint32_t mask;
    int count;
    uint8_t month;
    bool second;  // a MeterSecond instead of a MeterTop
  } cases[] = {
      {"clock type too", kTopChangeDateTime | kTopChangeClockType, 1, 5, false},
      {"no mark", 0, 1, 5, false},
      {"two records", kTopChangeDateTime, 2, 5, false},
      {"month 13", kTopChangeDateTime, 1, 13, false},
      {"settings", kTopChangeDateTime, 1, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two full records back the count of 2, so that case is refused for its count and not for a
    // missing or damaged second record.
    MeterTop tops[2] = {*rig.data()->meterTop, *rig.data()->meterTop};
    tops[0].changeMask = c.mask;
    tops[0].month = c.month;
    MeterSecond second = *rig.data()->meterSecond;
    size_t before = rig.meter_.commands().size();
    EXPECT_FALSE(write(rig, c.second ? &second.head : &tops[0].head, c.count));
    EXPECT_FALSE(rig.driver()->writePending) << "a refused write leaves no write behind";
    // The five cases together take 2 s, less than one poll interval. Any new command would
    // therefore come from the refused write.
    rig.run(400);
    EXPECT_EQ(before, rig.meter_.commands().size());
  }
  EXPECT_TRUE(rig.writeResults.empty());
}

TEST(ZentryClockSet, AClockSetThatTheMeterNeverAnswersFailsOnce) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  rig.meter_.faults().noAnswer = true;
  MeterTop top = *rig.data()->meterTop;
  top.changeMask = kTopChangeDateTime;
  ASSERT_TRUE(write(rig, &top.head, 1));
  // A minute leaves time for the resends to run out and for anything later to report the write
  // again. Exactly one failure may be recorded.
  rig.run(60000);
  EXPECT_EQ(std::vector<bool>{false}, rig.writeResults);
}

TEST(ZentryClockSet, UnplugDuringTheClockSetEndsTheWriteOnce) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  rig.meter_.faults().noAnswer = true;
  MeterTop top = *rig.data()->meterTop;
  top.changeMask = kTopChangeDateTime;
  ASSERT_TRUE(write(rig, &top.head, 1));
  // The unplug comes one second into the unanswered exchange, long before the driver would give up
  // by itself, so it is the detach that has to end the write.
  rig.run(1000);
  rig.detach();
  EXPECT_EQ(std::vector<bool>{false}, rig.writeResults);
  EXPECT_EQ(1, rig.server.detached);
}

TEST(ZentryClockPoll, PollsEveryFiveSecondsAndTellsTheClientsOnlyOfAChangedClock) {
  ZentryRig rig(clockScenario("2026-12-14 08:30:10"));
  rig.attachAndRead();
  // The read sends GET_METER too, so polls are counted from this figure and not from zero.
  size_t afterRead = countSent(rig, "GET_METER");
  rig.run(kPollMs + 400);
  EXPECT_EQ(afterRead + 1, countSent(rig, "GET_METER"));
  EXPECT_TRUE(rig.server.records.empty()) << "same minute: a heartbeat only";
  // With the first 5.4 s this makes 55.4 s, which takes the meter from 08:30:10 to about 08:31:05.
  // That is room for at least ten polls of 5 s each, even if the exchanges stretch the interval a
  // little.
  rig.run(50 * 1000);  // past 08:31
  ASSERT_FALSE(rig.server.records.empty());
  EXPECT_EQ(31, rig.server.records.back().minute);
  EXPECT_EQ(kTopChangeDateTime, rig.server.records.back().changeMask);
  EXPECT_EQ(31, rig.data()->meterTop->minute);
  EXPECT_GE(countSent(rig, "GET_METER"), afterRead + 10);
}

TEST(ZentryClockPoll, AnotherMeterOnThePortIsGivenUp) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  // The serial changes while the port stays attached, as if meters had been swapped between two
  // polls. The next answer is well formed, so only a comparison with the serial from the read can
  // catch it.
  rig.meter_.scenario().serialNumber = "ZGA9999999";
  rig.run(kPollMs + 400);
  EXPECT_EQ(1, rig.server.notResponding);
  EXPECT_TRUE(rig.driver()->leaving());
}

TEST(ZentryClockPoll, AMeterThatFallsSilentIsGivenUp) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  rig.meter_.faults().noAnswer = true;
  rig.run(kPollMs + 30000);
  EXPECT_EQ(1, rig.server.notResponding);
  // Losing the meter later must not report the finished read once more as a failure.
  EXPECT_EQ(std::vector<bool>{true}, rig.readResults);
}

TEST(ZentrySleep, AfterTenMinutesTheClientsAreAskedAndWithoutAnAnswerTheMeterIsSentToSleep) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  // Stops two intervals before the limit, where no question may have been asked yet. The next two
  // intervals reach it.
  rig.run(kZentrySleepPolls * kPollMs - 2 * kPollMs);
  EXPECT_TRUE(rig.server.meterStates.empty());
  rig.run(2 * kPollMs);
  EXPECT_EQ(std::vector<uint16_t>{1}, rig.server.meterStates);
  size_t polls = countSent(rig, "GET_METER");
  // Polling rests during the wait, so the count of GET_METER has to stand still. One interval
  // before the wait ends, the sleep command must not have gone out either.
  rig.run((kZentryUserWaitPolls - 1) * kPollMs);
  EXPECT_EQ(polls, countSent(rig, "GET_METER")) << "no poll while the user is asked";
  EXPECT_FALSE(sent(rig, "!FF"));
  rig.run(kPollMs);
  EXPECT_TRUE(sent(rig, "!FF"));
  EXPECT_TRUE(rig.meter_.asleep());
  // Sending the meter to sleep does not yet count as losing it. The clients are told one interval
  // later.
  EXPECT_EQ(0, rig.server.notResponding);
  rig.run(kPollMs);
  EXPECT_EQ(1, rig.server.notResponding);
}

TEST(ZentrySleep, KeepAwakeStartsTheCountAgain) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  // Two intervals past the question, so the wait countdown has already lost 2. That makes it
  // visible that the answer 0 neither stops nor restarts it.
  rig.run((kZentrySleepPolls + 2) * kPollMs);
  ASSERT_EQ(std::vector<uint16_t>{1}, rig.server.meterStates);
  uint8_t no[2] = {0, 0};
  EXPECT_EQ(0, rig.driver()->sendPrivDataToMeter(0, kServerMeterStateUpdateRsp, no, 2));
  EXPECT_EQ(kZentryUserWaitPolls - 2, rig.driver()->userWaitCountdown()) << "another answer changes nothing";
  uint8_t yes[2] = {1, 0};
  EXPECT_EQ(0, rig.driver()->sendPrivDataToMeter(0, kServerMeterStateUpdateRsp, yes, 2));
  EXPECT_EQ(kZentrySleepPolls, rig.driver()->sleepCountdown());
  EXPECT_EQ(0, rig.driver()->userWaitCountdown());
  // Twice the whole wait: if the answer 1 had left the wait running, !FF would have been sent by
  // now. The time is still too short for a second question.
  rig.run(kZentryUserWaitPolls * 2 * kPollMs);
  EXPECT_FALSE(sent(rig, "!FF"));
  EXPECT_EQ(0, rig.server.notResponding);
  EXPECT_EQ(std::vector<uint16_t>{1}, rig.server.meterStates);
}

TEST(ZentryTerminal, PassesATextToTheMeterAndItsReplyToTheClient) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  std::string text = "ID";
  std::vector<uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);
  EXPECT_EQ(0, rig.driver()->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(),
                                                 static_cast<uint16_t>(payload.size())));
  rig.pump();
  EXPECT_EQ(3, rig.driver()->terminalClient());
  ASSERT_EQ(1u, rig.server.termReplies.size());
  // The reply keeps the frame number 1 in front and the line end behind, as the link passes it up,
  // and gains a closing NUL for the client.
  EXPECT_EQ(std::string("1ZENTRY\tZGA0412345   \r\n") + '\0', rig.server.termReplies[0]);
}

TEST(ZentryTerminal, RefusesTextsThatWouldBreakTheFraming) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  size_t before = rig.meter_.commands().size();
  // The text goes inside a frame, where a line end or an ETX would be taken for part of the
  // framing. The literal is split after \x03 because the B would otherwise be read as another
  // hexadecimal digit, giving the single character 0x3B.
  for (std::string text : {std::string("ID\r\n"), std::string("A\x03" "B"), std::string("")}) {
    std::vector<uint8_t> payload(text.begin(), text.end());
    payload.push_back(0);
    EXPECT_EQ(-1, rig.driver()->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(),
                                                    static_cast<uint16_t>(payload.size())));
  }
  // Here the text itself is fine, but no NUL lies within the two bytes, so the driver cannot tell
  // where it ends and must not read on.
  uint8_t unterminated[2] = {'I', 'D'};
  EXPECT_EQ(-1, rig.driver()->sendPrivDataToMeter(3, kServerPrivTermSend, unterminated, 2));
  rig.run(1000);
  EXPECT_EQ(before, rig.meter_.commands().size());
  EXPECT_TRUE(rig.server.termReplies.empty());
}

TEST(ZentryRead, APartialReadEndsAtOnce) {
  ZentryRig rig(clockScenario());
  rig.attachAndRead();
  std::vector<bool> partial;
  ASSERT_TRUE(rig.driver()->ReadPartialMeterData(
      [&partial](MeterDriver*, void*, bool ok) { partial.push_back(ok); }, kTopChangeDateTime, nullptr));
  // Nothing is pumped between the call and this check, so the callback has to run before
  // ReadPartialMeterData returns. Callers must be ready for that.
  EXPECT_EQ(std::vector<bool>{true}, partial);
  EXPECT_FALSE(rig.driver()->readPending);
}

}  // namespace
