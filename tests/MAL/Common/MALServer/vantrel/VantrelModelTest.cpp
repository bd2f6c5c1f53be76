// The simulated Vantrel meter: its scenario files, its answers, its faults, and a read of the
// default scenario through the driver that gives back exactly the scenario's readings.
#include <cstdio>

#include "SerialMeterModels.h"
#include "VantrelBench.h"
#include "VantrelBuildPaths.h"

namespace {

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. If loading
// fails, the test goes on with whatever the scenario holds.
VantrelScenario defaultScenario() {
  VantrelScenario scenario;
  std::string error;
  std::string path = std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/vantrel-default.json";
  EXPECT_TRUE(loadVantrelScenario(path, scenario, error)) << error;
  return scenario;
}

// What the meter sends back for the text the host sent.
std::string answerOf(VantrelMeterModel& meter, const std::string& text) {
  // The model answers within receive, so the text is complete on return. The sender refers to this
  // local string and is good for this one call; the next call installs its own before it sends.
  std::string answer;
  meter.setSender([&answer](const std::vector<uint8_t>& bytes) { answer.append(bytes.begin(), bytes.end()); });
  meter.receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return answer;
}

// The driver tests rely on these bounds: the X selects the status bits they expect, and at most
// 1024 results fit into the collection without a loss. At least one ketone reading is needed to
// cover that path.
TEST(VantrelScenarioFile, DefaultScenarioIsAFewWeeksOfReadings) {
  VantrelScenario scenario = defaultScenario();
  EXPECT_EQ('X', scenario.serial[0]);
  EXPECT_GE(scenario.results.size(), 60u);
  EXPECT_LE(scenario.results.size(), 1024u);
  int ketones = 0;
  // The comparison gives 0 or 1, so the sum is the number of ketone readings.
  for (const VantrelReading& r : scenario.results) ketones += r.kind == "K";
  EXPECT_GT(ketones, 0);
}

// Covers text that is no JSON, an empty and an overlong serial number, line ends inside it, a
// value of four characters, a kind of two, and a year that is no number. Line ends must be refused
// because the dump is split into lines by them.
TEST(VantrelScenarioFile, MalformedScenariosAreRefused) {
  const char* cases[] = {
      "not json",
      R"({"serial": ""})",
      R"({"serial": "XK10000000000001"})",
      R"({"serial": "XK1\r\n"})",
      R"({"results": [{"value": "1234"}]})",
      R"({"results": [{"value": "12", "kind": "GK"}]})",
      R"({"clock": {"year": "soon"}})",
  };
  for (const char* json : cases) {
    VantrelScenario scenario;
    // Set beforehand, so that a parser which fills in fields before it finds the error would be
    // noticed.
    scenario.serial = "XK1999";
    std::string error;
    EXPECT_FALSE(parseVantrelScenario(json, scenario, error)) << json;
    EXPECT_FALSE(error.empty()) << json;
    EXPECT_EQ("XK1999", scenario.serial) << "a refused file changes nothing";
  }
  VantrelScenario missing;
  std::string error;
  EXPECT_FALSE(loadVantrelScenario("/nonexistent/vantrel.json", missing, error));
}

// An empty path selects the built-in scenario, a path loads that file. A file that cannot be read
// gives no model, and the error has to name the path.
TEST(VantrelMeter, MadeByNameForTheSimulatedBridge) {
  std::string error;
  std::unique_ptr<SerialMeterModel> builtIn = makeSerialMeterModel("vantrel", "", error);
  ASSERT_NE(nullptr, builtIn) << error;
  EXPECT_EQ(19200, builtIn->baudRate());
  std::string path = std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/vantrel-default.json";
  std::unique_ptr<SerialMeterModel> fromFile = makeSerialMeterModel("vantrel", path, error);
  ASSERT_NE(nullptr, fromFile) << error;
  EXPECT_NE(std::string::npos, fromFile->dumpJson().find("XK1204518873"));
  EXPECT_EQ(nullptr, makeSerialMeterModel("vantrel", "/nonexistent.json", error));
  EXPECT_NE(std::string::npos, error.find("/nonexistent.json"));
}

// Checks the exact texts, so a change in the line layout shows here before it confuses the driver
// tests. The serial number has no X, hence the filler line, and the reading's kind G goes out as
// "0" before the status.
TEST(VantrelMeter, AnswersItsCommands) {
  VantrelScenario scenario;
  scenario.serial = "VT1000000042";
  scenario.version = "V1.0";
  scenario.clock = {2026, 12, 1, 8, 3, 7};
  scenario.results.push_back({"HI", 2026, 11, 30, 21, 0, "G", 0x02});
  VantrelMeterModel meter(scenario, [] { return int64_t{0}; });  // a standing clock: fixed texts
  EXPECT_EQ(19200, meter.baudRate());
  std::string dump = answerOf(meter, "$mem\r\n");
  EXPECT_EQ(VantrelMeterModel::withChecksum(
                "\r\nVT1000000042\r\nV1.0\r\nClock: Dec 1 2026 08:03:07\r\n1\r\nGlucose Log\r\nHI   Nov 30 2026 21:00 0 02\r\n",
                true),
            dump);
  EXPECT_TRUE(LegacyVantrelDriver::isCksumGood(dump.data(), static_cast<int>(dump.size())));
  EXPECT_EQ(dump, answerOf(meter, "$xmem\r\n"));
  std::string colq = answerOf(meter, "$colq\r\n");
  // The poll answer begins with the same three header lines as a dump, which is how a poll can
  // check the serial number and the clock.
  EXPECT_EQ(0u, colq.find("\r\nVT1000000042\r\nV1.0\r\nClock: Dec 1 2026 08:03:07\r\n"));
  EXPECT_TRUE(LegacyVantrelDriver::isCksumGood(colq.data(), static_cast<int>(colq.size())));
  // The fields are month, day, two-digit year, hour and minute: 02,28,27,23,59 sets Feb 28 2027
  // 23:59. There is no field for seconds.
  EXPECT_EQ("CMD OK\r\n", answerOf(meter, "$tim,02,28,27,23,59\r\n"));
  EXPECT_EQ(2027, meter.scenario().clock.year);
  EXPECT_EQ(59, meter.scenario().clock.minute);
  // Month 13, too few fields, a four-digit year and an unknown command all get the same failure
  // text.
  for (const char* bad : {"$tim,13,01,27,10,00\r\n", "$tim,1,2\r\n", "$tim,01,01,2027,10,00\r\n", "$what\r\n"}) {
    EXPECT_EQ("CMD Fail!\r\n", answerOf(meter, bad)) << bad;
  }
  EXPECT_EQ(2027, meter.scenario().clock.year) << "a refused set changes nothing";
  EXPECT_EQ("", answerOf(meter, std::string("\x05", 1))) << "an ENQ is no command";
  EXPECT_NE(std::string::npos, meter.dumpJson().find("\"minute\": 59"));
  // The empty log has no count, no filler line and no checksum. Its clock shows the time set
  // above, with the seconds at 00.
  meter.scenario().results.clear();
  EXPECT_EQ("\r\nVT1000000042\r\nV1.0\r\nClock: Feb 28 2027 23:59:00\r\nLog Empty\r\nEND\r\n",
            answerOf(meter, "$mem\r\n"));
}

// The clock line of the meter's poll answer.
std::string shownClock(VantrelMeterModel& meter) {
  // Cuts from "Clock: " up to the line end. Without a clock line the whole answer is returned, so
  // that a failed comparison prints what the meter really sent.
  const std::string colq = answerOf(meter, "$colq\r\n");
  const size_t at = colq.find("Clock: ");
  return at == std::string::npos ? colq : colq.substr(at, colq.find("\r\n", at) - at);
}

// The meter shows its base time plus the time passed since the base was taken, in whole seconds.
// The test moves nowMs by hand, so every text is exact.
TEST(VantrelMeter, ClockRunsFromItsScenarioTimeAndFromEverySet) {
  // Starts at 1000 rather than 0, so a model that took the time source's value itself as elapsed
  // time would be one second ahead.
  int64_t nowMs = 1000;
  VantrelScenario scenario;
  scenario.clock = {2026, 12, 31, 23, 59, 30};
  VantrelMeterModel meter(scenario, [&nowMs] { return nowMs; });
  struct Case {
    int64_t elapsedMs;
    const char* clock;
  };
  // Part seconds are cut off: 29999 ms add 29 s and stay in the old year, 30000 ms reach midnight.
  // 95500 ms add 95 s, and 23:59:30 plus 95 s is 00:01:05.
  const Case fromScenario[] = {{0, "Clock: Dec 31 2026 23:59:30"},
                               {29999, "Clock: Dec 31 2026 23:59:59"},
                               {30000, "Clock: Jan 1 2027 00:00:00"},
                               {95500, "Clock: Jan 1 2027 00:01:05"}};
  for (const Case& c : fromScenario) {
    nowMs = 1000 + c.elapsedMs;
    EXPECT_EQ(c.clock, shownClock(meter)) << c.elapsedMs << " ms after the start";
  }
  EXPECT_NE(std::string::npos, answerOf(meter, "$mem\r\n").find("Clock: Jan 1 2027 00:01:05\r\n"));
  // The JSON shows the running time as well, not the scenario's 23:59.
  EXPECT_NE(std::string::npos, meter.dumpJson().find("\"minute\": 1")) << meter.dumpJson();

  // The step is in seconds, so 3600 moves the clock by an hour and keeps the 95 s that had already
  // run.
  meter.advanceClock(3600);
  EXPECT_EQ("Clock: Jan 1 2027 01:01:05", shownClock(meter)) << "moved on top of the time that ran";

  ASSERT_EQ("CMD OK\r\n", answerOf(meter, "$tim,02,28,27,23,59\r\n"));
  // A set takes a new base: neither the time run so far nor the hour added above may count any
  // more. 61 s after 23:59:00 it is Mar 1, as 2027 has no Feb 29.
  const int64_t setAt = nowMs;
  const Case fromSet[] = {{0, "Clock: Feb 28 2027 23:59:00"}, {61000, "Clock: Mar 1 2027 00:00:01"}};
  for (const Case& c : fromSet) {
    nowMs = setAt + c.elapsedMs;
    EXPECT_EQ(c.clock, shownClock(meter)) << c.elapsedMs << " ms after the set";
  }
}

// The length limit counts characters, not bytes: the serial number has 13 characters but 23 bytes
// in UTF-8. On the wire each character is one byte.
TEST(VantrelMeter, TextsGoOutAsWindows1252AndCharactersItCannotHoldAreRefused) {
  VantrelScenario scenario;
  std::string error;
  // Thirteen characters, though more bytes in UTF-8.
  ASSERT_TRUE(parseVantrelScenario(R"({"serial": "XK1\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4",
                                       "version": "V2.31 \u00e9"})",
                                   scenario, error))
      << error;
  // No time source is passed, and the checks below stop after the version line, so the clock text
  // does not matter.
  VantrelMeterModel meter(scenario);
  std::string colq = answerOf(meter, "$colq\r\n");
  EXPECT_EQ(0u, colq.find("\r\nXK1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\nV2.31 \xE9\r\n")) << colq;
  // The sum now includes bytes above 0x7F, which model and driver have to add up in the same way.
  EXPECT_TRUE(LegacyVantrelDriver::isCksumGood(colq.data(), static_cast<int>(colq.size())));

  // A character may be missing from Windows-1252 (U+0141) or be a control character. In the third
  // case the first value is fine and the second is too long with four characters, so the error has
  // to name results[1].
  struct Case {
    const char* json;
    const char* field;
  } cases[] = {
      {R"({"serial": "XK1\u0141"})", "serial"},
      {R"({"version": "V2\tA"})", "version"},
      {R"({"results": [{"value": "1\u00bd"}, {"value": "\u20ac\u20ac\u20ac\u20ac"}]})", "results[1]"},
      {R"({"results": [{"kind": "\n"}]})", "results[0].kind"},
  };
  for (const Case& c : cases) {
    VantrelScenario refused;
    EXPECT_FALSE(parseVantrelScenario(c.json, refused, error)) << c.json;
    EXPECT_NE(std::string::npos, error.find(c.field)) << c.json << ": " << error;
  }
}

// A fault is written as kind, command and count, the command without its $. Each one is used up by
// the commands it hits, after which the meter answers normally again.
TEST(VantrelMeter, InjectedFaults) {
  VantrelScenario scenario;
  scenario.results.push_back({"98", 2026, 11, 30, 21, 0, "G", 0});
  VantrelMeterModel meter(scenario);
  // Refused are a missing count, an empty command, an unknown kind, the counts 0, x and 1001, and
  // an unplug during the poll, which is no dump.
  for (const char* bad : {"noanswer:mem", "noanswer::1", "loud:mem:1", "noanswer:mem:0", "noanswer:mem:x",
                          "unplug:colq:1", "fail:tim:1001"}) {
    EXPECT_FALSE(meter.addFault(bad)) << bad;
  }
  // A refused text must not leave a half-made entry that would disturb the counts below.
  EXPECT_TRUE(meter.faults().noAnswer.empty() && meter.faults().fail.empty() && meter.faults().unplugMidDump == 0);
  ASSERT_TRUE(meter.addFault("noanswer:mem:1"));
  ASSERT_TRUE(meter.addFault("checksum:colq:1"));
  ASSERT_TRUE(meter.addFault("fail:tim:1"));
  // The first dump command uses up the one silent answer, so the second is answered in full.
  EXPECT_EQ("", answerOf(meter, "$mem\r\n"));
  std::string dump = answerOf(meter, "$mem\r\n");
  EXPECT_TRUE(LegacyVantrelDriver::isCksumGood(dump.data(), static_cast<int>(dump.size())));
  std::string colq = answerOf(meter, "$colq\r\n");
  EXPECT_FALSE(LegacyVantrelDriver::isCksumGood(colq.data(), static_cast<int>(colq.size())));
  EXPECT_EQ("CMD Fail!\r\n", answerOf(meter, "$tim,01,01,27,10,00\r\n"));
  EXPECT_EQ("CMD OK\r\n", answerOf(meter, "$tim,01,01,27,10,00\r\n"));
  int unplugs = 0;
  meter.setUnplug([&unplugs]() { ++unplugs; });
  ASSERT_TRUE(meter.addFault("unplug:xmem:1"));
  std::string half = answerOf(meter, "$xmem\r\n");
  EXPECT_EQ(1, unplugs);
  // The answer breaks off before its END line, so a driver would go on waiting for the rest.
  EXPECT_EQ(std::string::npos, half.find("END"));
  // The list holds the commands without their line ends, including those that were not answered or
  // were answered with a fault.
  EXPECT_EQ(std::vector<std::string>({"$mem", "$mem", "$colq", "$tim,01,01,27,10,00", "$tim,01,01,27,10,00",
                                      "$xmem"}),
            meter.received());
}

using ModelReadTest = VantrelBench;

// Takes the whole way from the command through the model's answer on the run loop to the stored
// results, and compares each with its reading.
TEST_F(ModelReadTest, DefaultScenarioReadsIntoTheCollection) {
  VantrelScenario scenario = defaultScenario();
  // The model gets its own copy, so the local scenario stays as the unchanged reference.
  plugModel(scenario);
  attach();
  startRead();
  // The answer is posted to the run loop, so it arrives when the loop runs and not within
  // startRead.
  ASSERT_TRUE(runUntil([this]() { return !reads.empty(); }));
  ASSERT_EQ((std::vector<bool>{true}), reads);
  EXPECT_STREQ(scenario.serial.c_str(), top()->serialNumber);
  EXPECT_EQ(scenario.clock.year - 2000, top()->year);
  EXPECT_EQ(scenario.clock.minute, top()->minute);
  ASSERT_EQ(scenario.results.size(), top()->resultCount);
  for (size_t i = 0; i < scenario.results.size(); ++i) {
    const VantrelReading& want = scenario.results[i];
    const MeterResult& got = data()->results[i];
    SCOPED_TRACE(i);
    bool ketone = want.kind == "K";
    // HI and LO have no number of their own: glucose stores 501 and 19, ketone 145 and 0. Other
    // values are stored as written.
    uint16_t value = want.value == "HI" ? (ketone ? 145 : 501)
                     : want.value == "LO" ? (ketone ? 0 : 19)
                                          : static_cast<uint16_t>(std::stoi(want.value));
    EXPECT_EQ(value, got.data.test.value);
    EXPECT_EQ(ketone ? 1 : 0, got.data.test.ketoneFlag);
    EXPECT_EQ(want.status & 1, got.data.test.controlSolution);
    EXPECT_EQ(want.year - 2000, got.year);
    EXPECT_EQ(want.month, got.month);
    EXPECT_EQ(want.day, got.day);
    EXPECT_EQ(want.hour, got.hour);
    EXPECT_EQ(want.minute, got.minute);
    // Bit 02 is the invalid date on X models. The date fields above are compared even then,
    // because the driver keeps them.
    EXPECT_EQ((want.status & 2) ? 0 : 1, got.dateTimeValid);
  }
}

TEST_F(ModelReadTest, UnplugInTheMiddleOfTheDumpEndsTheRead) {
  VantrelMeterModel& meter = plugModel(defaultScenario());
  meter.faults().unplugMidDump = 1;
  // The model reports the unplug from inside receive, which runs below the driver's own write.
  // Posting the detach lets that write return before the driver is taken away.
  meter.setUnplug([this]() { MalRunLoop::current().post([this]() { event(kTMDetach); }); });
  attach();
  startRead();
  runFor(1000);
  EXPECT_EQ((std::vector<bool>{false}), reads);
  EXPECT_EQ(nullptr, driver_);
  EXPECT_EQ((std::vector<std::string>{"+", "-"}), attaches);
}

// Follows the port from the probe to the driver, back to the probe after the meter falls silent,
// and to the driver again. Every announcement starts a read, so there must be two successful reads
// at the end.
TEST_F(ModelReadTest, ProbeHandsTheMeterOverAndTakesItBackWhenItStopsAnswering) {
  VantrelScenario scenario = defaultScenario();
  VantrelMeterModel& meter = plugModel(scenario);
  attachThroughProbe();
  ASSERT_TRUE(runUntil([this]() { return !reads.empty(); }, 2000));
  EXPECT_EQ((std::vector<bool>{true}), reads) << "the read ends with the probe's own dump";
  ASSERT_NE(nullptr, driver_);
  EXPECT_EQ(scenario.results.size(), top()->resultCount);
  ASSERT_FALSE(transport_.baudRates.empty());
  for (int baud : transport_.baudRates) EXPECT_EQ(19200, baud) << "this bridge never runs at 9600";
  // Gives the driver's own dump command time to be answered; the first read was already complete
  // without it.
  runFor(1000);
  EXPECT_EQ((std::vector<std::string>{"$mem", "$mem"}), meter.received()) << "the probe's and the driver's";
  EXPECT_TRUE(sentTops.empty()) << "the driver's dump only refreshes the clock";
  // The meter stops answering its poll: after the retry the port goes back to the probe.
  meter.faults().noAnswer["colq"] = 2;
  // Meant for the probe: the driver's dump command has been answered by now, so the next one comes
  // from the probe after it has the port back.
  meter.faults().noAnswer["mem"] = 1;
  // Up to 5000 ms until the poll, then two unanswered tries of 3200 ms each.
  runFor(5000 + 2 * 3200);
  EXPECT_EQ((std::vector<std::string>{"+", "-"}), attaches);
  EXPECT_EQ(nullptr, driver_);
  // The probe asks again: one unanswered dump command, then the meter is found once more.
  ASSERT_TRUE(runUntil([this]() { return attaches.size() == 3; }, 10000));
  EXPECT_EQ("+", attaches.back());
  ASSERT_TRUE(runUntil([this]() { return reads.size() == 2; }, 1000));
  EXPECT_EQ((std::vector<bool>{true, true}), reads);
  EXPECT_EQ(scenario.results.size(), top()->resultCount);
}

}  // namespace
