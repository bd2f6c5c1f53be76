// The memory dump: reply check, checksum, clock line, identity, results and the read's end.
#include "VantrelBench.h"

namespace {

using DumpTest = VantrelBench;
// Clock line shared by most dumps here. A dump carrying it fills the collection's clock with
// 09:26, so a later dump with the same line falls in the same minute.
const std::string kClock = "Clock: Mar 14 2026 09:26:33";

// Feeds the reply check with everything received so far and expects one of three codes: keep
// waiting, good, or ask again. An unfinished reply has to give "wait", since "retry" would repeat
// the command while the meter is still sending. "CMD Fail!" also waits, and an empty log is good
// although it has no checksum.
TEST(VantrelReplyCheck, CodesForTheReplySoFar) {
  std::string good = vantrelDump("XK1000000001", kClock, {"123  Mar 5 2026 07:30 G 00"});
  std::string bad = good;
  bad[3] = 'J';  // one byte of the serial number changed: the sum no longer fits
  struct Case {
    std::string reply;
    int code;
  } cases[] = {
      {"", kVerifyWaitMore},
      {"no line end yet", kVerifyWaitMore},
      {"\r\nXK1000000001\r\n", kVerifyWaitMore},
      {"CMD OK\r\n", kVerifyGood},
      {"\r\nCMD OK\r\n", kVerifyGood},
      {"CMD Fail!\r\n", kVerifyWaitMore},
      {"\r\nX\r\nv\r\nJan 1 2026 1:2:3\r\nLog Empty\r\nEND\r\n", kVerifyGood},
      {good, kVerifyGood},
      {bad, kVerifyRetry},
      {good.substr(0, good.size() - 2), kVerifyWaitMore},  // the END line's CR LF still to come
      {"\r\n  END\r\n", kVerifyRetry},                        // no room for a checksum
  };
  FakeTransport transport;
  // Built by hand without an attach, because the reply check needs no announced port.
  LegacyVantrelDriver driver(1, &transport, nullptr);
  for (const Case& c : cases) {
    // The cases are const, so the copy gives the check a writable buffer.
    std::string reply = c.reply;
    EXPECT_EQ(c.code, driver.OnVerifyRsp(reply.data(), static_cast<int>(reply.size()))) << reply;
  }
}

// The checksum is the sum of all bytes before a six-character hex field, which is followed by two
// blanks and END. The field may be padded with 0x, blanks or zeros, in either letter case. 0x106F
// fails against 0x006F, so the digits above the low byte count too, and "6F" alone is too short to
// hold the field.
TEST(VantrelReplyCheck, ChecksumWithAndWithoutPrefix) {
  // "\r\nA\r\n" sums to 0x0D+0x0A+0x41+0x0D+0x0A = 0x6F.
  struct Case {
    const char* text;
    bool good;
  } cases[] = {
      {"\r\nA\r\n0x006F  END\r\n", true}, {"\r\nA\r\n  006f  END\r\n", true}, {"\r\nA\r\n00006F  END\r\n", true},
      {"\r\nA\r\n    6F  END\r\n", true}, {"\r\nA\r\n0x0070  END\r\n", false}, {"\r\nA\r\n0x106F  END\r\n", false},
      {"\r\nA\r\nzzzzzz  END\r\n", false}, {"6F  END\r\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.good, LegacyVantrelDriver::isCksumGood(c.text, static_cast<int>(strlen(c.text)))) << c.text;
  }
}

// The "Clock:" label and the seconds are optional; missing seconds read as 0. Blanks and tabs may
// repeat, and "Sept" is taken like "Sep". A wrong month name, day 32, hour 24 or a two-digit year
// refuses the whole line.
TEST(VantrelClockLine, ParsesTheMeterClock) {
  struct Case {
    const char* line;
    bool valid;
    VantrelDate date;
  } cases[] = {
      {"Clock: Jan 5 2013 10:22:33", true, {1, 5, 2013, 10, 22, 33}},
      {"Clock:\t \tDec 31 2099 23:59", true, {12, 31, 2099, 23, 59, 0}},
      {"Sep  9 2026  7:05:00", true, {9, 9, 2026, 7, 5, 0}},
      {"Clock: Sept 9 2026 7:05:00", true, {9, 9, 2026, 7, 5, 0}},
      {"Clock: Foo 5 2013 10:22:33", false, {}},
      {"Clock: Jan", false, {}},
      {"Clock: Jan 5 2013", false, {}},
      {"", false, {}},
      {"Clock: Jan 32 2013 10:00:00", false, {}},
      {"Clock: Jan 5 13 10:00:00", false, {}},
      {"Clock: Jan 5 2013 24:00:00", false, {}},
  };
  for (const Case& c : cases) {
    // A new date for each case, so that no field can pass on a value left by the line before.
    VantrelDate date;
    ASSERT_EQ(c.valid, LegacyVantrelDriver::parseVantrelDate(c.line, &date)) << c.line;
    // For a refused line just the return value matters; the fields are left unchecked.
    if (!c.valid) continue;
    EXPECT_EQ(c.date.month, date.month) << c.line;
    EXPECT_EQ(c.date.day, date.day) << c.line;
    EXPECT_EQ(c.date.year, date.year) << c.line;
    EXPECT_EQ(c.date.hour, date.hour) << c.line;
    EXPECT_EQ(c.date.minute, date.minute) << c.line;
    EXPECT_EQ(c.date.second, date.second) << c.line;
  }
}

// The model table ends with a row of family 0, and the same 0 is the lookup's answer for "no such
// model". A real row must therefore use a family from 1 to 5, and a prefix of exactly three
// characters.
TEST(VantrelModels, FamilyTable) {
  int rows = 0;
  for (const meterSerial* row = vantrelMeterTypes; row->family != 0; ++row, ++rows) {
    EXPECT_EQ(3u, strlen(row->prefix));
    EXPECT_GE(row->family, 1);
    EXPECT_LE(row->family, 5);
  }
  // The walk to the end row has to agree with the constant, so a row added to the table needs the
  // constant raised as well.
  EXPECT_EQ(kVantrelModelCount, rows);
  EXPECT_EQ(4, MeterDriver::findMeterFamily(vantrelMeterTypes, "XK1000000001"));
  EXPECT_EQ(2, MeterDriver::findMeterFamily(vantrelMeterTypes, "VB2999"));
  EXPECT_EQ(0, MeterDriver::findMeterFamily(vantrelMeterTypes, "ZZZ123"));
  // Shorter than a prefix, so it finds nothing even though models beginning with VT exist.
  EXPECT_EQ(0, MeterDriver::findMeterFamily(vantrelMeterTypes, "VT"));
}

// Plays one dump of an X model whose nine lines cover the special cases: HI and LO for glucose
// (501 and 19) and for ketone (145 and 0), a control result, a result with a doubtful date and one
// with an unreadable month.
TEST_F(DumpTest, XModelDumpFillsTheCollection) {
  attach();
  EXPECT_EQ((std::vector<std::string>{"+"}), attaches) << "announced with the (empty) launch path of the prefs";
  EXPECT_EQ(kMeterTypeLegacyVantrel, top()->meterType);
  EXPECT_EQ(kMeterCapabilitiesLegacy, top()->capabilities);
  EXPECT_NE(0, top()->readTime.year);
  startRead();
  EXPECT_EQ((std::vector<std::string>{"$mem\r\n"}), written());
  // meterSends delivers the event directly and the driver handles it within the call, so the
  // results can be checked without moving the clock.
  meterSends(vantrelDump("XK1000000001", kClock,
                         {"123  Mar 5 2026 07:30 G 00", "HI   Mar 5 2026 12:00 G 00", "LO   Mar 6 2026 08:01 G 00",
                          "HI   Mar 6 2026 08:05 K 00", "LO   Mar 6 2026 08:06 K 00", "8    Mar 7 2026 21:15 K 00",
                          "95   Mar 8 2026 06:45 G 01", "110  Mar 9 2026 23:59 G 02", "77   Xyz 9 2026 23:59 G 00"}));
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_STREQ("XK1000000001", top()->serialNumber);
  EXPECT_STREQ("V1.20b", top()->softwareVersion) << "blanks dropped";
  EXPECT_EQ(4, top()->legacyFamily);
  // Years are stored as an offset from 2000: 2026 becomes 26.
  EXPECT_EQ(26, top()->year);
  EXPECT_EQ(3, top()->month);
  EXPECT_EQ(14, top()->day);
  EXPECT_EQ(9, top()->hour);
  EXPECT_EQ(26, top()->minute);
  EXPECT_EQ(1, top()->dateFormat);
  EXPECT_EQ(0, top()->clockType);
  EXPECT_EQ(0u, top()->changeMask);
  // An ASSERT, because the loop below reads nine entries whatever the count says.
  ASSERT_EQ(9u, top()->resultCount);
  // The last two rows show two kinds of bad date. Status 02 keeps the date but marks it invalid
  // (110 on 3/9 at 23:59), while the month "Xyz" leaves every date field at 0. The value is kept
  // in both.
  struct Expect {
    uint16_t value;
    uint8_t ketone, control, valid, month, day, hour, minute;
  } expect[] = {
      {123, 0, 0, 1, 3, 5, 7, 30}, {501, 0, 0, 1, 3, 5, 12, 0}, {19, 0, 0, 1, 3, 6, 8, 1},
      {145, 1, 0, 1, 3, 6, 8, 5},  {0, 1, 0, 1, 3, 6, 8, 6},    {8, 1, 0, 1, 3, 7, 21, 15},
      {95, 0, 1, 1, 3, 8, 6, 45},  {110, 0, 0, 0, 3, 9, 23, 59}, {77, 0, 0, 0, 0, 0, 0, 0},
  };
  for (int i = 0; i < 9; ++i) {
    const MeterResult& r = data()->results[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(kMeterResultSize, r.head.size);
    EXPECT_EQ(kMeterResultRecord, r.head.type);
    // Record numbers start at 1, one above the index.
    EXPECT_EQ(i + 1, r.recordNumber);
    EXPECT_EQ(kResultKindTest, r.kind);
    EXPECT_EQ(expect[i].value, r.data.test.value);
    EXPECT_EQ(expect[i].ketone, r.data.test.ketoneFlag);
    EXPECT_EQ(expect[i].control, r.data.test.controlSolution);
    EXPECT_EQ(expect[i].valid, r.dateTimeValid);
    EXPECT_EQ(expect[i].month, r.month);
    EXPECT_EQ(expect[i].day, r.day);
    EXPECT_EQ(expect[i].hour, r.hour);
    EXPECT_EQ(expect[i].minute, r.minute);
    // Month 0 in the table stands for the row without a date, whose year must be 0 too rather than
    // 26.
    EXPECT_EQ(expect[i].month ? 26 : 0, r.year);
    EXPECT_EQ(0, r.data.test.temperature);
    EXPECT_EQ(0, r.data.test.battery);
  }
  const MeterSecond* second = data()->meterSecond;
  EXPECT_EQ(1, second->firstStartDone);
  EXPECT_EQ(1, second->glucoseUnits);
  EXPECT_EQ(1, second->languageCount);
  EXPECT_EQ(1, second->languageStatus[0]);
  // A finished read leaves the clock timer running with a full sleep countdown.
  EXPECT_TRUE(driver_->readCompleted());
  EXPECT_TRUE(driver_->hasClockTimer());
  EXPECT_EQ(kVantrelSleepPolls, driver_->sleepCountdown());
}

// Models without X use a different line layout: there is a filler line after the count, and the
// character before the status is no ketone mark. Their status bits differ as well: 01 is control
// solution, 02 temperature, 04 an invalid date and 08 the battery. On an X model 02 is the date
// bit, so the family has to be known before a status is read.
TEST_F(DumpTest, OtherModelsSkipTheFillerLineAndReadStatusBits) {
  // Set before the attach, so that the driver meets this bridge from its first command on.
  transport_.productId = 0x3420;
  attach();
  startRead();
  EXPECT_EQ((std::vector<std::string>{"$xmem\r\n"}), written()) << "any bridge but 0x3410 gets $xmem";
  meterSends(vantrelDump("VB1000000007", "Dec 1 2026 23:05:00",
                         {"140  Nov 30 2026 07:00 3 08", "HI   Nov 30 2026 08:00 0 02", "LO   Nov 30 2026 09:00 0 04",
                          "99   Nov 30 2026 10:00 0 01"},
                         false));
  ASSERT_EQ((std::vector<bool>{true}), reads);
  EXPECT_EQ(2, top()->legacyFamily);
  ASSERT_EQ(4u, top()->resultCount);
  const MeterResult* r = data()->results;
  EXPECT_EQ(140, r[0].data.test.value);
  EXPECT_EQ(1, r[0].data.test.battery) << "status 0x08 on a battery model";
  EXPECT_EQ(1, r[0].dateTimeValid);
  EXPECT_EQ(501, r[1].data.test.value);
  EXPECT_EQ(3, r[1].data.test.temperature) << "status 0x02";
  EXPECT_EQ(1, r[1].dateTimeValid) << "0x02 is not the date bit of these models";
  EXPECT_EQ(19, r[2].data.test.value);
  EXPECT_EQ(0, r[2].dateTimeValid) << "status 0x04";
  EXPECT_EQ(1, r[3].data.test.controlSolution);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, r[i].data.test.ketoneFlag);
}

// The same reading and status 08 as for the VB meter above, but from a VT meter, where the bit
// must not set the battery flag.
TEST_F(DumpTest, BatteryBitOnlyForTheBatteryModels) {
  attach();
  startRead();
  meterSends(vantrelDump("VT1000000007", kClock, {"140  Nov 30 2026 07:00 3 08"}));
  ASSERT_EQ(1u, top()->resultCount);
  EXPECT_EQ(0, data()->results[0].data.test.battery);
}

// An M as the third character gives units 0, anything else 1, in X models and others alike.
TEST_F(DumpTest, UnitsFromTheThirdCharacterOfTheSerial) {
  struct Case {
    const char* serial;
    uint8_t units;
  } cases[] = {{"VTM0000001", 0}, {"XKM0000001", 0}, {"VT10000001", 1}, {"XPA0000001", 1}};
  for (const Case& c : cases) {
    attach();
    startRead();
    meterSends(vantrelDump(c.serial, kClock, {}));
    EXPECT_EQ(c.units, data()->meterSecond->glucoseUnits) << c.serial;
    // Each case needs its own attach, as the units belong to the attached driver's collection. The
    // detach clears driver_, so data() must not be used after it.
    event(kTMDetach);
    reads.clear();
  }
}

// An empty log ends with "Log Empty" and END and has no checksum line. It still counts as a
// successful read and starts the clock timer like a full one.
TEST_F(DumpTest, EmptyLogCompletesTheReadWithoutResults) {
  attach();
  startRead();
  meterSends(vantrelDump("VT2000000001", kClock, {}));
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_EQ(0u, top()->resultCount);
  EXPECT_TRUE(driver_->hasClockTimer());
}

// The reply check runs on the bytes gathered so far, so cuts at seven bytes, in the middle of
// lines or of the checksum, must all give "wait" until the last piece is in.
TEST_F(DumpTest, ReplyInChunksIsParsedOnceWhole) {
  attach();
  startRead();
  std::string dump = vantrelDump("XK2000000001", kClock, {"123  Mar 5 2026 07:30 G 00", "124  Mar 5 2026 07:31 G 00"});
  for (size_t at = 0; at < dump.size(); at += 7) meterSends(dump.substr(at, 7));
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_EQ(2u, top()->resultCount);
  EXPECT_EQ(1u, written().size()) << "no retry";
}

// A bad checksum repeats the command at once, without waiting for a timeout. After the fourth bad
// reply the read fails and the driver stops listening to the port.
TEST_F(DumpTest, BadChecksumIsRetriedThenTheReadFails) {
  attach();
  startRead();
  std::string dump = vantrelDump("XK1000000001", kClock, {"123  Mar 5 2026 07:30 G 00"});
  std::string bad = dump;
  // Index 5 is a 0 of the serial number, after CR, LF, X, K and 1. Changing it to Z raises the sum
  // by 42 while the checksum line stays as it was.
  bad[5] = 'Z';
  for (int i = 0; i < 4; ++i) {
    // Checked before each reply: one command is out before the first bad dump, and each of the
    // first three bad dumps adds one.
    EXPECT_EQ(static_cast<size_t>(i + 1), written().size());
    meterSends(bad);
  }
  EXPECT_EQ(4u, written().size()) << "sent once and retried three times";
  EXPECT_EQ((std::vector<bool>{false}), reads);
  EXPECT_EQ(0u, top()->resultCount);
  EXPECT_TRUE(driver_->ignoreInput) << "the meter is given up";
  // Even a good dump is ignored now, and no timer may report the read a second time.
  meterSends(dump);
  runFor(20000);
  EXPECT_EQ((std::vector<bool>{false}), reads) << "the read ends once";
}

// One bad reply uses up a retry but leaves no trace: the bytes of the bad dump must be gone before
// the good one is checked.
TEST_F(DumpTest, GoodChecksumAfterOneBadOne) {
  attach();
  startRead();
  std::string dump = vantrelDump("XK1000000001", kClock, {"123  Mar 5 2026 07:30 G 00"});
  std::string bad = dump;
  bad[5] = 'Z';
  meterSends(bad);
  meterSends(dump);
  EXPECT_EQ(2u, written().size());
  EXPECT_EQ((std::vector<bool>{true}), reads);
}

// Each try waits 16 x 200 = 3200 ms. The command goes out at 0, 3200, 6400 and 9600 ms, and the
// read fails at 12800 ms. The checks fall 100 ms to either side of these times, so a changed tick
// or retry count shows up here.
TEST_F(DumpTest, NoAnswerFailsTheReadAfterItsRetries) {
  attach();
  startRead();
  runFor(3100);
  EXPECT_EQ(1u, written().size()) << "3000 ms are 16 ticks of 200 ms";
  runFor(200);
  EXPECT_EQ(2u, written().size());
  runFor(2 * 3200);
  EXPECT_EQ(4u, written().size());
  // At 9700 ms the last try is still open, so nothing may have been reported yet.
  EXPECT_TRUE(reads.empty());
  runFor(3200);
  EXPECT_EQ((std::vector<bool>{false}), reads);
  EXPECT_TRUE(driver_->ignoreInput);
  EXPECT_FALSE(driver_->hasClockTimer());
}

// These replies pass the reply check, so asking again would bring the same content. The driver
// therefore fails the read at once and sends nothing more.
TEST_F(DumpTest, DumpsThatGiveTheMeterUp) {
  struct Case {
    const char* why;
    std::string dump;
  } cases[] = {
      {"unknown model", vantrelDump("QQQ000001", kClock, {})},
      {"bad clock", vantrelDump("XK1000000001", "Clock: Foo 1 2026 10:00:00", {})},
      {"no lines", VantrelMeterModel::withChecksum("\r\n", true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    attach();
    startRead();
    meterSends(c.dump);
    EXPECT_EQ((std::vector<bool>{false}), reads);
    EXPECT_TRUE(driver_->ignoreInput);
    EXPECT_FALSE(driver_->readCompleted());
    runFor(10000);
    EXPECT_EQ(1u, written().size()) << "no poll";
    // The read has already been reported as failed; the detach must find no pending callback to
    // call.
    event(kTMDetach);
    EXPECT_EQ((std::vector<bool>{false}), reads) << "the detach does not end the read again";
    reads.clear();
    // The transport outlives the attach, so its writes have to be cleared for the next case to
    // count from zero.
    transport_.writes.clear();
  }
}

// The checksum fits in every case and just the count line is wrong, so the count has to be checked
// against the lines really present before any is stored. In the VT case with count 3 the filler
// line and two results make three lines, and the filler must not pass for a result.
TEST_F(DumpTest, CountsThatDoNotFitTheDump) {
  struct Case {
    const char* serial;
    std::string count;
    int lines;
  } cases[] = {
      {"XK1000000001", "3", 2}, {"VT1000000001", "3", 2}, {"VT1000000001", "-1", 2}, {"XK1000000001", "99999", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial + std::string(" ") + c.count);
    attach();
    startRead();
    std::vector<std::string> results(static_cast<size_t>(c.lines), "123  Mar 5 2026 07:30 G 00");
    meterSends(vantrelDump(c.serial, kClock, results, true, c.count));
    EXPECT_EQ((std::vector<bool>{false}), reads) << "the read ends, as failed";
    EXPECT_EQ(0u, top()->resultCount) << "nothing of the results is stored";
    EXPECT_FALSE(driver_->readCompleted());
    event(kTMDetach);
    reads.clear();
  }
}

// 1030 results are sent, more than the collection has room for. The surplus is dropped and the
// read still succeeds, unlike a count that the dump itself does not bear out.
TEST_F(DumpTest, NoMoreResultsThanTheCollectionHolds) {
  attach();
  startRead();
  std::vector<std::string> results(1030, "123  Mar 5 2026 07:30 G 00");
  meterSends(vantrelDump("XK1000000001", kClock, results));
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_EQ(static_cast<uint32_t>(kStandardResults), top()->resultCount);
  EXPECT_EQ(1024, data()->results[1023].recordNumber);
}

// Just the serial number has arrived, so the reply is still open when the port goes. The detach
// has to end the read as failed, announce the loss and take the driver off the meter list.
TEST_F(DumpTest, UnplugEndsAPendingReadOnce) {
  attach();
  startRead();
  meterSends("\r\nXK1000000001\r\n");
  event(kTMDetach);
  EXPECT_EQ((std::vector<bool>{false}), reads);
  EXPECT_EQ((std::vector<std::string>{"+", "-"}), attaches);
  EXPECT_EQ(nullptr, driver_);
  EXPECT_EQ(0, MeterDriver::meterCount());
}

TEST_F(DumpTest, ProbeDumpHandedOverFillsTheCollection) {
  attach();
  startRead();  // the server's read, queued at the announcement
  std::string dump = vantrelDump("XP1000000001", kClock, {"123  Mar 5 2026 07:30 G 00"});
  ASSERT_EQ(kVerifyGood, driver_->OnVerifyRsp(dump.data(), static_cast<int>(dump.size())));
  // Calls the response handler directly, as for a dump that did not come through this driver's own
  // command. It completes the waiting read, while the driver's own command is still unanswered.
  LegacyVantrelDriver::MemResponseHandler(driver_, dump.data(), true, nullptr);
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_EQ(1u, top()->resultCount);
  // The answer to the driver's own command later only refreshes the clock.
  meterSends(vantrelDump("XP1000000001", "Clock: Mar 14 2026 09:27:00", {"123  Mar 5 2026 07:30 G 00"}));
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_EQ(1u, top()->resultCount);
  // The clock moved from 09:26 to 09:27, so one new top record goes to the server. The single
  // result is not added a second time.
  ASSERT_EQ(1u, sentTops.size());
  EXPECT_EQ(27, sentTops[0].minute);
}

// A second read sends the dump command again but uses the answer to check the serial number and
// the clock. The stored results stay as they are, so one result does not become two.
TEST_F(DumpTest, ReadAgainChecksTheMeterAndKeepsItsResults) {
  attach();
  startRead();
  std::string dump = vantrelDump("XK1000000001", kClock, {"123  Mar 5 2026 07:30 G 00"});
  meterSends(dump);
  ASSERT_EQ((std::vector<bool>{true}), reads);
  startRead();
  EXPECT_EQ(2u, written().size());
  EXPECT_EQ("$mem\r\n", written().back());
  meterSends(dump);
  EXPECT_EQ((std::vector<bool>{true, true}), reads);
  EXPECT_EQ(1u, top()->resultCount);
  EXPECT_TRUE(sentTops.empty()) << "same minute: only a heartbeat";
  // Another meter on the port is given up.
  startRead();
  // The serial number differs in its last digit, which is enough to count as another meter.
  meterSends(vantrelDump("XK1000000002", kClock, {}));
  EXPECT_EQ((std::vector<bool>{true, true, false}), reads);
  EXPECT_TRUE(driver_->ignoreInput);
}

// A partial read succeeds inside the call itself, without a command to the meter, and must leave
// no pending read behind.
TEST_F(DumpTest, PartialReadEndsAtOnce) {
  attach();
  ASSERT_TRUE(driver_->ReadPartialMeterData([this](MeterDriver*, void*, bool ok) { reads.push_back(ok); },
                                            kTopChangeDateTime, nullptr));
  EXPECT_EQ((std::vector<bool>{true}), reads);
  EXPECT_TRUE(written().empty());
  EXPECT_FALSE(driver_->readPending);
}

}  // namespace
