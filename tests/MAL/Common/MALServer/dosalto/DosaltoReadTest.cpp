// Attach, the full read and what every reply fills, the reply check, and reads that fail.
#include <set>

#include "DosaltoBench.h"

namespace {

using ReadTest = DosaltoBench;

// The fixed part of a full read, in the order sent. The full-read test compares the whole list, so
// moving, adding or dropping a query in the driver has to be matched here. Tag table fetches are
// left out because they depend on the meter's tables and results.
const std::vector<std::string> kQueries = {
    "$serlnum?",   "$swver?",     "$date?",     "$time?",     "$ptname?",     "$ptid?",      "$getrmndrst,0",
    "$getrmndr,0", "$rmdstrorder?", "$actthm?", "$wktrend?",  "$gunits?",     "$clktyp?",    "$alllang?",
    "$lang?",      "$inslock?",   "$actinscal?", "$iobstatus?", "$foodunits?", "$svgsdef?",   "$corsetup?",
    "$insdose?",   "$inslog?",    "$inscalsetup?", "$carbratio?", "$svgsratio?", "$mlcalget,3", "$cttype?",
    "$bgdrop?",    "$bgtrgt?",    "$bgtgrng?",  "$ntsound?",  "$btsound?",    "$custthm?",   "$taglang?",
    "$tagsenbl?",  "$tagorder?",  "$result?"};

// std::stoi throws on text that does not start with a number, so HI and LO must be sorted out
// before this is called.
int number(const std::string& text) { return std::stoi(text); }

// The stored value of a test result's glucose text.
uint16_t glucose(const std::string& text, const std::string& ketoneFlag) {
  // HI depends on the ketone flag: with "0" it is stored as 501, otherwise as 145. LO is 19
  // whatever the flag, and "120" is simply 120.
  if (text == "HI") return ketoneFlag == "0" ? 501 : 145;
  if (text == "LO") return 19;
  return static_cast<uint16_t>(number(text));
}

TEST_F(ReadTest, AttachAnnouncesTheMeterWithTheLaunchPath) {
  plug(smallMeter());
  ASSERT_NE(nullptr, driver_);
  EXPECT_EQ(std::vector<std::string>{"+"}, attaches) << "no prefs file: an empty launch path, auto-launch on";
  EXPECT_EQ(1, driver_->GetMeterType());
  EXPECT_EQ(kMeterTypeDosalto, data()->meterTop->meterType);
  EXPECT_EQ(kMeterCapabilitiesDosalto, data()->meterTop->capabilities);
  unplug();
  EXPECT_EQ((std::vector<std::string>{"+", "-"}), attaches);
  EXPECT_EQ(nullptr, driver_);
}

TEST_F(ReadTest, PrefsWithAutoLaunchOffGiveNoLaunchPathAndDisableStartsNothing) {
  // Saved before plug, because the first plug starts the family and the launch path it reports
  // depends on these prefs.
  ASSERT_EQ(0, DosaltoDriver::updatePrefs(0));
  plug(smallMeter());
  EXPECT_EQ(std::vector<std::string>{"+<none>"}, attaches);
  EXPECT_EQ((std::vector<bool>{true}), readMeter()) << "the read runs whatever auto-launch says";
  // The family is stopped before the prefs change, so that the start() below meets the new
  // "disable" line. The log and driver_ are reset by hand to leave no trace of the first run.
  Dosalto_stop();
  attaches.clear();
  driver_ = nullptr;
  std::string text = "disable\r\n";
  ASSERT_EQ(0, saveMalPrefsFile("dosalto", text.data(), static_cast<long>(text.size())));
  start();
  EXPECT_EQ(nullptr, DosaltoDriver::transportOfFamily());
  bus_->unplug(kLocation);
  runFor(0);
  // A different location, so this is a new arrival on the bus and not the meter that was just
  // removed.
  bus_->plug(vantrel::usb::HidDeviceInfo{kLocation + 1, vantrel::usb::meterVendorId(), 0x3450, 0x0100});
  runFor(0);
  EXPECT_TRUE(attaches.empty());
}

TEST_F(ReadTest, FullReadOfTheDefaultScenarioFillsTheCollection) {
  // plug takes its model by value, so m stays as the reference for all the comparisons below.
  DosaltoMeterModel m = defaultScenario();
  plug(m);
  EXPECT_EQ((std::vector<bool>{true}), readMeter());

  // The queries in order, then the main tag table and the first-start flag, then the tag tables
  // that the results refer to.
  std::vector<std::string> expected = kQueries;
  expected.push_back("$gettags,1,1");
  expected.push_back("$frststrt?");
  std::set<int> tables;
  for (const DosaltoResult& r : m.results) {
    // Test results and types from 7 up carry a tag mask in field 6 and a zero-based table index in
    // field 7. A mask of 0 needs no table. Index 4 with mask 1 adds table 5, which becomes
    // "$gettags,5,5". The set drops repeats and sorts, so the fetches are expected in rising
    // order.
    if ((r.type == 0 || r.type >= 7) && number(r.rest[6]) != 0) tables.insert(number(r.rest[7]) + 1);
  }
  for (int t : tables) expected.push_back("$gettags," + std::to_string(t) + "," + std::to_string(t));
  EXPECT_EQ(expected, received());
  EXPECT_TRUE(driver_->hasClockTimer());

  const MeterTop* top = data()->meterTop;
  const MeterSecond* s = data()->meterSecond;
  EXPECT_STREQ(m.serialNumber.c_str(), top->serialNumber);
  EXPECT_STREQ(m.softwareVersion.c_str(), top->softwareVersion);
  EXPECT_EQ(m.recoveryFlag, top->recoveryNeeded);
  // Grouping fields into int vectors compares them in one go and prints byte fields as numbers.
  // Both lists must name the fields in the same order.
  EXPECT_EQ((std::vector<int>{m.month, m.day, m.year, m.hour, m.minute, m.clockType}),
            (std::vector<int>{top->month, top->day, top->year, top->hour, top->minute, top->clockType}));
  EXPECT_STREQ(m.firstName.c_str(), s->firstName);
  EXPECT_STREQ(m.lastName.c_str(), s->lastName);
  EXPECT_STREQ(m.middleName.c_str(), s->middleName);
  EXPECT_STREQ(m.patientId.c_str(), s->patientId);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(m.reminderTexts[i].number, s->reminderStringLanguage[i]) << i;
    EXPECT_STREQ(m.reminderTexts[i].text.c_str(), s->reminderStrings[i]) << i;
  }
  // Reminder slots of type 0 are skipped by the driver, so its list closes up and needs a counter
  // of its own. A reminder in slots 1 and 3 alone lands at positions 0 and 1.
  int reminders = 0;
  for (const DosaltoReminder& r : m.reminders) {
    if (r.type == 0) continue;
    const MeterReminder& got = data()->reminders[reminders++];
    EXPECT_EQ((std::vector<int>{r.type, r.textIndex, r.status, r.hour, r.minute}),
              (std::vector<int>{got.reminderType, got.stringIndex, got.status, got.hour, got.minute}));
    // textIndex counts from 1, so index 1 means the first of the reminder texts.
    EXPECT_STREQ(m.reminderTexts[r.textIndex - 1].text.c_str(), got.text);
  }
  EXPECT_EQ(reminders, top->reminderCount);
  ASSERT_EQ(m.reminderOrder.size(), s->reminderOrderCount);
  for (size_t i = 0; i < m.reminderOrder.size(); ++i) EXPECT_EQ(m.reminderOrder[i], s->reminderOrder[i]);
  EXPECT_EQ(m.activeTheme, s->activeTheme);
  EXPECT_EQ((std::vector<int>(m.weeklyTrend.begin(), m.weeklyTrend.end())),
            (std::vector<int>{s->weeklyTrendStatus, s->weeklyTrendLow, s->weeklyTrendHigh, s->weeklyTrendMonth,
                              s->weeklyTrendDay, s->weeklyTrendYear, s->weeklyTrendHour, s->weeklyTrendMinute,
                              s->weeklyTrendSecond}));
  ASSERT_EQ(m.languages.size(), s->languageCount);
  for (size_t i = 0; i < m.languages.size(); ++i) {
    EXPECT_EQ(m.languages[i], std::make_pair(int{s->languageIds[i]}, int{s->languageStatus[i]}));
  }
  // Twenty-two single settings, matched by position alone. A new setting must go in at the same
  // place in both lists, or every value after it is compared with the wrong field.
  EXPECT_EQ((std::vector<int>{m.glucoseUnits, m.language, m.insulinLock[0], m.insulinLock[1], m.calculatorActive,
                              m.insulinOnBoard[0], m.insulinOnBoard[1], m.foodUnits, m.servingsDefinition,
                              m.correctionSetup, m.doseIncrement, m.insulinLogging[0], m.insulinLogging[1],
                              m.calculatorSetup[0], m.calculatorSetup[1], m.correctionType, m.notificationSound,
                              m.buttonSound, m.tagTable, m.tagLanguage, m.tagsEnabled, m.firstStart}),
            (std::vector<int>{s->glucoseUnits, s->language, s->calculatorLock, s->calculatorIcon, s->calculatorActive,
                              s->insulinOnBoard, s->insulinDuration, s->foodUnits, s->servingDefinition,
                              s->correctionSetup, s->doseIncrement, s->insulinLogging, s->longActingLogging,
                              s->calculatorSetup, s->calculatorSetupStatus, s->correctionType, s->notificationSound,
                              s->buttonSound, s->tagTable, s->tagLanguage, s->tagsEnabled, s->firstStartDone}));
  // Pairs a table of the model with the driver's array and its by-time flag, so that four settings
  // of the same shape share one loop. It holds a reference and a pointer, so it is good only while
  // m and the collection live.
  struct Indexed {
    const DosaltoIndexed& want;
    const uint8_t* values;
    uint8_t last;
  };
  for (const Indexed& i : {Indexed{m.carbRatio, s->carbRatios, s->carbRatioByTime},
                           Indexed{m.servingsRatio, s->servingRatios, s->servingRatioByTime},
                           Indexed{m.bgDrop, s->glucoseDrops, s->glucoseDropByTime},
                           Indexed{m.bgTarget, s->targets, s->targetByTime}}) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(i.want.values[k], i.values[k]);
    EXPECT_EQ(i.want.last, i.last);
  }
  for (int k = 0; k < 5; ++k) {
    // The target range has a low and a high bound for each of the five slots, which is why it does
    // not fit the loop above.
    EXPECT_EQ(m.bgTargetRange.low[k], s->targetRangeLow[k]);
    EXPECT_EQ(m.bgTargetRange.high[k], s->targetRangeHigh[k]);
  }
  EXPECT_EQ(m.bgTargetRange.last, s->targetRangeByTime);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(m.mealDoses[k], s->mealDoses[k]);
  ASSERT_EQ(m.tagOrder.size(), s->tagOrderCount);
  for (size_t i = 0; i < m.tagOrder.size(); ++i) EXPECT_EQ(m.tagOrder[i], s->tagOrder[i]);
  const DosaltoTagTable& tags = m.tagTables[m.tagTable];
  int lastPresent = 0;
  for (int n = 0; n < 11; ++n) {
    if (tags.tags[n].k != 1) continue;
    // tagCount is the position of the last tag present, not the number of tags present: with tags
    // only in slots 1 and 3 it is 3, and slot 2 stays as a gap.
    lastPresent = n + 1;
    EXPECT_STREQ(tags.tags[n].text.c_str(), data()->tags[n].text) << n;
    EXPECT_EQ(m.tagTable, data()->tags[n].tagTable);
  }
  EXPECT_EQ(lastPresent, top->tagCount);

  // ASSERT, because the loop below indexes the driver's results by the model's count. It also
  // means the scenario may not repeat a record number, as the driver drops duplicates.
  ASSERT_EQ(m.results.size(), top->resultCount);
  for (size_t i = 0; i < m.results.size(); ++i) {
    const DosaltoResult& want = m.results[i];
    const MeterResult& got = data()->results[i];
    SCOPED_TRACE(want.recordNumber);
    EXPECT_EQ((std::vector<int>{want.type, want.recordNumber, want.month, want.day, want.year, want.hour,
                                want.minute, want.valid}),
              (std::vector<int>{got.kind, got.recordNumber, got.month, got.day, got.year, got.hour, got.minute,
                                got.dateTimeValid}));
    if (want.type == 0) {
      EXPECT_EQ(glucose(want.rest[5], want.rest[0]), got.data.test.value);
      EXPECT_EQ(number(want.rest[6]), got.data.test.tagMask);
      EXPECT_EQ(number(want.rest[7]), got.data.test.tagTable);
    } else {
      // Types 3 and 4 are left out: a type 3 line swaps its two times when stored, and type 4 has
      // a count that can exceed one byte. ResultLinesOfEveryKind checks both field by field.
      for (size_t k = 0; k < want.rest.size() && want.type != 3 && want.type != 4; ++k) {
        EXPECT_EQ(static_cast<uint8_t>(number(want.rest[k])), got.data.bytes[k]) << k;
      }
    }
  }
  // One table is kept for each distinct number, however many results refer to it.
  EXPECT_EQ(tables.size(), top->tagTableCount);
}

TEST_F(ReadTest, ReadingAgainDoesNotRepeatResultsOrTagTables) {
  DosaltoMeterModel m = smallMeter();
  // Mask 1 with table index 0 makes the driver fetch table 1 for this result; the second result
  // has no tags.
  m.results.push_back({0, 1, 3, 1, 26, 8, 0, 1, {"0", "0", "3", "1", "0", "120", "1", "0"}});
  m.results.push_back({2, 2, 3, 1, 26, 8, 5, 1, {"1", "12"}});
  plug(m);
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  ASSERT_EQ(2u, data()->meterTop->resultCount);
  ASSERT_EQ(1u, data()->meterTop->tagTableCount);
  // The meter now holds one result instead of two. The second read must give 1: appending would
  // give 3, and leaving the old entries in place would give 2.
  model().results.pop_back();
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  EXPECT_EQ(1u, data()->meterTop->resultCount);
  EXPECT_EQ(1u, data()->meterTop->tagTableCount);
}

TEST_F(ReadTest, ResultLinesOfEveryKind) {
  DosaltoMeterModel m = smallMeter();
  // In the lines of type 0 the first trailing field is the ketone flag, the sixth the reading, and
  // the last two are the tag mask and the zero-based table index.
  m.results = {
      {0, 1, 3, 1, 26, 8, 0, 1, {"0", "1", "2", "3", "0", "HI", "1", "4"}},
      {0, 2, 3, 1, 26, 8, 1, 1, {"1", "0", "0", "0", "0", "HI", "4", "4"}},
      {0, 3, 3, 1, 26, 8, 2, 1, {"0", "0", "0", "0", "0", "LO", "1", "4"}},
      {0, 3, 3, 1, 26, 8, 3, 1, {"0", "0", "0", "0", "0", "77", "0", "0"}},  // duplicate record number
      {3, 4, 3, 2, 26, 9, 0, 1, {"3", "1", "26", "22", "30", "14"}},
      {4, 5, 3, 2, 26, 9, 1, 1, {"7", "300", "70", "180", "2", "3", "4"}},
      {5, 6, 3, 2, 26, 9, 2, 1, {"1", "0", "2", "HI"}},
      {6, 7, 3, 2, 26, 9, 3, 1, {"2", "28", "26", "23", "59"}},
  };
  m.tagTables[5].info = 9;
  // Slots 0 and 2 belong to mask bits 1 and 4, the two bits that the results below ask for.
  m.tagTables[5].tags[0] = {1, "Sick"};
  m.tagTables[5].tags[2] = {1, "Stress"};
  plug(m);
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  const MeterTop* top = data()->meterTop;
  // Eight lines, seven results, so from the timed dose on an index in r is one lower than the
  // line's position in the list above.
  ASSERT_EQ(7u, top->resultCount) << "the duplicate record is left out";
  const MeterResult* r = data()->results;
  EXPECT_EQ(501, r[0].data.test.value);
  EXPECT_EQ(145, r[1].data.test.value) << "HI of a ketone test";
  EXPECT_EQ(19, r[2].data.test.value);
  // Record 3 came twice, with LO and with 77. The 19 above shows that the first one is kept.
  EXPECT_EQ(3, r[2].recordNumber);
  // The timed dose: its own time is the one the line ended with, the other moves into the data.
  EXPECT_EQ((std::vector<int>{3, 1, 26, 22, 30}), (std::vector<int>{r[3].month, r[3].day, r[3].year, r[3].hour,
                                                                     r[3].minute}));
  EXPECT_EQ((std::vector<int>{3, 2, 26, 9, 0, 14}),
            (std::vector<int>{r[3].data.timedInsulin.effectiveMonth, r[3].data.timedInsulin.effectiveDay,
                              r[3].data.timedInsulin.effectiveYear, r[3].data.timedInsulin.effectiveHour,
                              r[3].data.timedInsulin.effectiveMinute, r[3].data.timedInsulin.insulinUnits}));
  // A value of 300 would be cut to 44 in a single byte, so this also proves the count is stored
  // wider.
  EXPECT_EQ(300, r[4].data.weeklyPattern.recordCount);
  EXPECT_EQ(4, r[4].data.weeklyPattern.testHigh);
  EXPECT_EQ(145, r[5].data.ketone.value) << "HI of a ketone reading";
  EXPECT_EQ(59, r[6].data.timeChange.minute);
  // Three results in table index 4 with masks 1, 4 and 1: one fetch of table 5 for mask 5.
  std::vector<std::string> got = received();
  EXPECT_EQ("$gettags,5,5", got.back());
  // The masks are merged before the fetch: 1 | 4 | 1 is 5, so three results cost one command.
  EXPECT_EQ(1, std::count(got.begin(), got.end(), "$gettags,5,5"));
  ASSERT_EQ(1u, top->tagTableCount);
  const MeterTagTable& table = data()->tagTables[0];
  EXPECT_EQ(5, table.tableNumber);
  // requestMask holds the merged bits. Bit 2 is not in it and the table has no such tag, so
  // tagFlags[1] stays 0 below.
  EXPECT_EQ(5, table.requestMask);
  EXPECT_EQ(9, table.answerValue);
  EXPECT_EQ(1, table.tagFlags[0]);
  EXPECT_EQ(0, table.tagFlags[1]);
  EXPECT_STREQ("Stress", table.names[2]);
}

TEST_F(ReadTest, AResultMarkedWithAnInvalidDateAndTimeKeepsItsMark) {
  // Results of each kind, every other one marked by the meter as of an invalid date and time.
  DosaltoMeterModel m = smallMeter();
  m.results = {
      {0, 1, 3, 1, 26, 8, 0, 0, {"0", "0", "0", "0", "0", "120", "0", "0"}},
      {0, 2, 3, 1, 26, 8, 1, 1, {"0", "0", "0", "0", "0", "121", "0", "0"}},
      {3, 3, 3, 2, 26, 9, 0, 0, {"3", "1", "26", "22", "30", "14"}},
      {4, 4, 3, 2, 26, 9, 1, 1, {"7", "300", "70", "180", "2", "3", "4"}},
      {5, 5, 3, 2, 26, 9, 2, 0, {"1", "0", "2", "HI"}},
      {6, 6, 3, 2, 26, 9, 3, 1, {"2", "28", "26", "23", "59"}},
  };
  // The record numbers are all different, so nothing is dropped and result i of the driver belongs
  // to line i of the model.
  plug(m);
  ASSERT_EQ((std::vector<bool>{true}), readMeter());
  ASSERT_EQ(m.results.size(), data()->meterTop->resultCount);
  for (size_t i = 0; i < m.results.size(); ++i) {
    EXPECT_EQ(m.results[i].valid, data()->results[i].dateTimeValid) << "result " << i + 1;
  }
}

TEST_F(ReadTest, ReplyCheck) {
  plug(smallMeter());
  ASSERT_NE(nullptr, driver_);
  // Builds a reply as the meter would: the checksum is the plain sum of all body bytes, line ends
  // included, in hex. "12,5" with CR LF adds up to 219, giving "CKSM:DB"; an offset of 1 gives the
  // wrong "CKSM:DC", and an empty body gives "CKSM:0".
  auto framed = [](const std::string& body, int sumOffset, const char* status) {
    unsigned sum = 0;
    // unsigned char keeps bytes above 127 positive, where a signed char would lower the sum.
    for (unsigned char c : body) sum += c;
    char check[32];
    snprintf(check, sizeof check, "CKSM:%X\r\n", sum + sumOffset);
    return body + check + status;
  };
  struct Case {
    const char* name;
    std::string reply;
    int code;
  };
  // The dividing line is the status line. Once it is there the reply is complete, and a bad or
  // absent checksum or a failure status asks for a retry. Before that the verdict is to wait for
  // more, even if the checksum has only partly arrived.
  for (const Case& c : std::vector<Case>{
           {"good", framed("12,5\r\n", 0, "CMD OK\r\n"), kVerifyGood},
           {"no data lines", framed("", 0, "CMD OK\r\n"), kVerifyGood},
           {"checksum off by one", framed("12,5\r\n", 1, "CMD OK\r\n"), kVerifyRetry},
           {"no checksum", "12,5\r\nCMD OK\r\n", kVerifyRetry},
           {"meter failed", framed("", 0, "CMD Fail!\r\n"), kVerifyRetry},
           {"status not yet in", "12,5\r\nCKSM:1", kVerifyWaitMore},
           {"no line end yet", "12,5", kVerifyWaitMore},
       }) {
    std::string text = c.reply;
    EXPECT_EQ(c.code, driver_->OnVerifyRsp(text.data(), static_cast<int>(text.size()))) << c.name;
  }
}

TEST_F(ReadTest, DateAndTimeOutOfRangeAreThrownAwayAndTheQueryFails) {
  DosaltoMeterModel m = smallMeter();
  // Month 13 and hour 24 are each just one past the allowed range, so the edge itself is tested.
  m.month = 13;
  m.hour = 24;
  plug(m);
  EXPECT_EQ((std::vector<bool>{false}), readMeter());
  // The fields keep the 0 of a fresh collection, which shows that the bad values are checked
  // before they are stored.
  EXPECT_EQ(0, data()->meterTop->month);
  EXPECT_EQ(0, data()->meterTop->hour);
  EXPECT_STREQ("Ann", data()->meterSecond->firstName) << "the rest of the read goes on";
  auto all = received();
  EXPECT_EQ(4, std::count(all.begin(), all.end(), "$date?")) << "sent once and retried three times";
}

// Each case breaks one query and expects the same outcome: one completion, reported as failed,
// with the data of the other queries still filled in.
TEST_F(ReadTest, FailedQueriesKeepTheirFieldsAndTheReadStillEnds) {
  struct Case {
    const char* name;
    const char* word;
    bool noAnswer;
  };
  for (const Case& c : {Case{"CMD Fail! for the patient name", "ptname?", false},
                        Case{"no answer to the last tag-table fetch", "gettags", true},
                        Case{"no answer to the first-start query", "frststrt?", true},
                        Case{"bad checksum of the tag language", "taglang?", false}}) {
    SCOPED_TRACE(c.name);
    DosaltoMeterModel m = smallMeter();
    // The tag mask in this result makes the driver fetch its tag table after the main queries, so
    // the gettags case reaches the end of the read.
    m.results.push_back({0, 1, 3, 1, 26, 8, 0, 1, {"0", "0", "3", "1", "0", "120", "1", "0"}});
    plug(m);
    // Faults are counted per command word. Eight is more than the four times a single query is
    // sent, so no retry of it gets through.
    auto& faults = sim_->layer().faults();
    (c.noAnswer ? faults.noAnswer : std::string(c.word) == "taglang?" ? faults.badChecksum : faults.fail)[c.word] = 8;
    EXPECT_EQ((std::vector<bool>{false}), readMeter()) << "the read ends, reported as failed";
    EXPECT_EQ(1u, data()->meterTop->resultCount);
    EXPECT_STREQ("DOS0000000042", data()->meterTop->serialNumber);
    if (std::string(c.word) == "ptname?") {
      EXPECT_STREQ("", data()->meterSecond->firstName);
    }
    // Five more seconds give a late retry or timer the chance to report a second end.
    runFor(5000);
    EXPECT_EQ(1u, reads.size()) << "exactly once";
    // Detaches before the next pass plugs another meter at the same location.
    unplug();
  }
}

TEST_F(ReadTest, UnplugDuringTheReadEndsItOnce) {
  plug(defaultScenario());
  // Armed before the read starts, so that the meter disappears while queries are still open.
  meter_->addFault({0x21, HidFault::Unplug, 1, 0});
  reads.clear();
  size_t attachesAtEnd = 0;
  // Calls the driver directly and not through readMeter, because the callback has to note how many
  // attach events had been logged when the read ended.
  ASSERT_TRUE(driver_->ReadAllMeterData([&](MeterDriver*, void*, bool ok) {
    reads.push_back(ok);
    attachesAtEnd = attaches.size();
  }, nullptr));
  runFor(5000);
  EXPECT_EQ((std::vector<bool>{false}), reads);
  EXPECT_EQ((std::vector<std::string>{"+", "-"}), attaches);
  // A count of 2 means the "-" was logged before the completion ran; 1 would mean the read ended
  // while the meter still counted as attached.
  EXPECT_EQ(2u, attachesAtEnd) << "the server let the meter go first: a half read is not taken for a whole one";
  // The next meter is served.
  plug(smallMeter());
  // The family was not restarted in between, so a read cut short must leave nothing behind that
  // blocks a new driver.
  EXPECT_EQ((std::vector<bool>{true}), readMeter());
}

TEST_F(ReadTest, PartialReadOfTheClock) {
  DosaltoMeterModel m = smallMeter();
  plug(m);
  int done = 0;
  // Success adds 1 and failure 100, so one number tells both count and outcome: 2 is two
  // successes, 101 a success and a failure.
  ASSERT_TRUE(driver_->ReadPartialMeterData([&](MeterDriver*, void*, bool ok) { done += ok ? 1 : 100; }, 0, nullptr));
  // Checked before the run loop turns again, so the completion must come from inside the call
  // itself.
  EXPECT_EQ(1, done) << "mask 0 completes at once";
  EXPECT_TRUE(received().empty());
  ASSERT_TRUE(driver_->ReadPartialMeterData([&](MeterDriver*, void*, bool ok) { done += ok ? 1 : 100; },
                                            kTopChangeDateTime, nullptr));
  runUntil([&]() { return done == 2; });
  EXPECT_EQ(2, done);
  // The date and time bit costs exactly these two queries; nothing else of the full read is sent.
  EXPECT_EQ((std::vector<std::string>{"$date?", "$time?"}), received());
  EXPECT_EQ(14, data()->meterTop->day);
  EXPECT_EQ(26, data()->meterTop->minute);
}

}  // namespace
