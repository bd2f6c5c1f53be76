// The simulated Zentry meter on its own: scenario files (the default one, and bad ones refused
// with a reason), the registry entry, and what it answers on its framed link: ACK or NAK for
// host frames, its reply transfer, contention, the clock set, sleep and dumpJson.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SerialMeterModels.h"
#include "VantrelBuildPaths.h"
#include "ZentryMeterModel.h"

namespace {

// These tests drive a simulated meter byte by byte over an ENQ/ACK link, with no driver and no
// real time. A harness plays the host: it feeds bytes to the model, records each send as one
// string, and holds back delayed work until a test releases it. A command runs as ENQ, frame, EOT;
// a meter with a reply then sends its own ENQ, and each host ACK draws the next frame until the
// meter's EOT. The remaining tests load scenarios from files or JSON text and check the values or
// the error text.
const std::string STX = "\x02", ETX = "\x03", EOT = "\x04", ENQ = "\x05", ACK = "\x06", NAK = "\x15";

// The checksum is the low byte of the sum from the frame number through ETX, as two upper-case hex
// digits; STX is left out. For "ID" that is 0x31 + 0x49 + 0x44 + 0x03 = 0xC1, so the frame ends
// "C1" CR LF. A checksumDelta of 1 gives "C2", a frame the meter must refuse. The frame number is
// fixed at 1 because every host command here fits in one frame.
std::string hostFrame(const std::string& text, int checksumDelta = 0) {
  std::string summed = "1" + text + ETX;
  unsigned sum = checksumDelta;
  for (unsigned char c : summed) sum += c;
  char digits[3];
  snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  return STX + summed + digits + "\r\n";
}

// The model's callbacks capture this, so a Meter must stay where it was built: a copy or move
// would leave them pointing at the old object.
struct Meter {
  // Declared before the model so that it is already initialised if the model asks for the time
  // while it is being constructed.
  int64_t nowMs = 0;
  ZentryMeterModel model;
  std::vector<std::string> sent;
  // Work the meter asked to run later, with its delay.
  std::vector<std::pair<uint32_t, std::function<void()>>> later;
  explicit Meter(ZentryScenario scenario = {}) : model(std::move(scenario), [this] { return nowMs; }) {
    // One entry per send, so tests can count sends and compare whole frames.
    model.setSender([this](const std::vector<uint8_t>& bytes) { sent.emplace_back(bytes.begin(), bytes.end()); });
    model.setScheduler([this](uint32_t ms, std::function<void()> work) { later.emplace_back(ms, std::move(work)); });
  }
  // Lets the time of the work asked for so far pass.
  void runLater() {
    // Taken out of the member first, because running work may schedule more; appending to the
    // vector being walked would invalidate the loop. New work waits for the next call. The delays
    // are ignored and nowMs does not move.
    auto due = std::move(later);
    later.clear();
    for (auto& [ms, work] : due) work();
  }
  void host(const std::string& bytes) { model.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  std::string last() const { return sent.empty() ? "" : sent.back(); }
  // Sends a command as the host does; returns the meter's reply frames' texts after taking them.
  std::vector<std::string> command(const std::string& text) {
    // Every step expects an ACK, so tests of refused frames, contention or silence call host()
    // directly instead.
    host(ENQ);
    EXPECT_EQ(ACK, last());
    host(hostFrame(text));
    EXPECT_EQ(ACK, last());
    host(EOT);
    std::vector<std::string> frames;
    // A meter with something to say answers EOT with its own ENQ. If the last send is still the
    // ACK, there is no reply and the list stays empty.
    if (last() != ENQ) return frames;
    host(ACK);
    // Frames are longer than one byte, so the size test also ends the loop on a lone control byte
    // other than EOT.
    while (last() != EOT && last().size() > 1) {
      frames.push_back(last());
      host(ACK);
    }
    return frames;
  }
};

TEST(ZentryScenarioTest, TheDefaultScenarioLoadsWithThreeWeeksOfReadings) {
  ZentryScenario scenario;
  std::string error;
  ASSERT_TRUE(loadZentryScenario(std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/zentry-default.json",
                                 scenario, error))
      << error;
  EXPECT_EQ("ZGA0412345", scenario.serialNumber);
  // 23 November to 13 December is 21 days, so 84 events means an average of at least four a day.
  // The front and back checks expect the oldest event first.
  EXPECT_GE(scenario.events.size(), 84u);
  EXPECT_EQ("2026-11-23", scenario.events.front().date);
  EXPECT_EQ("2026-12-13", scenario.events.back().date);
}

TEST(ZentryScenarioTest, BadScenariosAreRefusedWithAReason) {
  // The reason is a fragment the error must contain, usually the offending key. The second serial
  // number has 14 characters, one more than the 13-character field. Events are counted from 0: in
  // the list whose second entry has the bad time, the empty first entry passes on defaults and the
  // error names event 1.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"{", "parse"},
      {R"({"serialNumber": ""})", "serialNumber"},
      {R"({"serialNumber": "ZGA01234567890"})", "serialNumber"},
      {R"({"serialNumber": "ZGA\u0003"})", "serialNumber"},
      {R"({"clock": "2026-13-01 10:00:00"})", "clock"},
      {R"({"clock": "yesterday"})", "clock"},
      {R"({"events": [{"date": "2026-02-30x"}]})", "event 0"},
      {R"({"events": [{}, {"time": "25:00"}]})", "event 1"},
      {R"({"events": [{"value": -1}]})", "event 0"},
      {R"({"events": 5})", "type"},
  };
  for (const Case& c : cases) {
    ZentryScenario scenario;
    // A marker value, so that a parser writing fields before it has checked them all would be
    // caught.
    scenario.serialNumber = "untouched";
    std::string error;
    EXPECT_FALSE(parseZentryScenario(c.json, scenario, error)) << c.json;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.json << ": " << error;
    EXPECT_EQ("untouched", scenario.serialNumber) << "a refused file changes nothing";
  }
}

TEST(ZentryScenarioTest, TheRegistryMakesTheMeterFromAFileOrItsDefault) {
  std::string error;
  // An empty path selects the default scenario, while a path that cannot be read yields null and
  // an error rather than falling back to it.
  auto meter = makeSerialMeterModel("zentry", "", error);
  ASSERT_NE(nullptr, meter) << error;
  EXPECT_EQ(9600, meter->baudRate());
  EXPECT_EQ(nullptr, makeSerialMeterModel("zentry", "/nonexistent/zentry.json", error));
  EXPECT_NE(std::string::npos, error.find("cannot read"));
}

TEST(ZentryMeterModelTest, AnswersEachCommandInNumberedFrames) {
  ZentryScenario scenario;
  scenario.clock = "2026-12-14 08:05:00";
  // Nine default events and the closing END_OF_DATA make ten frames, enough to take the frame
  // number past 7.
  scenario.events.resize(9);
  Meter meter(scenario);
  std::vector<std::string> id = meter.command("ID");
  ASSERT_EQ(1u, id.size());
  EXPECT_EQ(hostFrame("ZENTRY\tZGA0412345   "), id[0]) << "the same framing both ways";
  std::vector<std::string> clock = meter.command("GET_METER");
  ASSERT_EQ(1u, clock.size());
  // The last four bytes, two checksum digits and CR LF, are cut off before comparing. The leading
  // 1 of "120261214" is the frame number, followed by the date without dashes; hour and minute
  // carry no leading zeros, so 08:05 goes out as 8:5.
  EXPECT_EQ(STX + "120261214\t8:5\tZGA0412345   " + ETX, clock[0].substr(0, clock[0].size() - 4));
  std::vector<std::string> events = meter.command("GET_EVENTS");
  ASSERT_EQ(10u, events.size());
  // Frame numbers run from 1 to 7 and then go on from 0, so the tenth frame is number 2.
  const char numbers[] = "1234567012";
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(numbers[i], events[i][1]) << i;
    // The fifth byte from the end is the terminator: 0x17 while more frames follow, ETX on the
    // last.
    EXPECT_EQ(i + 1 == events.size() ? '\x03' : '\x17', events[i][events[i].size() - 5]) << i;
  }
  EXPECT_EQ(STX + "11\t1\t20261201\t7:30\t100\t0\x17", events[0].substr(0, events[0].size() - 4));
  EXPECT_EQ(STX + "2END_OF_DATA\x03", events[9].substr(0, events[9].size() - 4));
}

TEST(ZentryMeterModelTest, RefusesABadHostFrameAndTakesItsResend) {
  Meter meter;
  meter.host(ENQ);
  // A refused frame leaves the meter receiving, so the resend below needs no new ENQ.
  meter.host(hostFrame("ID", 1));
  EXPECT_EQ(NAK, meter.last());
  meter.host(hostFrame("ID"));
  EXPECT_EQ(ACK, meter.last());
  EXPECT_EQ(1, meter.model.framesRefused());
}

TEST(ZentryMeterModelTest, WinsTheContentionAndResendsAFrameTheHostRefused) {
  Meter meter;
  meter.host(ENQ);
  meter.host(hostFrame("ID"));
  meter.host(EOT);
  ASSERT_EQ(ENQ, meter.last());
  size_t before = meter.sent.size();
  meter.host(ENQ);  // the host's ENQ crossed ours
  // The meter stays silent and keeps its claim to the line; the ACK that follows is taken as the
  // answer to its own ENQ.
  EXPECT_EQ(before, meter.sent.size());
  meter.host(ACK);
  std::string frame = meter.last();
  meter.host(NAK);
  // The resend is the identical frame, with the same number and checksum; only an ACK moves the
  // meter on.
  EXPECT_EQ(frame, meter.last());
  meter.host(ACK);
  EXPECT_EQ(EOT, meter.last());
}

TEST(ZentryMeterModelTest, SetsItsClockAndKeepsItRunning) {
  Meter meter;
  // The digits after !1C are hex pairs for minute, hour, month, day and year: 1e = 30, 0a = 10, 0c
  // = 12, 0e = 14, 1a = 26. Seconds start at zero.
  meter.command("!1C1e0a0c0e1a");  // 10:30 on 14 December 2026
  EXPECT_EQ(1, meter.model.clockSets());
  EXPECT_EQ("2026-12-14 10:30:00", meter.model.clockText());
  // 61 seconds later the clock must show one minute and one second more, so it runs from the set
  // time on nowMs.
  meter.nowMs += 61000;
  EXPECT_EQ("2026-12-14 10:31:01", meter.model.clockText());
  // 0x3c is 60. The frame itself is still acknowledged, as command() checks; only the setting is
  // refused, and the count, the running clock and lastClockSet keep the earlier values.
  meter.command("!1C3c0a0c0e1a");  // minute 60: refused
  EXPECT_EQ(1, meter.model.clockSets());
  nlohmann::json dump = nlohmann::json::parse(meter.model.dumpJson());
  EXPECT_EQ(1, dump["clockSets"]);
  EXPECT_EQ("1e0a0c0e1a", dump["lastClockSet"]);
  EXPECT_EQ("2026-12-14 10:31:01", dump["clockNow"]);
  EXPECT_EQ("ZGA0412345", dump["serialNumber"]);
}

TEST(ZentryMeterModelTest, GoesSilentAfterTheSleepCommand) {
  Meter meter;
  meter.host(ENQ);
  meter.host(hostFrame("!FF"));
  meter.host(EOT);
  EXPECT_TRUE(meter.model.asleep());
  // An awake meter would answer this ENQ with an ACK, so an unchanged send count shows the
  // silence.
  size_t before = meter.sent.size();
  meter.host(ENQ);
  EXPECT_EQ(before, meter.sent.size());
}

TEST(ZentryMeterModelTest, SendsEnqAtPowerUpWhenTheScenarioSaysSo) {
  ZentryScenario scenario;
  scenario.enqAtPowerUp = true;
  Meter meter(scenario);
  meter.model.attached();
  EXPECT_EQ(ENQ, meter.last());
  meter.host(ACK);
  // The ID reply goes out although no command was sent. Nine bytes cover STX, the frame number and
  // "ZENTRY" with its tab.
  EXPECT_EQ(STX + "1ZENTRY\t", meter.last().substr(0, 9));
  Meter quiet;
  quiet.model.attached();
  EXPECT_TRUE(quiet.sent.empty());
}

TEST(ZentryMeterModelTest, TextsGoOutAsWindows1252AndTheDumpStaysUtf8) {
  ZentryScenario scenario;
  std::string error;
  ASSERT_TRUE(parseZentryScenario(R"({"meterName": "ZENTR\u00dc", "serialNumber": "ZGA\u00e904"})", scenario, error))
      << error;
  Meter meter(scenario);
  std::vector<std::string> id = meter.command("ID");
  ASSERT_EQ(1u, id.size());
  // The literal is split after \xE9 because a hex escape would otherwise swallow the digits 04.
  // The six characters of the serial number get seven spaces, counted in Windows-1252 bytes and
  // not in UTF-8 ones.
  EXPECT_EQ(hostFrame("ZENTR\xDC\tZGA\xE9" "04       "), id[0]) << "one byte a character, padded to 13";
  // A host command with a byte that is no UTF-8 still dumps as UTF-8 (its Windows-1252 character).
  meter.command("ID\xE9");
  nlohmann::json dump = nlohmann::json::parse(meter.model.dumpJson());
  EXPECT_EQ("ID\xC3\xA9", dump["commands"].back());
  EXPECT_EQ("ZENTR\xC3\x9C", dump["meterName"]);

  // A tab would break the reply, whose fields are separated by tabs, and U+0141 has no
  // Windows-1252 character.
  for (const char* json : {R"({"meterName": "Z\tX"})", R"({"meterName": "\u0141"})"}) {
    EXPECT_FALSE(parseZentryScenario(json, scenario, error)) << json;
    EXPECT_NE(std::string::npos, error.find("meterName")) << json << ": " << error;
  }
  EXPECT_FALSE(parseZentryScenario(R"({"serialNumber": "ZG\u2603"})", scenario, error));
  EXPECT_NE(std::string::npos, error.find("U+2603")) << error;
}

// An ENQ nobody answers (the bridge ran at another rate) times out: EOT, and the power-up
// transfer is offered again; a reply the host never takes is given up and the meter answers the
// host's next ENQ.
TEST(ZentryMeterModelTest, AnUnansweredEnqTimesOut) {
  ZentryScenario scenario;
  scenario.enqAtPowerUp = true;
  scenario.enqTimeoutMs = 2500;
  Meter meter(scenario);
  meter.model.attached();
  ASSERT_EQ(ENQ, meter.last());
  ASSERT_EQ(1u, meter.later.size());
  EXPECT_EQ(2500u, meter.later[0].first);
  meter.host(ENQ);  // the host's own ENQ crossing the meter's
  EXPECT_EQ(ENQ, meter.last()) << "the meter waits for its answer";
  meter.runLater();
  // The sends are the first ENQ, then EOT and a fresh ENQ from the time-out; the host's crossing
  // ENQ added none.
  ASSERT_GE(meter.sent.size(), 3u);
  EXPECT_EQ(EOT, meter.sent[meter.sent.size() - 2]);
  EXPECT_EQ(ENQ, meter.last()) << "the power-up transfer again";
  meter.host(ACK);
  EXPECT_EQ(STX + "1ZENTRY\t", meter.last().substr(0, 9));
  meter.host(ACK);
  EXPECT_EQ(EOT, meter.last());
  meter.runLater();  // the answered ENQ's time-out changes nothing
  EXPECT_EQ(EOT, meter.last());

  // A reply transfer the host never takes.
  meter.host(ENQ);
  meter.host(hostFrame("ID"));
  meter.host(EOT);
  ASSERT_EQ(ENQ, meter.last());
  // Here the time-out ends in EOT alone: unlike the power-up transfer, a reply is dropped, and the
  // link is free for the next command.
  meter.runLater();
  EXPECT_EQ(EOT, meter.last()) << "given up, not offered again";
  std::vector<std::string> frames = meter.command("ID");
  ASSERT_EQ(1u, frames.size()) << "the host's next command is answered";
  EXPECT_EQ(STX + "1ZENTRY\t", frames[0].substr(0, 9));
}

}  // namespace
