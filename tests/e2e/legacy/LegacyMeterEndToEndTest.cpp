// devhubd with legacy meters behind simulated USB-serial bridges (metersim on the socket bus) and
// a protocol client: the probe finds the meter, the family driver reads it into records equal to
// its scenario, a client's write sets the meter clock, and link faults end the meter's read with
// its failure (the meter is given up and leaves the client's list) while the server goes on
// serving the other meter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DevhubdServer.h"
#include "MALMeterData.h"
#include "MalRawClient.h"
#include "MetersimProcess.h"
#include "VantrelBuildPaths.h"
#include "VantrelScenario.h"
#include "ZentryScenario.h"
#include "malKeys.h"
#include "malProtocol.h"

using namespace vantrel_test;

namespace {

constexpr int kReadMs = 60000;

std::string zentryScenarioFile() { return std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/zentry-default.json"; }

std::string vantrelScenarioFile() {
  return std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/vantrel-default.json";
}

ZentryScenario loadZentry(const std::string& path) {
  ZentryScenario scenario;
  std::string error;
  EXPECT_TRUE(loadZentryScenario(path, scenario, error)) << error;
  return scenario;
}

template <typename Record>
std::vector<Record> recordsOf(const std::vector<MalFrame>& frames, uint16_t type) {
  std::vector<Record> out;
  for (const MalFrame& f : frames) {
    if (f.command != kClientCmmdSendMeterData || f.payload.size() != 2 + sizeof(Record)) continue;
    Record record;
    memcpy(&record, f.payload.data() + 2, sizeof record);
    if (record.head.type == type) out.push_back(record);
  }
  return out;
}

// The results the Zentry driver makes of a scenario's events, field by field.
void expectZentryResults(const ZentryScenario& scenario, const std::vector<MeterResult>& results) {
  std::vector<const ZentryEvent*> tests;
  for (const ZentryEvent& e : scenario.events) {
    if (e.type == 1 || e.type == 3 || e.type == 4 || e.type == 5) tests.push_back(&e);
  }
  ASSERT_EQ(tests.size(), results.size());
  for (size_t i = 0; i < tests.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "result " << i);
    const ZentryEvent& e = *tests[i];
    const MeterResult& r = results[i];
    int year, month, day, hour, minute, second;
    ASSERT_TRUE(parseZentryDateTime(e.date, e.time, &year, &month, &day, &hour, &minute, &second));
    bool ketone = e.type == 4 || e.type == 5;
    int value = e.flag == 2 ? (ketone ? 145 : 501) : e.flag == 1 ? 19 : e.value;
    EXPECT_EQ(i + 1, r.recordNumber);
    EXPECT_EQ(year - 2000, r.year);
    EXPECT_EQ(month, r.month);
    EXPECT_EQ(day, r.day);
    EXPECT_EQ(hour, r.hour);
    EXPECT_EQ(minute, r.minute);
    EXPECT_EQ(e.valid, r.dateTimeValid);
    EXPECT_EQ(ketone ? 1 : 0, r.data.test.ketoneFlag);
    EXPECT_EQ(e.type == 3 || e.type == 5 ? 1 : 0, r.data.test.controlSolution);
    EXPECT_EQ(value, r.data.test.value);
  }
}

class LegacyMeterEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = server_.root() + "/usb-bus";
    ASSERT_EQ(0, mkdir(bus_.c_str(), 0700));
    setenv("VANTREL_USB_BUS", bus_.c_str(), 1);
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    ASSERT_TRUE(client_.connect(server_.port()));
    ASSERT_EQ(0, client_.login(server_.keys().readWrite));
  }
  void TearDown() override {
    for (auto& sim : sims_) sim->say("quit");
    for (auto& sim : sims_) sim->wait(5000);
    sims_.clear();
    EXPECT_TRUE(server_.running()) << server_.log();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_USB_BUS");
  }

  // A bridge with a serial meter behind it on the bus; waits until it is ready.
  MetersimProcess& plugBridge(const std::string& pid, const std::string& model, const std::string& scenario) {
    std::string name = "bridge" + std::to_string(sims_.size() + 1);
    sims_.push_back(std::make_unique<MetersimProcess>(std::vector<std::string>{
        std::string(VANTREL_BINARY_DIR) + "/bin/metersim", "--bus", bus_, "--name", name, "--bridge-pid", pid,
        "--model", model, "--scenario", scenario}));
    MetersimProcess& sim = *sims_.back();
    EXPECT_TRUE(sim.waitFor("ready ")) << sim.output();
    return sim;
  }
  // The serverRef of the next meter the server announces, or 0.
  uint16_t nextAttach(int timeoutMs = 30000) {
    auto attach = client_.receiveCommand(kClientCmmdMeterAttach, timeoutMs);
    EXPECT_TRUE(attach.has_value()) << server_.log();
    return attach ? payloadU16(*attach, 0) : 0;
  }
  std::string scenarioWith(const std::function<void(ZentryScenario&)>& change) {
    ZentryScenario scenario = loadZentry(zentryScenarioFile());
    change(scenario);
    std::string path = server_.root() + "/zentry-" + std::to_string(++files_) + ".json";
    std::ofstream(path) << zentryScenarioJson(scenario);
    return path;
  }
  // A client's write of the meter clock (2027-03-09 14:30) and its good answer.
  void setClock(uint16_t ref, MeterTop set) {
    set.changeMask = 1;
    set.year = 27, set.month = 3, set.day = 9, set.hour = 14, set.minute = 30;
    std::vector<uint8_t> payload(reinterpret_cast<uint8_t*>(&set), reinterpret_cast<uint8_t*>(&set) + sizeof set);
    ASSERT_TRUE(client_.sendFrameU16(kServerCmmdWriteMeterData, ref, payload));
    auto answer = client_.receiveCommand(kClientCmmdWriteMeterRsp, kReadMs);
    ASSERT_TRUE(answer.has_value()) << server_.log();
    EXPECT_EQ(kMeterTopRecord, payloadU16(*answer, 2));
    EXPECT_EQ(0, static_cast<int16_t>(payloadU16(*answer, 4))) << server_.log();
  }
  nlohmann::json dump(MetersimProcess& sim) {
    size_t before = sim.output().size();
    sim.say("dump");
    sim.waitFor("model end", 30000, before);
    std::string out = sim.output().substr(before);
    size_t at = out.find("model {");
    if (at == std::string::npos) return {};
    return nlohmann::json::parse(out.substr(at + 6, out.find('\n', at) - at - 6), nullptr, false);
  }

  DevhubdServer server_;
  MalRawClient client_;
  std::string bus_;
  std::vector<std::unique_ptr<MetersimProcess>> sims_;
  int files_ = 0;
};

TEST_F(LegacyMeterEndToEnd, ZentryIsProbedReadIntoItsScenarioAndHasItsClockSet) {
  ZentryScenario scenario = loadZentry(zentryScenarioFile());
  MetersimProcess& sim = plugBridge("0x3420", "zentry", zentryScenarioFile());
  uint16_t ref = nextAttach();
  ASSERT_NE(0, ref);
  EXPECT_EQ(kMalConnectWrite, client_.connectMeter(ref, server_.keys().readWrite));
  std::vector<MalFrame> frames = client_.readMeter(ref, kReadMs);
  ASSERT_FALSE(frames.empty()) << server_.log();
  auto tops = recordsOf<MeterTop>(frames, kMeterTopRecord);
  ASSERT_EQ(1u, tops.size());
  const MeterTop& top = tops[0];
  EXPECT_STREQ(scenario.serialNumber.c_str(), top.serialNumber);
  EXPECT_EQ(kMeterTypeLegacyZentry, top.meterType);
  EXPECT_NE(0, top.legacyFamily);
  EXPECT_EQ(26, top.year);
  EXPECT_EQ(12, top.month);
  EXPECT_EQ(14, top.day);
  auto seconds = recordsOf<MeterSecond>(frames, kMeterSecondRecord);
  ASSERT_EQ(1u, seconds.size());
  EXPECT_EQ(1, seconds[0].glucoseUnits);
  expectZentryResults(scenario, recordsOf<MeterResult>(frames, kMeterResultRecord));
  EXPECT_TRUE(sim.saw("uart 9600"));

  // A client sets the meter clock to 2027-03-09 14:30.
  ASSERT_NO_FATAL_FAILURE(setClock(ref, top));
  nlohmann::json model = dump(sim);
  ASSERT_TRUE(model.is_object()) << sim.output();
  EXPECT_EQ(1, model.value("clockSets", 0));
  EXPECT_EQ("1e0e03091b", model.value("lastClockSet", std::string())) << "minute, hour, month, day, year in hex";
  EXPECT_EQ(0u, model.value("clockNow", std::string()).rfind("2027-03-09 14:30", 0)) << model.dump();
}

// A meter that speaks first at power-up, while the bridge does not run at its rate yet: its ENQ
// times out and is sent again, and the probe finds it by that ENQ.
TEST_F(LegacyMeterEndToEnd, ZentryThatSpeaksFirstAtPowerUpIsFoundAndRead) {
  ZentryScenario scenario = loadZentry(zentryScenarioFile());
  plugBridge("0x3420", "zentry", scenarioWith([](ZentryScenario& s) {
               s.enqAtPowerUp = true;
               s.enqTimeoutMs = 400;
             }));
  uint16_t ref = nextAttach();
  ASSERT_NE(0, ref);
  EXPECT_EQ(kMalConnectWrite, client_.connectMeter(ref, server_.keys().readWrite));
  std::vector<MalFrame> frames = client_.readMeter(ref, kReadMs);
  ASSERT_FALSE(frames.empty()) << server_.log();
  auto tops = recordsOf<MeterTop>(frames, kMeterTopRecord);
  ASSERT_EQ(1u, tops.size());
  EXPECT_STREQ(scenario.serialNumber.c_str(), tops[0].serialNumber);
  expectZentryResults(scenario, recordsOf<MeterResult>(frames, kMeterResultRecord));
}

TEST_F(LegacyMeterEndToEnd, VantrelIsProbedReadIntoItsScenarioAndHasItsClockSet) {
  VantrelScenario scenario;
  std::string error;
  ASSERT_TRUE(loadVantrelScenario(vantrelScenarioFile(), scenario, error)) << error;
  const time_t plugged = time(nullptr);
  MetersimProcess& sim = plugBridge("0x3410", "vantrel", vantrelScenarioFile());
  uint16_t ref = nextAttach();
  ASSERT_NE(0, ref);
  EXPECT_EQ(kMalConnectWrite, client_.connectMeter(ref, server_.keys().readWrite));
  std::vector<MalFrame> frames = client_.readMeter(ref, kReadMs);
  ASSERT_FALSE(frames.empty()) << server_.log();
  auto tops = recordsOf<MeterTop>(frames, kMeterTopRecord);
  ASSERT_EQ(1u, tops.size());
  const MeterTop& top = tops[0];
  EXPECT_STREQ(scenario.serial.c_str(), top.serialNumber);
  EXPECT_EQ(kMeterTypeLegacyVantrel, top.meterType);
  EXPECT_NE(0, top.legacyFamily);
  // The meter clock runs from the scenario's time: the minute read lies between that and the
  // scenario's time moved on by the time since the plug.
  const auto fields = [](int year, int month, int day, int hour, int minute, int second) {
    std::tm f{};
    f.tm_year = year - 1900, f.tm_mon = month - 1, f.tm_mday = day, f.tm_hour = hour, f.tm_min = minute;
    f.tm_sec = second;
    return timegm(&f);
  };
  const VantrelClock& c = scenario.clock;
  const time_t start = fields(c.year, c.month, c.day, c.hour, c.minute, 0);
  const time_t read = fields(2000 + top.year, top.month, top.day, top.hour, top.minute, 0);
  EXPECT_GE(read, start);
  EXPECT_LE(read, fields(c.year, c.month, c.day, c.hour, c.minute, c.second) + (time(nullptr) - plugged));
  auto results = recordsOf<MeterResult>(frames, kMeterResultRecord);
  ASSERT_EQ(scenario.results.size(), results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "result " << i);
    const VantrelReading& want = scenario.results[i];
    const MeterResult& got = results[i];
    bool ketone = want.kind == "K";
    int value = want.value == "HI" ? (ketone ? 145 : 501) : want.value == "LO" ? (ketone ? 0 : 19) : std::stoi(want.value);
    EXPECT_EQ(value, got.data.test.value);
    EXPECT_EQ(ketone ? 1 : 0, got.data.test.ketoneFlag);
    EXPECT_EQ(want.status & 1, got.data.test.controlSolution);
    EXPECT_EQ((want.status & 2) ? 0 : 1, got.dateTimeValid);
    EXPECT_EQ(want.year - 2000, got.year);
    EXPECT_EQ(want.month, got.month);
    EXPECT_EQ(want.day, got.day);
    EXPECT_EQ(want.hour, got.hour);
    EXPECT_EQ(want.minute, got.minute);
  }
  EXPECT_TRUE(sim.saw("uart 19200"));

  // A client sets the meter clock to 2027-03-09 14:30.
  ASSERT_NO_FATAL_FAILURE(setClock(ref, top));
  nlohmann::json model = dump(sim);
  ASSERT_TRUE(model.is_object()) << sim.output();
  nlohmann::json clock = model.value("clock", nlohmann::json::object());
  EXPECT_EQ(2027, clock.value("year", 0)) << model.dump();
  EXPECT_EQ(3, clock.value("month", 0));
  EXPECT_EQ(9, clock.value("day", 0));
  EXPECT_EQ(14, clock.value("hour", 0));
  EXPECT_EQ(30, clock.value("minute", 0));
}

struct LinkFault {
  const char* name;
  std::function<void(ZentryScenario&)> fault;
  bool announced;  // the meter answers the probe, so the server hears of it
};

class LegacyLinkFault : public LegacyMeterEndToEnd, public ::testing::WithParamInterface<LinkFault> {};

TEST_P(LegacyLinkFault, EndsTheReadWithItsFailureWhileTheOtherMeterIsServed) {
  const LinkFault& c = GetParam();
  ZentryScenario scenario = loadZentry(zentryScenarioFile());
  // The good meter first, read completely.
  plugBridge("0x3420", "zentry", zentryScenarioFile());
  uint16_t good = nextAttach();
  ASSERT_NE(0, good);
  ASSERT_EQ(kMalConnectWrite, client_.connectMeter(good, server_.keys().readWrite));
  ASSERT_FALSE(client_.readMeter(good, kReadMs).empty()) << server_.log();

  plugBridge("0x3420", "zentry", scenarioWith(c.fault));
  if (c.announced) {
    uint16_t faulty = nextAttach();
    ASSERT_NE(0, faulty);
    ASSERT_NE(good, faulty);
    // On a slow machine the server's own first read may meet the unplug before the client
    // connects: the meter is gone then and the client is told so.
    if (client_.connectMeter(faulty, server_.keys().readWrite) != kMalConnectNoMeter) {
      // The client's read of the faulty meter ends with the meter leaving: no complete read.
      ASSERT_TRUE(client_.sendFrameU16(kServerCmmdReadMeterData, faulty));
      std::vector<MalFrame> before;
      auto detach = client_.receiveCommand(kClientCmmdMeterDetach, kReadMs, &before);
      ASSERT_TRUE(detach.has_value()) << server_.log();
      EXPECT_EQ(faulty, payloadU16(*detach, 0));
      EXPECT_TRUE(recordsOf<MeterResult>(before, kMeterResultRecord).size() < scenario.events.size());
    }
  } else {
    // A meter that never answers is never announced.
    EXPECT_FALSE(client_.receiveCommand(kClientCmmdMeterAttach, 8000).has_value()) << server_.log();
  }
  // The other meter is still served, whole.
  std::vector<MalFrame> frames = client_.readMeter(good, kReadMs);
  ASSERT_FALSE(frames.empty()) << server_.log();
  expectZentryResults(scenario, recordsOf<MeterResult>(frames, kMeterResultRecord));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LegacyLinkFault,
    ::testing::Values(LinkFault{"NoAnswer", [](ZentryScenario& s) { s.faults.noAnswer = true; }, false},
                      LinkFault{"NakPastTheLimit", [](ZentryScenario& s) { s.faults.nakForever = true; }, true},
                      LinkFault{"WrongChecksum", [](ZentryScenario& s) { s.faults.badChecksum = 1000; }, true},
                      LinkFault{"UnplugMidRead", [](ZentryScenario& s) { s.faults.unplugAfterFrames = 3; }, true}),
    [](const ::testing::TestParamInfo<LinkFault>& info) { return std::string(info.param.name); });

}  // namespace
