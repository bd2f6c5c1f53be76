// The legacy probe with the real family drivers and simulated meters behind simulated bridges,
// in one process on the virtual clock: a meter is found, handed to its family driver and read
// into records equal to its scenario; a meter that stops answering is given up and the probe
// searches the port again with the probe's time-outs and baud rates; a meter unplugged in the
// middle of a read ends that read as failed; a meter of a model the server does not serve is
// announced once and then left alone while it stays on its port.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LegacySerialDriver.h"
#include "LegacyVantrelDriver.h"
#include "LegacyZentryDriver.h"
#include "MalClock.h"
#include "MalRunLoop.h"
#include "SimulatedBridgeTransport.h"
#include "TempRoot.h"
#include "VantrelBuildPaths.h"
#include "VantrelMeterModel.h"
#include "ZentryMeterModel.h"

namespace {

constexpr uint32_t kPortZentry = 1;
constexpr int64_t kStepMs = 10;

std::string scenarioPath(const char* name) { return std::string(VANTREL_SOURCE_DIR) + "/resources/scenarios/" + name; }

// What the device server would have seen.
struct ServerEvent {
  int64_t atMs;
  std::string what;  // "attach", "detach", "read ok", "read failed"
  int meterType;
  uint32_t port;
};

struct ReadCopy {
  MeterTop top{};
  std::vector<MeterResult> results;
  int glucoseUnits = -1;
};

class LegacyFamiliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.ok());
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    start0_ = clock_->nowMs();
    ZentryServerLink link;
    link.sendMeterRecord = [](uint16_t, const MeterDataRecord*) {};
    link.sendMeterState = [](uint16_t, uint16_t) {};
    link.clientConnected = [](uint16_t) { return false; };
    link.deviceNotResponding = LegacySerialDriver::DeviceNotResponding;
    link.deviceRefused = LegacySerialDriver::DeviceRefused;
    LegacyZentryDriver::setServerLink(link);
    // The families the device server registers with the probe.
    LegacyZentry_registerWithProbe();
    LegacyVantrel_registerWithProbe();
    LegacySerial_setTransportFactory([this]() -> MALTransportManager* {
      bridge_ = new SimulatedBridgeTransport;
      return bridge_;
    });
    LegacySerial_start([this](MeterDriver* driver, bool added, const char*) { onAttach(driver, added); }, 0, 0);
    ASSERT_NE(nullptr, bridge_);
  }
  void TearDown() override {
    MalRunLoop::current().runUntilIdle();
    LegacySerial_stop();
    MalRunLoop::current().runUntilIdle();
    EXPECT_EQ(0, MeterDriver::meterCount());
    LegacySerial_setTransportFactory(nullptr);
    LegacySerialDriver::SetFamilies({});
    LegacyZentryDriver::setServerLink({});
    MalClock::setInstance(nullptr);
  }

  int64_t now() const { return clock_->nowMs() - start0_; }

  // The device table's part: every attached meter is read at once.
  void onAttach(MeterDriver* driver, bool added) {
    events_.push_back({now(), added ? "attach" : "detach", driver->GetMeterType(), driver->transportID});
    if (!added) return;
    driver->ReadAllMeterData(
        [this](MeterDriver* d, void*, bool ok) {
          events_.push_back({now(), ok ? "read ok" : "read failed", d->GetMeterType(), d->transportID});
          if (ok && d->meterData != nullptr) reads_.push_back(copyOf(*d->meterData));
        },
        nullptr);
  }
  static ReadCopy copyOf(const MeterCollection& data) {
    ReadCopy copy;
    copy.top = *data.meterTop;
    int count = std::min<int>(static_cast<int>(data.meterTop->resultCount), data.maxResults);
    copy.results.assign(data.results, data.results + count);
    if (data.meterSecond != nullptr) copy.glucoseUnits = data.meterSecond->glucoseUnits;
    return copy;
  }

  void run(int64_t ms) {
    for (int64_t done = 0; done < ms; done += kStepMs) {
      clock_->advance(kStepMs);
      MalRunLoop::current().runUntilIdle();
      recordWrites();
    }
  }
  // Runs until `what` has happened `count` times (at most limitMs); true when it did.
  bool runUntil(const std::string& what, size_t count = 1, int64_t limitMs = 120000) {
    for (int64_t done = 0; done < limitMs; done += kStepMs) {
      if (seen(what) >= count) return true;
      run(kStepMs);
    }
    return seen(what) >= count;
  }
  size_t seen(const std::string& what, uint32_t port = 0) const {
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), [&](const ServerEvent& e) {
      return e.what == what && (port == 0 || e.port == port);
    }));
  }
  const ServerEvent* last(const std::string& what) const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
      if (it->what == what) return &*it;
    }
    return nullptr;
  }

  // Every host write, with when and at which rate it went out (heard: at the meter's own rate).
  struct Sent {
    int64_t atMs;
    uint32_t port;
    std::string text;
    int baud;
  };
  void recordWrites() {
    for (auto& [id, port] : bridge_->ports) {
      size_t& heard = heardSeen_[id];
      size_t& lost = lostSeen_[id];
      while (heard < port.heard.size()) sent_.push_back({now(), id, port.heard[heard++], port.meter->baudRate()});
      while (lost < port.lost.size()) sent_.push_back({now(), id, port.lost[lost++], port.baud});
    }
  }
  size_t countSent(uint32_t port, int64_t fromMs, const std::string& text) const {
    std::vector<Sent> sent = sentSince(port, fromMs);
    return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [&](const Sent& s) { return s.text == text; }));
  }
  std::vector<Sent> sentSince(uint32_t port, int64_t fromMs) const {
    std::vector<Sent> out;
    for (const Sent& s : sent_) {
      if (s.port == port && s.atMs >= fromMs) out.push_back(s);
    }
    return out;
  }

  vantrel::testing::TempRoot root_;
  std::shared_ptr<MalVirtualClock> clock_;
  int64_t start0_ = 0;
  SimulatedBridgeTransport* bridge_ = nullptr;  // owned by the legacy probe's start
  std::vector<ServerEvent> events_;
  std::vector<ReadCopy> reads_;
  std::vector<Sent> sent_;
  std::map<uint32_t, size_t> heardSeen_, lostSeen_;
};

// ---- Zentry ----

std::unique_ptr<ZentryMeterModel> zentryMeter(const std::function<void(ZentryScenario&)>& change = {}) {
  ZentryScenario scenario;
  std::string error;
  EXPECT_TRUE(loadZentryScenario(scenarioPath("zentry-default.json"), scenario, error)) << error;
  if (change) change(scenario);
  return std::make_unique<ZentryMeterModel>(scenario);
}

// The results the Zentry driver makes of a scenario's events.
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
    EXPECT_EQ(0, r.kind);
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

TEST_F(LegacyFamiliesTest, ZentryMeterIsFoundAndReadIntoItsScenario) {
  auto meter = zentryMeter();
  bridge_->plug(kPortZentry, 0x3420, meter.get());
  ASSERT_TRUE(runUntil("read ok", 1, 60000)) << "events: " << events_.size();
  ASSERT_EQ(1u, seen("attach"));
  EXPECT_EQ(kMeterTypeLegacyZentry, events_[0].meterType);
  ASSERT_EQ(1u, reads_.size());
  const ReadCopy& read = reads_[0];
  const ZentryScenario& s = meter->scenario();
  EXPECT_STREQ(s.serialNumber.c_str(), read.top.serialNumber);
  EXPECT_EQ(kMeterTypeLegacyZentry, read.top.meterType);
  EXPECT_NE(0, read.top.legacyFamily);
  EXPECT_EQ(26, read.top.year);
  EXPECT_EQ(12, read.top.month);
  EXPECT_EQ(14, read.top.day);
  EXPECT_EQ(8, read.top.hour);
  EXPECT_EQ(1, read.glucoseUnits);  // mg/dL: the serial number's third character is not M
  expectZentryResults(s, read.results);
  // The meter was found at 9600 baud and nothing was sent to it at another rate after that.
  EXPECT_EQ(9600, bridge_->port(kPortZentry)->baud);
  EXPECT_EQ(std::vector<std::string>({"ID", "GET_METER", "GET_EVENTS"}),
            std::vector<std::string>(meter->commands().begin(), meter->commands().begin() + 3));
}

TEST_F(LegacyFamiliesTest, SilentZentryIsGivenUpAndTheProbeSearchesThePortAgain) {
  auto meter = zentryMeter();
  bridge_->plug(kPortZentry, 0x3420, meter.get());
  ASSERT_TRUE(runUntil("read ok"));
  bridge_->port(kPortZentry)->silent = true;  // the line goes dead
  int64_t deadAt = now();
  ASSERT_TRUE(runUntil("detach", 1, 60000));
  const ServerEvent* gone = last("detach");
  EXPECT_EQ(kMeterTypeLegacyZentry, gone->meterType);
  // The next clock poll (5 s) gets no answer within its time-out and one retry.
  EXPECT_LT(gone->atMs - deadAt, 20000);
  auto* probe = dynamic_cast<LegacySerialDriver*>(MeterDriver::FindMeter(bridge_, kPortZentry));
  ASSERT_NE(nullptr, probe);
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());

  // The probe cycle on the silent line, from the moment the port is back with the probe: ENQ at
  // 9600 (2000 ms), "$xmem" at 19200 (1000 ms), and again.
  run(7000);
  std::vector<Sent> sent = sentSince(kPortZentry, gone->atMs);
  ASSERT_GE(sent.size(), 4u);
  std::vector<std::string> texts;
  for (size_t i = 0; i < 4; ++i) texts.push_back(sent[i].text);
  EXPECT_EQ((std::vector<std::string>{"\x05", "$xmem\r\n", "\x05", "$xmem\r\n"}), texts);
  EXPECT_EQ(gone->atMs, sent[0].atMs);
  EXPECT_EQ(9600, sent[0].baud);
  EXPECT_EQ(19200, sent[1].baud);
  EXPECT_EQ(9600, sent[2].baud);
  // The first ENQ went out between two ticks of the 200 ms command timer, so its time-out ends
  // on the 11th tick after it, 2000-2200 ms later; the later commands go out on a tick.
  EXPECT_GT(sent[1].atMs - sent[0].atMs, 2000);
  EXPECT_LE(sent[1].atMs - sent[0].atMs, 2200);
  EXPECT_EQ(1200, sent[2].atMs - sent[1].atMs);
  EXPECT_EQ(2200, sent[3].atMs - sent[2].atMs);

  // The line comes back: the meter is found again and read again.
  bridge_->port(kPortZentry)->silent = false;
  ASSERT_TRUE(runUntil("read ok", 2, 60000));
  EXPECT_EQ(2u, seen("attach"));
  expectZentryResults(meter->scenario(), reads_.back().results);
}

TEST_F(LegacyFamiliesTest, ZentryUnpluggedInTheMiddleOfItsEventsEndsTheReadAsFailed) {
  auto meter = zentryMeter([](ZentryScenario& s) { s.faults.unplugAfterFrames = 3; });
  SimulatedBridgeTransport* bridge = bridge_;
  meter->setUnplugHandler([bridge]() { MalRunLoop::current().post([bridge]() { bridge->unplug(kPortZentry); }); });
  bridge_->plug(kPortZentry, 0x3420, meter.get());
  ASSERT_TRUE(runUntil("read failed", 1, 60000));
  EXPECT_EQ(1u, seen("detach"));
  EXPECT_EQ(0u, seen("read ok"));
  EXPECT_EQ(0, MeterDriver::meterCount());
}

TEST_F(LegacyFamiliesTest, LinkFaultsFailTheReadAndTheOtherMeterIsStillServed) {
  struct Case {
    const char* name;
    std::function<void(ZentryScenario&)> fault;
    bool handedOver;  // the meter answers the probe at all
  } cases[] = {
      {"no answer", [](ZentryScenario& s) { s.faults.noAnswer = true; }, false},
      {"NAK past the limit", [](ZentryScenario& s) { s.faults.nakForever = true; }, true},
      {"wrong checksum on every frame", [](ZentryScenario& s) { s.faults.badChecksum = 1000; }, true},
  };
  constexpr uint32_t kPortGood = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    reads_.clear();
    auto faulty = zentryMeter(c.fault);
    auto good = zentryMeter();
    bridge_->plug(kPortZentry, 0x3420, faulty.get());
    bridge_->plug(kPortGood, 0x3420, good.get());
    ASSERT_TRUE(runUntil("read ok", 1, 60000));
    run(60000);
    EXPECT_EQ(0u, seen("read ok", kPortZentry));
    if (c.handedOver) {
      EXPECT_GE(seen("read failed", kPortZentry), 1u);
      EXPECT_GE(seen("detach", kPortZentry), 1u);  // given up, and the probe took the port back
    } else {
      EXPECT_EQ(0u, seen("attach", kPortZentry));
    }
    // The good meter was read once, into its scenario, and is still attached.
    EXPECT_EQ(1u, seen("read ok", kPortGood));
    EXPECT_EQ(0u, seen("detach", kPortGood));
    ASSERT_EQ(1u, reads_.size());
    expectZentryResults(good->scenario(), reads_[0].results);
    bridge_->unplug(kPortZentry);
    bridge_->unplug(kPortGood);
    MalRunLoop::current().runUntilIdle();
    EXPECT_EQ(0, MeterDriver::meterCount());
  }
}

// ---- Meters the server does not serve ----

// A Zentry meter of an unknown model: announced once and refused; the probe then paces its cycles
// instead of handing the meter over (and announcing it) again and again. Taken off the cable, it is
// forgotten, and a meter put on the same bridge is found and read.
TEST_F(LegacyFamiliesTest, ARefusedZentryIsAnnouncedOnceAndItsPortProbedWithPauses) {
  auto refused = zentryMeter([](ZentryScenario& s) { s.serialNumber = "QQA0412345"; });
  bridge_->plug(kPortZentry, 0x3420, refused.get());
  ASSERT_TRUE(runUntil("detach", 1, 60000));
  const int64_t refusedAt = now();
  run(120000);
  EXPECT_EQ(1u, seen("attach"));
  EXPECT_EQ(1u, seen("detach"));
  auto* probe = dynamic_cast<LegacySerialDriver*>(MeterDriver::FindMeter(bridge_, kPortZentry));
  ASSERT_NE(nullptr, probe);
  EXPECT_TRUE(probe->holdsRefusedMeter());
  // Back to back, a cycle takes 3.2 s (37 in 120 s); with pauses of 1, 2, 4 ... 32 s far fewer.
  const size_t cycles = countSent(kPortZentry, refusedAt, "\x05");
  EXPECT_GE(cycles, 4u) << "the port is still probed";
  EXPECT_LE(cycles, 9u);

  bridge_->changeMeter(kPortZentry, nullptr);
  for (int64_t waited = 0; probe->holdsRefusedMeter() && waited < 60000; waited += 100) run(100);
  EXPECT_FALSE(probe->holdsRefusedMeter()) << "a cycle without an answer: the meter is gone";
  auto good = zentryMeter();
  bridge_->changeMeter(kPortZentry, good.get());
  ASSERT_TRUE(runUntil("read ok", 1, 60000));
  EXPECT_EQ(2u, seen("attach"));
  expectZentryResults(good->scenario(), reads_.back().results);
}

// A Vantrel meter tells the probe its serial number: another meter put on the cable in place of a
// refused one is taken at the next cycle, even though the line never went quiet.
TEST_F(LegacyFamiliesTest, AnotherMeterInPlaceOfARefusedVantrelIsFoundAtOnce) {
  constexpr uint32_t kPortVantrel = 3;
  VantrelScenario unknown;
  unknown.serial = "QQQ000000001";
  VantrelMeterModel refused(unknown);
  bridge_->plug(kPortVantrel, 0x3410, &refused);
  ASSERT_TRUE(runUntil("detach", 1, 60000));
  run(30000);
  EXPECT_EQ(1u, seen("attach"));
  auto* probe = dynamic_cast<LegacySerialDriver*>(MeterDriver::FindMeter(bridge_, kPortVantrel));
  ASSERT_NE(nullptr, probe);
  EXPECT_TRUE(probe->holdsRefusedMeter());

  VantrelMeterModel good;
  bridge_->changeMeter(kPortVantrel, &good);
  ASSERT_TRUE(runUntil("read ok", 1, 40000));
  EXPECT_EQ(2u, seen("attach"));
  EXPECT_STREQ(good.scenario().serial.c_str(), reads_.back().top.serialNumber);
  bridge_->unplug(kPortVantrel);
  MalRunLoop::current().runUntilIdle();
}

}  // namespace
