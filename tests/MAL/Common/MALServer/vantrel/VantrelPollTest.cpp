// The 5-second poll, the sleep prompt, the clock set, private data and the family's prefs.
#include "VantrelBench.h"

namespace {

using PollTest = VantrelBench;
const std::string kSerial = "XK1000000001";

// The start time of 09:26:33 is what the later checks count from: 60 s more gives minute 27, and a
// further 3600 s gives hour 10. The serial is the one a poll answer must repeat for the driver to
// keep the meter.
VantrelScenario smallMeter() {
  VantrelScenario scenario;
  scenario.serial = kSerial;
  scenario.clock = {2026, 3, 14, 9, 26, 33};
  scenario.results.push_back({"123", 2026, 3, 5, 7, 30, "G", 0});
  return scenario;
}

// Tests on this fixture begin with a meter that has been attached and read once, because polls,
// clock writes and terminal commands are all checked against that finished read.
class ReadMeterTest : public VantrelBench {
 protected:
  // Attaches a simulated meter and reads it.
  void readSmallMeter() {
    plugModel(smallMeter());
    attach();
    startRead();
    ASSERT_TRUE(runUntil([this]() { return !reads.empty(); }));
    ASSERT_EQ((std::vector<bool>{true}), reads);
    // Everything written so far belongs to the read. Taken here, the mark lets written(mark)
    // return just the commands sent afterwards, so index 0 is the first command of the test
    // proper.
    mark = written().size();
  }

  // Starts from a copy of the record the read delivered, so the header and the other fields stay
  // valid and only the mark and the clock differ. It needs a finished read, as top() is
  // dereferenced. The casts do not hide bad input: 13, 24 and 2027 all fit their fields and reach
  // the driver unchanged.
  MeterTop clockRecord(uint32_t mask, int month, int day, int year, int hour, int minute) {
    MeterTop record = *top();
    record.changeMask = mask;
    record.month = static_cast<uint8_t>(month);
    record.day = static_cast<uint8_t>(day);
    record.year = static_cast<uint16_t>(year);
    record.hour = static_cast<uint8_t>(hour);
    record.minute = static_cast<uint8_t>(minute);
    return record;
  }

  size_t mark = 0;
};

TEST_F(ReadMeterTest, PollEveryFiveSecondsAfterTheAnswer) {
  readSmallMeter();
  runFor(4900);
  EXPECT_TRUE(written(mark).empty());
  runFor(100);
  EXPECT_EQ((std::vector<std::string>{"$colq\r\n"}), written(mark));
  // This brings the time to 9900 ms after the read, still short of a second interval. The 200 ms
  // that follow, not 100, leave room for the first answer, since the interval starts there and not
  // at the poll.
  runFor(4900);
  EXPECT_EQ(1u, written(mark).size()) << "the next poll is 5 s after the answer";
  runFor(200);
  EXPECT_EQ(2u, written(mark).size());
  EXPECT_TRUE(sentTops.empty()) << "the clock did not change: heartbeats only";
}

TEST_F(ReadMeterTest, ChangedClockGoesToTheClientsOnce) {
  readSmallMeter();
  model_->advanceClock(60);
  runFor(5000);
  ASSERT_EQ(1u, sentTops.size());
  EXPECT_EQ(kTopChangeDateTime, sentTops[0].changeMask);
  EXPECT_EQ(27, sentTops[0].minute);
  EXPECT_EQ(9, sentTops[0].hour);
  // The mark belongs to the copy sent to the clients. The stored record takes the new time but
  // keeps a mask of 0, and a later write copies that record and sets its own mark.
  EXPECT_EQ(0u, top()->changeMask) << "the collection itself carries no mark";
  EXPECT_EQ(27, top()->minute);
  runFor(10000);
  EXPECT_EQ(1u, sentTops.size());
  // One hour moves the clock from 09:27 to 10:27. The minute is the same, so the second record
  // shows that the driver compares more than the minute.
  model_->advanceClock(3600);
  runFor(5100);
  ASSERT_EQ(2u, sentTops.size());
  EXPECT_EQ(10, top()->hour);
}

TEST_F(ReadMeterTest, PollWithoutAnswerGivesTheMeterUp) {
  readSmallMeter();
  // Two lost answers cover the poll and its single retry. The poll goes out at 5000 ms, the retry
  // at 8200 ms, and the driver gives up at 11400 ms.
  model_->faults().noAnswer["colq"] = 2;
  runFor(5000);
  EXPECT_EQ(1u, written(mark).size());
  runFor(3200);
  EXPECT_EQ(2u, written(mark).size()) << "one retry after 3.2 s";
  EXPECT_FALSE(driver_->ignoreInput);
  runFor(3200);
  EXPECT_TRUE(driver_->ignoreInput);
  // With the clock timer gone nothing can start another poll, which the 20 s below confirm.
  EXPECT_FALSE(driver_->hasClockTimer());
  runFor(20000);
  EXPECT_EQ(2u, written(mark).size()) << "no more polls";
}

TEST_F(ReadMeterTest, PollAnswersThatGiveTheMeterUp) {
  readSmallMeter();
  transport_.model = nullptr;  // the test answers now
  runFor(5000);
  // The serial ends in 2 instead of 1, and the checksum is made to match, so the identity is what
  // gets the meter dropped. The answer also carries 09:30, a changed time, yet no record goes out:
  // the clock of a foreign meter must not reach the clients.
  meterSends(VantrelMeterModel::withChecksum("\r\nXK1000000002\r\nV\r\nClock: Mar 14 2026 09:30:00\r\n", true));
  EXPECT_TRUE(driver_->ignoreInput);
  EXPECT_TRUE(sentTops.empty());
}

TEST_F(ReadMeterTest, ShortPollAnswerKeepsTheClock) {
  readSmallMeter();
  transport_.model = nullptr;
  runFor(5000);
  // The right serial is enough to keep the meter, even with blanks around it. As the answer has no
  // clock line, the stored 09:26 stays and polling goes on.
  meterSends("\r\n  XK1000000001 \r\nCMD OK\r\n");
  EXPECT_FALSE(driver_->ignoreInput);
  EXPECT_TRUE(sentTops.empty());
  EXPECT_EQ(26, top()->minute);
  EXPECT_TRUE(driver_->hasClockTimer());
}

TEST_F(ReadMeterTest, SleepPromptAfterOneHundredTwentyPolls) {
  readSmallMeter();
  // Starting at 1 makes this one poll fewer than the limit, so the prompt must still be absent
  // after it and appear with the single poll below.
  for (int poll = 1; poll < kVantrelSleepPolls; ++poll) runFor(5000);
  EXPECT_EQ(kVantrelSleepPolls - 1, static_cast<int>(written(mark).size()));
  EXPECT_TRUE(states.empty());
  runFor(5000);
  EXPECT_EQ((std::vector<uint16_t>{1}), states);
  // The count is refilled as soon as the prompt goes out. Polling does not wait for the user's
  // answer here, so an unanswered prompt simply comes again after another full round.
  EXPECT_EQ(kVantrelSleepPolls, driver_->sleepCountdown());
  // An answer other than 1 changes nothing; 1 starts the count again.
  for (int poll = 0; poll < 60; ++poll) runFor(5000);
  uint8_t no[2] = {0, 0};
  uint8_t yes[2] = {1, 0};
  // A 0 result means the payload was accepted, not that it had an effect: the countdown stays 60
  // below its start. Only the answer 1 refills it.
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerMeterStateUpdateRsp, no, 2));
  EXPECT_EQ(kVantrelSleepPolls - 60, driver_->sleepCountdown());
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerMeterStateUpdateRsp, yes, 2));
  EXPECT_EQ(kVantrelSleepPolls, driver_->sleepCountdown());
  EXPECT_EQ(-1, driver_->sendPrivDataToMeter(3, kServerMeterStateUpdateRsp, yes, 1)) << "too short";
  // Had the answer 1 not restarted the count, the second prompt would come after the 60 polls that
  // were left. It has to stay away for a full round less one poll.
  for (int poll = 0; poll < kVantrelSleepPolls - 1; ++poll) runFor(5000);
  EXPECT_EQ(1u, states.size());
  runFor(5000);
  EXPECT_EQ(2u, states.size());
}

TEST_F(ReadMeterTest, ClockSetCommandAndItsResult) {
  readSmallMeter();
  ASSERT_TRUE(startWrite(clockRecord(kTopChangeDateTime, 7, 4, 27, 8, 5)));
  runUntil([this]() { return !writes.empty(); });
  EXPECT_EQ((std::vector<bool>{true}), writes);
  // The order is month, day, year, hour, minute, each padded to two digits. The record holds the
  // year as 27, which the meter's own clock turns into 2027.
  EXPECT_EQ("$tim,07,04,27,08,05\r\n", written(mark).at(0));
  const VantrelClock& clock = model_->scenario().clock;
  EXPECT_EQ(2027, clock.year);
  EXPECT_EQ(7, clock.month);
  EXPECT_EQ(4, clock.day);
  EXPECT_EQ(8, clock.hour);
  EXPECT_EQ(5, clock.minute);
  // The next poll brings the new clock to the clients.
  runFor(5100);
  ASSERT_EQ(1u, sentTops.size());
  EXPECT_EQ(27, top()->year);
  EXPECT_EQ(5, sentTops[0].minute);
}

// Every case differs from an acceptable clock write in one respect, so each refusal can be put
// down to that one rule. The last line sends the unspoiled record, which is accepted.
TEST_F(ReadMeterTest, WritesOtherThanTheClockAreRefused) {
  readSmallMeter();
  struct Case {
    const char* why;
    MeterTop record;
    int count;
  } cases[] = {
      {"date and clock type", clockRecord(kTopChangeDateTime | kTopChangeClockType, 7, 4, 27, 8, 5), 1},
      {"no mark", clockRecord(0, 7, 4, 27, 8, 5), 1},
      {"two records", clockRecord(kTopChangeDateTime, 7, 4, 27, 8, 5), 2},
      {"month 13", clockRecord(kTopChangeDateTime, 13, 4, 27, 8, 5), 1},
      {"four-digit year", clockRecord(kTopChangeDateTime, 7, 4, 2027, 8, 5), 1},
      {"hour 24", clockRecord(kTopChangeDateTime, 7, 4, 27, 24, 5), 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(startWrite(c.record, c.count)) << c.why;
    EXPECT_FALSE(driver_->writePending) << c.why;
  }
  MeterSecond second{};
  second.head = {kMeterSecondSize, kMeterSecondRecord, 1};
  second.changeMask = kSecondChangePatientName;
  EXPECT_FALSE(startWrite(second));
  // One second is well inside the 5-second poll interval, so an empty log here means that no
  // refused write sent anything, with no poll to confuse the count.
  runFor(1000);
  EXPECT_TRUE(written(mark).empty());
  // A refusal is told by the return value alone. The completion callback must not run for a write
  // that never started.
  EXPECT_TRUE(writes.empty());
  // The refusals leave the driver free for a clock write.
  EXPECT_TRUE(startWrite(clockRecord(kTopChangeDateTime, 7, 4, 27, 8, 5)));
}

TEST_F(ReadMeterTest, ClockSetWithoutAnswerFailsOnce) {
  readSmallMeter();
  // Four lost answers use up the first send and three retries. At 3200 ms each that is 12800 ms,
  // and the extra 100 ms lets the failure be reported.
  model_->faults().noAnswer["tim"] = 4;
  ASSERT_TRUE(startWrite(clockRecord(kTopChangeDateTime, 7, 4, 27, 8, 5)));
  runFor(4 * 3200 + 100);
  EXPECT_EQ((std::vector<bool>{false}), writes);
  std::vector<std::string> sent = written(mark);
  EXPECT_EQ(4, std::count(sent.begin(), sent.end(), "$tim,07,04,27,08,05\r\n"));
  EXPECT_FALSE(driver_->writePending);
}

TEST_F(ReadMeterTest, UnplugEndsAPendingWriteOnce) {
  readSmallMeter();
  model_->faults().noAnswer["tim"] = 4;
  ASSERT_TRUE(startWrite(clockRecord(kTopChangeDateTime, 7, 4, 27, 8, 5)));
  event(kTMDetach);
  EXPECT_EQ((std::vector<bool>{false}), writes);
  // The retries would have run out 12.8 s after the write. Waiting 20 s shows that no timer left
  // from before the unplug reports the same write again.
  runFor(20000);
  EXPECT_EQ((std::vector<bool>{false}), writes);
}

TEST_F(ReadMeterTest, TerminalCommandAndItsReply) {
  readSmallMeter();
  std::string command = "$colq\r\n";
  std::vector<uint8_t> payload(command.begin(), command.end());
  // The driver takes terminal text only with a closing NUL inside the given length. The NUL is not
  // sent to the meter, but the reply gets one of its own at the end.
  payload.push_back(0);
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(),
                                            static_cast<uint16_t>(payload.size())));
  // Short enough that no 5-second poll falls in between, so the single client frame can only be
  // the answer to the terminal command.
  runFor(100);
  EXPECT_EQ(command, written(mark).at(0)) << "passed on unchanged";
  ASSERT_EQ(1u, clientFrames.size());
  EXPECT_EQ(3, clientFrames[0].client);
  EXPECT_EQ(kClientCmmdPrivData, clientFrames[0].command);
  EXPECT_EQ(kServerRef, clientFrames[0].serverRef);
  EXPECT_EQ(kClientPrivTermRsp, clientFrames[0].value);
  EXPECT_EQ(model_->colqText() + '\0', clientFrames[0].payload);
  EXPECT_EQ(3, driver_->terminalClient());
  // A client that went away gets nothing.
  connectedClient = 9;
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerPrivTermSend, payload.data(),
                                            static_cast<uint16_t>(payload.size())));
  runFor(100);
  EXPECT_EQ(1u, clientFrames.size());
}

TEST_F(ReadMeterTest, BadTerminalPayloadsSendNothing) {
  readSmallMeter();
  std::string text = "$colq\r\n";
  std::vector<uint8_t> noNul(text.begin(), text.end());
  uint8_t empty[1] = {0};
  // In all three cases the driver returns 0 and drops the text, unlike the -1 for a short state
  // answer. The length and the pointer must be checked before the bytes are looked at: one case
  // has a NUL outside its length, another has no data at all.
  struct Case {
    const char* why;
    uint8_t* data;
    uint16_t length;
  } cases[] = {{"no NUL", noNul.data(), static_cast<uint16_t>(noNul.size())}, {"length 0", empty, 0},
               {"no data", nullptr, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, kServerPrivTermSend, c.data, c.length)) << c.why;
  }
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(3, 0x77, empty, 1)) << "unknown sub-codes are ignored";
  runFor(100);
  EXPECT_TRUE(written(mark).empty());
  EXPECT_EQ(kVantrelNoClient, driver_->terminalClient());
}

TEST_F(PollTest, AutoLaunchRewritesTheFamilyPrefs) {
  attach();
  EXPECT_TRUE(driver_->getAutoLaunch());
  uint8_t off[2] = {0, 0};
  EXPECT_EQ(0, driver_->sendPrivDataToMeter(1, kServerPrivSetAutoLaunch, off, 2));
  EXPECT_FALSE(driver_->getAutoLaunch());
  long size = 0;
  // The change must be in the saved prefs and not just in the driver's memory. The returned buffer
  // belongs to the caller, who releases it with MalFree.
  char* text = getMalPrefsFile("vantrel", &size);
  ASSERT_NE(nullptr, text);
  EXPECT_NE(nullptr, strstr(text, "readMeter 0"));
  MalFree(text);
  EXPECT_EQ(-1, driver_->sendPrivDataToMeter(1, kServerPrivSetAutoLaunch, off, 1)) << "too short";
  driver_->newLaunchClient();
  EXPECT_TRUE(launches.empty());
}

TEST_F(PollTest, PrefsGiveTheLaunchPathOrSwitchTheFamilyOff) {
  struct Case {
    const char* prefs;
    std::vector<std::string> attaches;
    bool announced;
  } cases[] = {
      {"readMeter 1\r\nlaunchPathname \"/opt/vantrel/app\"\r\n", {"+/opt/vantrel/app"}, true},
      {"readMeter 0\r\nlaunchPathname \"/opt/vantrel/app\"\r\n", {"+<none>"}, true},
      {"disable\r\n", {}, false},
  };
  for (const Case& c : cases) {
    // The prefs are saved before start() and the attach, so the driver made in this round works
    // from this text and not from that of the round before.
    ASSERT_EQ(0, saveMalPrefsFile("vantrel", c.prefs, static_cast<long>(strlen(c.prefs))));
    attaches.clear();
    start();
    event(kTMAttach);
    EXPECT_EQ(c.attaches, attaches) << c.prefs;
    // A disabled family is not announced to anybody, but the driver still has to exist. The cast
    // also gives null if a driver of another family had taken the device.
    LegacyVantrelDriver* made = dynamic_cast<LegacyVantrelDriver*>(MeterDriver::FindMeter(&transport_, kDevice));
    ASSERT_NE(nullptr, made) << "a switched-off family still drives the meter";
    if (c.announced) {
      launches.clear();
      made->newLaunchClient();
      EXPECT_EQ(made->getAutoLaunch() ? 1u : 0u, launches.size());
    }
    event(kTMDetach);
    EXPECT_EQ(nullptr, MeterDriver::FindMeter(&transport_, kDevice));
    // The detach has removed this round's driver from the lookup, so the bench must not carry a
    // pointer to it into the next round.
    driver_ = nullptr;
  }
}

}  // namespace
