// Write-back: the command stream each change mark gives, what the meter then holds, and the
// result of a write whose commands fail.
#include <algorithm>

#include "DosaltoBench.h"

namespace {

class WriteTest : public DosaltoBench {
 protected:
  // Both records are copied from what the driver has just read, so a test changes a few fields and
  // leaves the rest as the meter has them. The mark comes last and keeps the commands of the read
  // out of sent().
  void SetUp() override {
    DosaltoBench::SetUp();
    plug(smallMeter());
    ASSERT_EQ((std::vector<bool>{true}), readMeter());
    top = *data()->meterTop;
    second = std::make_unique<MeterSecond>(*data()->meterSecond);
    mark = received().size();
  }
  // The meter's commands of the write, without the line ends of single-line commands.
  std::vector<std::string> sent() const { return receivedSince(mark); }

  MeterTop top;
  std::unique_ptr<MeterSecond> second;
  // How many commands the meter had received before the write under test. A test that writes more
  // than once sets it again before each write.
  size_t mark = 0;
};

// One write: edit changes fresh copies of the driver's records, the two masks say what is marked
// as changed, and commands is the exact list expected, in order. An empty list means that the
// write succeeds without sending anything.
struct MaskCase {
  const char* name;
  uint32_t topMask;
  uint32_t secondMask;
  std::function<void(MeterTop&, MeterSecond&)> edit;
  std::vector<std::string> commands;
};

// The cases share one meter and build on each other: each starts from the driver's records as the
// writes before it left them. The checks after the loop rely on this, as they look at the sum of
// the changes, so a new case must not undo a value tested there.
TEST_F(WriteTest, EachChangeMarkSendsItsCommands) {
  std::vector<MaskCase> cases = {
      {"date and time", kTopChangeDateTime, 0,
       [](MeterTop& t, MeterSecond&) { t.month = 12, t.day = 24, t.year = 26, t.hour = 8, t.minute = 5; },
       {"$date,12,24,26", "$time,8,5"}},
      {"clock type", kTopChangeClockType, 0, [](MeterTop& t, MeterSecond&) { t.clockType = 1; }, {"$clktyp,1"}},
      {"tags only mark sends nothing", kTopChangeWithTags, 0, [](MeterTop&, MeterSecond&) {}, {}},
      {"restore switches the calculator off", kTopChangeRestore, 0, [](MeterTop&, MeterSecond&) {}, {"$actinscal,0"}},
      {"patient name loses line ends, control characters and commas", 0, kSecondChangePatientName,
       [](MeterTop&, MeterSecond& s) {
         // A line end inside a name would end the command and let the rest pass as a command of
         // its own. The line ends are dropped and the comma, which separates the fields, becomes a
         // blank: one command with the name "Eva$deltags 0" goes out.
         strcpy(s.firstName, "Eva\r\n$deltags,0");
         strcpy(s.lastName, "Holm,Berg");
         strcpy(s.middleName, "K\t");
       },
       {"$ptname,Eva$deltags 0,Holm Berg,K"}},
      {"patient id", 0, kSecondChangePatientId, [](MeterTop&, MeterSecond& s) { strcpy(s.patientId, "NEW-1"); },
       {"$ptid,NEW-1"}},
      {"language and sounds", 0, kSecondChangeLanguageSounds,
       [](MeterTop&, MeterSecond& s) { s.language = 3, s.notificationSound = 0, s.buttonSound = 2; },
       {"$lang,3", "$ntsound,0", "$btsound,2"}},
      {"insulin logging", 0, kSecondChangeInsulinLogging,
       [](MeterTop&, MeterSecond& s) { s.insulinLogging = 1, s.longActingLogging = 0; }, {"$inslog,1,0"}},
      {"first start", 0, kSecondChangeFirstStart, [](MeterTop&, MeterSecond& s) { s.firstStartDone = 0; },
       {"$frststrt,0"}},
      {"dose increment and weekly pattern", 0, kSecondChangeDoseIncrement | kSecondChangeWeeklyPattern,
       [](MeterTop&, MeterSecond& s) {
         // Two marks in one mask: the commands of both go out in one write, dose increment first.
         s.doseIncrement = 2, s.weeklyTrendStatus = 1, s.weeklyTrendLow = 70, s.weeklyTrendHigh = 180;
       },
       {"$insdose,2", "$wktrend,1,70,180"}},
      {"calculator without its icon", 0, kSecondChangeCalculator,
       [](MeterTop&, MeterSecond& s) {
         // With the icon at 0 the set-up tables stay out, leaving two commands; the test after
         // this one sets the icon to 1 and gets 35.
         s.calculatorActive = 2, s.calculatorIcon = 0, s.calculatorSetup = 1, s.calculatorSetupStatus = 3;
       },
       {"$actinscal,2", "$inscalsetup,1,3"}},
      {"theme with a custom image of 20 bytes", 0, kSecondChangeTheme,
       [](MeterTop&, MeterSecond& s) {
         s.activeTheme = 0;
         s.customThemeSize = 20;
         // The last byte is 19 * 13 = 247 (f7), so no byte of the image is ff and the filling can
         // be told apart. Lines hold 16 bytes: 20 bytes take two lines, and the last 12 places are
         // filled with ff.
         for (int i = 0; i < 20; ++i) s.customTheme[i] = static_cast<uint8_t>(i * 13);
       },
       {"$actthm,0",
        "$custthm\r\n00 0d 1a 27 34 41 4e 5b 68 75 82 8f 9c a9 b6 c3\r\nd0 dd ea f7 ff ff ff ff ff ff ff ff ff ff ff ff"}},
      {"reminder texts and order", 0, kSecondChangeReminders,
       [](MeterTop&, MeterSecond& s) {
         // Twelve texts are set but the command carries the first nine, R0 to R8. The size 21
         // leaves room for 20 characters and the closing zero.
         for (int i = 0; i < 12; ++i) snprintf(s.reminderStrings[i], 21, "R%d", i);
         // Replaces the digit of "R1" by a line end, which is dropped, so the text goes out as
         // plain "R".
         s.reminderStrings[1][1] = '\n';
         s.reminderOrderCount = 2, s.reminderOrder[0] = 2, s.reminderOrder[1] = 1;
       },
       {"$rmndrstr,0\r\n0,R0\r\n0,R\r\n0,R2\r\n0,R3\r\n0,R4\r\n0,R5\r\n0,R6\r\n0,R7\r\n0,R8", "$rmdstrorder,2,1"}},
  };
  for (MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    MeterTop t = *data()->meterTop;
    auto s = std::make_unique<MeterSecond>(*data()->meterSecond);
    c.edit(t, *s);
    // The marks are set after the edit and replace whatever mask the copies carried. Both records
    // go into each write, even when one of them has no mark.
    t.changeMask = c.topMask;
    s->changeMask = c.secondMask;
    std::vector<uint8_t> records;
    append(records, t);
    append(records, *s);
    // Taken right before the write, so commands the driver sent on its own between two cases are
    // not counted.
    mark = received().size();
    auto result = write(records, 2);
    // No value means that the driver did not take the write at all, which differs from a write
    // that was taken and failed.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::vector<bool>{true}, *result);
    EXPECT_EQ(c.commands, sent());
    EXPECT_EQ(0u, data()->meterTop->changeMask) << "a write clears the marks";
    EXPECT_EQ(0u, data()->meterSecond->changeMask);
  }
  // The meter took every change.
  EXPECT_EQ((std::vector<int>{12, 24, 26, 8, 5, 1}),
            (std::vector<int>{model().month, model().day, model().year, model().hour, model().minute,
                              model().clockType}));
  // The meter holds the cleaned name, not the one the client sent.
  EXPECT_EQ("Eva$deltags 0", model().firstName);
  EXPECT_EQ("NEW-1", model().patientId);
  EXPECT_EQ(3, model().language);
  EXPECT_EQ(2, model().doseIncrement);
  ASSERT_EQ(32u, model().customTheme.size()) << "two lines of 16, the second filled up";
  // Byte 19 is the last of the image, and filling starts at byte 20.
  EXPECT_EQ(0xF7, model().customTheme[19]);
  EXPECT_EQ(0xFF, model().customTheme[20]);
  EXPECT_EQ((std::vector<int>{2, 1}), model().reminderOrder);
  EXPECT_EQ("R8", model().reminderTexts[8].text);
  // And the next read shows them.
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  EXPECT_STREQ("NEW-1", data()->meterSecond->patientId);
  EXPECT_EQ(24, data()->meterTop->day);
}

// One slot in each of three tables gets a value of its own, so a wrong index or a wrong place in
// the sequence shows up. Carb ratio 3 must be command 6, meal dose 2 command 16 and target range 4
// command 32, with the set-up status closing the list at 34.
TEST_F(WriteTest, CalculatorWithItsIconSendsTheWholeSetUpInOrder) {
  second->changeMask = kSecondChangeCalculator;
  second->calculatorIcon = 1;
  second->calculatorActive = 1;
  second->carbRatios[3] = 15;
  second->mealDoses[2] = 7;
  second->targetRangeLow[4] = 95, second->targetRangeHigh[4] = 140, second->targetRangeByTime = 1;
  std::vector<uint8_t> records;
  append(records, *second);
  // A refused write turns into an empty list here, which fails the comparison instead of reading a
  // missing value.
  ASSERT_EQ(std::vector<bool>{true}, write(records, 1).value_or(std::vector<bool>{}));
  std::vector<std::string> got = sent();
  ASSERT_EQ(35u, got.size());
  EXPECT_EQ("$actinscal,1", got[0]);
  EXPECT_EQ("$foodunits,0", got[1]);
  EXPECT_EQ("$carbratio,3,15,0", got[6]);
  EXPECT_EQ("$mlcalset,2,7", got[16]);
  EXPECT_EQ("$bgtgrng,4,95,140,1", got[32]);
  EXPECT_EQ("$iobstatus,0,0", got[33]);
  EXPECT_EQ("$inscalsetup,0,0", got.back());
  EXPECT_EQ(15, model().carbRatio.values[3]);
  EXPECT_EQ(7, model().mealDoses[2]);
}

TEST_F(WriteTest, RemindersAndTagsAsTheClientSendsThem) {
  second->changeMask = kSecondChangeReminders | kSecondChangeTags;
  // The first two places of the order keep the values from the read, 1 and 2. Together with this
  // third one they give the "1,2,1" at the end of the tag order command, after the table number.
  second->tagOrderCount = 3, second->tagOrder[2] = 1;
  std::vector<uint8_t> records;
  append(records, *second);
  // All twelve reminders are marked, yet they travel in one command with a line for each. The
  // first two are in use, at 7:30 with texts 1 and 2; the others go out as zeros.
  for (int i = 0; i < 12; ++i) {
    MeterReminder r{};
    setMeterRecordHead(&r.head, kMeterReminderRecord);
    if (i < 2) r.reminderType = 1, r.stringIndex = static_cast<uint16_t>(i + 1), r.status = 1, r.hour = 7, r.minute = 30;
    r.changed = 1;
    append(records, r);
  }
  MeterTag tag = data()->tags[1];
  tag.changed = 1;
  // The line end must not reach the meter: the command below ends in plain "Walk".
  strcpy(tag.text, "Walk\r\n");
  // This tag is sent along without a change mark and gives no command: the one for the second tag
  // is followed directly by the tag order.
  append(records, data()->tags[0]);
  append(records, tag);
  // One MeterSecond, twelve reminders and two tags make the 15 records.
  auto result = write(records, 15);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(std::vector<bool>{true}, *result);
  std::vector<std::string> got = sent();
  std::string reminders = "$rmndr,0";
  for (int i = 0; i < 12; ++i) reminders += i < 2 ? "\r\n1," + std::to_string(i + 1) + ",1,7,30" : "\r\n0,0,0,0,0";
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ("$tagsenbl,1", got[2]);
  EXPECT_EQ(reminders, got[3]);
  EXPECT_EQ("$settag,1,2,Walk", got[4]);
  EXPECT_EQ("$tagorder,1,1,2,1", got[5]);
  // Counts the reminders in use, not the twelve records received.
  EXPECT_EQ(2, data()->meterTop->reminderCount);
  EXPECT_EQ(7, model().reminders[1].hour);
  EXPECT_EQ("Walk", model().tagTables[1].tags[1].text);
  // The mark on the single tag is cleared too, not just the mask of the MeterSecond.
  EXPECT_EQ(0, data()->tags[1].changed);
  ASSERT_FALSE(sentRecords.empty()) << "the clients get the written MeterSecond";
  EXPECT_EQ(kMeterSecondSize, sentRecords.back().size());
}

// A note added to the current table: the client's MeterTop raises the tag count, and the new
// tag is then within bounds and reaches the meter.
TEST_F(WriteTest, ATagAddedToTheCurrentTableReachesTheMeter) {
  // With two tags, index 2 is the first slot past the count. The test depends on this start, since
  // the new tag is within bounds only through the count of 3 that its MeterTop brings.
  ASSERT_EQ(2, data()->meterTop->tagCount);
  top.changeMask = kTopChangeWithTags;
  top.tagCount = 3;
  second->changeMask = kSecondChangeTags;
  // Tag numbers in the order start at 1, so the tag at index 2 is number 3, both here and in the
  // commands expected below.
  second->tagOrderCount = 3, second->tagOrder[2] = 3;
  MeterTag added = data()->tags[2];
  // The slot past the count is used as a template, so its table is set explicitly to the one the
  // command is expected to name.
  added.tagTable = 1;
  strcpy(added.text, "Gym");
  added.changed = 1;
  std::vector<uint8_t> records;
  append(records, top);
  append(records, *second);
  append(records, data()->tags[0]);
  append(records, data()->tags[1]);
  append(records, added);
  auto result = write(records, 5);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(std::vector<bool>{true}, *result);
  std::vector<std::string> got = sent();
  EXPECT_NE(std::find(got.begin(), got.end(), "$settag,1,3,Gym"), got.end()) << ::testing::PrintToString(got);
  EXPECT_NE(std::find(got.begin(), got.end(), "$tagorder,1,1,2,3"), got.end()) << ::testing::PrintToString(got);
  EXPECT_EQ(3, data()->meterTop->tagCount);
  EXPECT_STREQ("Gym", data()->tags[2].text);
  EXPECT_EQ("Gym", model().tagTables[1].tags[2].text);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), model().tagOrder);
}

TEST_F(WriteTest, TagLanguageFifteenTakesTheMeterLanguage) {
  // The order matters. Language 255 gives tag language 0, which the meter already has, so no
  // language command is sent; 3 then differs from it and is sent.
  for (int language : {255, 3}) {
    SCOPED_TRACE(language);
    // Emptied so that the front record below comes from this write and not from the round before.
    sentRecords.clear();
    auto s = std::make_unique<MeterSecond>(*data()->meterSecond);
    s->changeMask = kSecondChangeTags;
    s->tagLanguage = 15;
    // The language itself is not marked as changed, so it serves to choose the tag language and no
    // "$lang" command goes out.
    s->language = static_cast<uint8_t>(language);
    std::vector<uint8_t> records;
    append(records, *s);
    mark = received().size();
    ASSERT_EQ(std::vector<bool>{true}, write(records, 1).value_or(std::vector<bool>{}));
    int expected = language == 255 ? 0 : 3;
    std::vector<std::string> got = sent();
    if (language == 255) {
      EXPECT_EQ((std::vector<std::string>{"$tagsenbl,1"}), got) << "already language 0";
    } else {
      EXPECT_EQ((std::vector<std::string>{"$tagsenbl,1", "$taglang,1,3"}), got);
    }
    EXPECT_EQ(expected, data()->meterSecond->tagLanguage);
    ASSERT_GE(sentRecords.size(), 1u);
    MeterSecond told;
    // The record arrives as plain bytes and is copied into a real MeterSecond before its fields
    // are read.
    memcpy(&told, sentRecords.front().data(), sizeof told);
    // Clients are told through this mark which language the 15 turned into: the record holds 0 or
    // 3 and no other mark.
    EXPECT_EQ(kSecondChangeTagLanguageWritten, told.changeMask);
    EXPECT_EQ(expected, told.tagLanguage);
  }
}

// A name goes to the meter with its blanks as they are; the next read gives back the blanks inside
// and at the end of each text, and drops those before it (the reply's texts are read from their
// first character that is not a blank).
TEST_F(WriteTest, ANamesBlanksReachTheMeterAndTheNextReadKeepsThoseInside) {
  // The first three texts are written, command is the exact line expected, and the last three are
  // what the driver holds after reading the meter again. In the third case the middle name is a
  // single blank, which counts as leading and comes back empty.
  struct Case {
    const char *first, *last, *middle;
    const char* command;
    const char *readFirst, *readLast, *readMiddle;
  };
  for (const Case& c : {Case{"Mary Ann", "Van der Berg", "A", "$ptname,Mary Ann,Van der Berg,A", "Mary Ann", "Van der Berg", "A"},
                        Case{"Mary  Ann ", "Berg ", "", "$ptname,Mary  Ann ,Berg ,", "Mary  Ann ", "Berg ", ""},
                        Case{" Mary", "  Berg", " ", "$ptname, Mary,  Berg, ", "Mary", "Berg", ""}}) {
    SCOPED_TRACE(c.command);
    auto s = std::make_unique<MeterSecond>(*data()->meterSecond);
    s->changeMask = kSecondChangePatientName;
    strcpy(s->firstName, c.first);
    strcpy(s->lastName, c.last);
    strcpy(s->middleName, c.middle);
    std::vector<uint8_t> records;
    append(records, *s);
    mark = received().size();
    EXPECT_EQ(std::vector<bool>{true}, write(records, 1).value_or(std::vector<bool>{}));
    EXPECT_EQ(std::vector<std::string>{c.command}, sent());
    // The meter model keeps the leading blanks, so their loss in the third case happens in the
    // read and not in the write.
    EXPECT_EQ(c.first, model().firstName);
    EXPECT_EQ(c.last, model().lastName);
    EXPECT_EQ(c.middle, model().middleName);
    ASSERT_EQ(std::vector<bool>{true}, readMeter());
    EXPECT_STREQ(c.readFirst, data()->meterSecond->firstName);
    EXPECT_STREQ(c.readLast, data()->meterSecond->lastName);
    EXPECT_STREQ(c.readMiddle, data()->meterSecond->middleName);
  }
}

// The failing command is the clock's, the name's or the calculator's set-up, so a failure must
// count whether or not later commands succeed, and silence must count like a refusal.
TEST_F(WriteTest, AFailedCommandFailsTheWholeWrite) {
  struct Case {
    const char* name;
    const char* word;
    bool noAnswer;
  };
  for (const Case& c : {Case{"clock set refused, name written after it", "date", false},
                        Case{"name never answered", "ptname", true},
                        Case{"calculator set-up after everything else refused", "inscalsetup", false}}) {
    SCOPED_TRACE(c.name);
    (c.noAnswer ? sim_->layer().faults().noAnswer : sim_->layer().faults().fail)[c.word] = 4;
    MeterTop t = *data()->meterTop;
    auto s = std::make_unique<MeterSecond>(*data()->meterSecond);
    t.changeMask = kTopChangeDateTime;
    t.day = 2;
    s->changeMask = kSecondChangePatientName | kSecondChangeCalculator;
    strcpy(s->firstName, "Lena");
    std::vector<uint8_t> records;
    append(records, t);
    append(records, *s);
    EXPECT_EQ(std::vector<bool>{false}, write(records, 2).value_or(std::vector<bool>{}));
    // Long enough for a late second answer to the same write to show up in the count below.
    runFor(60000);
    EXPECT_EQ(1u, writes.size()) << "exactly once";
    // The marks are cleared after a failure as well, so a further attempt needs records that are
    // marked again.
    EXPECT_EQ(0u, data()->meterTop->changeMask);
  }
}

// A write without marks is turned down at the call and gives no answer through the callback, so
// the single false expected further down belongs to the unplugged write alone.
TEST_F(WriteTest, UnplugDuringTheWriteEndsItOnceAndNothingMarkedIsRefused) {
  std::vector<uint8_t> unmarked;
  append(unmarked, *second);
  EXPECT_FALSE(write(unmarked, 1).has_value()) << "nothing to write";
  EXPECT_FALSE(driver_->writePending);

  second->changeMask = kSecondChangePatientId;
  std::vector<uint8_t> records;
  append(records, *second);
  meter_->addFault({0x21, HidFault::Unplug, 1, 0});
  size_t attachesAtEnd = 0;
  // Calls the driver directly because the callback has to note how many attach events existed at
  // the moment of the answer. One means that the plug had been reported and the removal had not.
  ASSERT_TRUE(driver_->WriteMeterRecords(reinterpret_cast<MeterDataRecord*>(records.data()), 1,
                                         [&](MeterDriver*, void*, bool ok) {
                                           writes.push_back(ok);
                                           attachesAtEnd = attaches.size();
                                         },
                                         nullptr));
  runFor(30000);
  EXPECT_EQ(std::vector<bool>{false}, writes);
  EXPECT_EQ(1u, attachesAtEnd) << "the write is answered while the server still holds the meter";
  // After the answer the removal goes through and the driver is gone, so nothing may use it from
  // here on.
  EXPECT_EQ(nullptr, driver_);
}

TEST_F(WriteTest, RecordsOfTheWrongSizeAreSkipped) {
  second->changeMask = kSecondChangePatientId;
  strcpy(second->patientId, "SHORT");
  std::vector<uint8_t> records;
  append(records, *second);
  // The stated size and the buffer agree on 200 bytes, so the record is rejected for not having
  // the size of a MeterSecond and not for running past its end. Its mark is then never acted on,
  // and the write counts as having nothing to do.
  reinterpret_cast<MeterDataRecord*>(records.data())->size = 200;
  records.resize(200);
  EXPECT_FALSE(write(records, 1).has_value());
  EXPECT_TRUE(sent().empty());
}

}  // namespace
