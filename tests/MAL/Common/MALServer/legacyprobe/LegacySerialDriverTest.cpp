// The legacy serial probe on a fake bridge port and the virtual clock: which commands go out at
// which baud rate and when, how a Zentry or Vantrel meter is recognised and handed to its family
// driver, how a family driver gives the port back, and which match table the prefs choose.
// The family drivers are stand-ins here, so that only the probe's own rules are tested.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../FakeTransport.h"
#include "HidBus.h"
#include "LegacySerialDriver.h"
#include "MalClock.h"
#include "MalRunLoop.h"

namespace {

constexpr uint32_t kDevice = 3;
const std::string kENQ = "\x05";

// What the stand-in family drivers saw.
struct FamilyLog {
  // Slot 0 stays unused, so that the family number of the Event template can index the array
  // directly.
  int attached[3] = {};  // by query status: 1 Vantrel, 2 Zentry
  int detached[3] = {};
  // Makes an attach create no driver, while the event still goes on to the base handler. The probe
  // then has chosen a family but has no child.
  bool failCreate = false;
  std::string received;               // bytes a family driver got
  std::vector<std::string> memDumps;  // dumps handed to the Vantrel memory handler
  bool dumpChecksumGood = true;       // what the Vantrel stand-in's reply check says of a dump
};
FamilyLog* gLog = nullptr;

class FamilyStandIn : public MeterDriver {
 public:
  FamilyStandIn(int family, uint32_t id, MALTransportManager* transport)
      : MeterDriver(id, transport, nullptr), family_(family) {}
  int GetMeterType() override { return family_ == 1 ? 4 : 3; }
  bool ReadMeter() override { return true; }
  bool WriteRecords(MeterDataRecord*, int) override { return false; }
  // Ignores the reply text. The flag alone decides, so a test can have a dump accepted or refused
  // without building a real checksum.
  int OnVerifyRsp(char*, int) override { return gLog->dumpChecksumGood ? kVerifyGood : kVerifyRetry; }
  int sendPrivDataToMeter(MalClientId, uint16_t, uint8_t*, uint16_t) override { return 0; }
  // A call flagged as having no data adds nothing, so the log holds just the bytes that really
  // came in.
  void BytesRecieved(const uint8_t* data, int length, bool noData) override {
    if (!noData) gLog->received.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }

  // The family is a template argument because the hook gets no object to tell Vantrel from Zentry;
  // each instance counts in its own slot. Creation and deletion come before the base handler sees
  // the event, so on attach that handler already finds the new driver and on detach the driver is
  // gone.
  template <int kFamily>
  static int Event(MALTransportManager* transport, uint32_t id, uint32_t code, uint32_t p1, uint32_t p2) {
    if (code == kTMAttach && !gLog->failCreate) {
      // The pointer is not kept: the driver is found again through FindMeter by transport and id,
      // and the detach branch deletes it.
      new FamilyStandIn(kFamily, id, transport);
      gLog->attached[kFamily]++;
    } else if (code == kTMDetach) {
      // This lookup must give the family driver and not the probe, which holds because the probe
      // gives up its transport id at the hand-over. With no driver on the port, nothing is counted
      // or deleted.
      if (MeterDriver* driver = FindMeter(transport, id)) {
        gLog->detached[kFamily]++;
        delete driver;
      }
    }
    return MeterDriver::TransportEventHandler(transport, id, code, p1, p2);
  }

 private:
  int family_;
};

// Fills in just the event and memory hooks. The start and transport hooks stay empty, and the stop
// test starts the whole legacy driver that way.
LegacyFamilyHooks standIns() {
  LegacyFamilyHooks hooks;
  hooks.vantrelEvent = &FamilyStandIn::Event<1>;
  hooks.zentryEvent = &FamilyStandIn::Event<2>;
  hooks.vantrelMemResponse = [](MeterDriver*, char* text, bool ok, void*) {
    // Records a dump only when the check passed, so an empty list means either no call or a call
    // with ok false.
    if (ok) gLog->memDumps.emplace_back(text);
  };
  return hooks;
}

class LegacyProbeTest : public ::testing::Test {
 protected:
  // The virtual clock goes in before a probe exists, so that the timers of the test run on it.
  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    gLog = &log_;
    LegacySerialDriver::SetFamilies(standIns());
  }
  void TearDown() override {
    // The port goes away: every driver of it goes too.
    LegacySerialDriver::TransportEventHandler(&transport_, kDevice, kTMDetach, 0, 0);
    loop().runUntilIdle();
    EXPECT_EQ(0, MeterDriver::meterCount());
    LegacySerialDriver::SetFamilies({});  // as the probe starts: no family registered
    gLog = nullptr;
    MalClock::setInstance(nullptr);
  }
  static MalRunLoop& loop() { return MalRunLoop::current(); }

  // The product id has to be set before the event, since the probe picks its commands by it.
  // Directly after the attach the port's driver is the probe itself; after a hand-over the same
  // lookup gives the family driver.
  LegacySerialDriver* attach(uint16_t product) {
    transport_.productId = product;
    EXPECT_EQ(1, LegacySerialDriver::TransportEventHandler(&transport_, kDevice, kTMAttach, 0, 0));
    auto* probe = dynamic_cast<LegacySerialDriver*>(MeterDriver::FindMeter(&transport_, kDevice));
    EXPECT_NE(nullptr, probe);
    return probe;
  }
  // The event carries just the byte count; the bytes themselves wait in the transport until a
  // driver reads them. One call stands for one chunk.
  void receive(const std::string& bytes) {
    transport_.incoming.push_back(bytes);
    LegacySerialDriver::TransportEventHandler(&transport_, kDevice, kTMCharAvail,
                                              static_cast<uint32_t>(bytes.size()), 0);
  }
  // Moves in steps of 10 ms and runs the loop after each, so that a timer armed by an earlier one
  // starts at the right virtual time. A duration that is no multiple of 10 is rounded up: 15 moves
  // the clock by 20.
  void advance(int64_t ms) {
    for (int64_t done = 0; done < ms; done += 10) {
      clock_->advance(10);
      loop().runUntilIdle();
    }
  }
  // Every write from now for `ms`, with the virtual time it went out at and the baud rate then.
  struct Sent {
    int64_t atMs;
    std::string text;
    int baud;
  };
  // Times count from the call, not from the attach, and name the end of the 10 ms step in which
  // the write appeared. Earlier writes are skipped, because the scan starts at the current size of
  // the list.
  std::vector<Sent> watch(int64_t ms) {
    std::vector<Sent> sent;
    size_t seen = transport_.writes.size();
    for (int64_t t = 10; t <= ms; t += 10) {
      clock_->advance(10);
      loop().runUntilIdle();
      while (seen < transport_.writes.size()) {
        // The rate is the last one set when the step ended, or 0 if none was set since the list
        // was last cleared.
        sent.push_back({t, transport_.writes[seen++], transport_.baudRates.empty() ? 0 : transport_.baudRates.back()});
      }
    }
    return sent;
  }
  // Null has two meanings here: the port has no driver, or its driver is still the probe.
  MeterDriver* child() {
    MeterDriver* driver = MeterDriver::FindMeter(&transport_, kDevice);
    return dynamic_cast<FamilyStandIn*>(driver);
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeTransport transport_;
  FamilyLog log_;
};

// ---- Probe cycle ----

TEST_F(LegacyProbeTest, VantrelBridgeSendsMemAt19200AndNeverEnq) {
  LegacySerialDriver* probe = attach(0x3410);
  ASSERT_EQ(1u, transport_.writes.size());
  EXPECT_EQ("$mem\r\n", transport_.writes[0]);
  EXPECT_EQ(std::vector<int>{19200}, transport_.baudRates);
  EXPECT_EQ(19200, probe->currentBaudRate());

  // A silent meter: three tries 1.2 s apart (a 1000 ms time-out is 6 ticks of 200 ms), then
  // the probe starts over at once, for as long as the port stays.
  std::vector<Sent> sent = watch(7400);
  std::vector<int64_t> times;
  for (const Sent& s : sent) {
    EXPECT_EQ("$mem\r\n", s.text);
    EXPECT_EQ(19200, s.baud);
    times.push_back(s.atMs);
  }
  // The write at 0 ms went out in attach, so 1200 and 2400 are the second and third tries. The
  // third expires at 3600, where the next cycle starts with 3600, 4800 and 6000, and 7200 opens
  // the one after it.
  EXPECT_EQ((std::vector<int64_t>{1200, 2400, 3600, 4800, 6000, 7200}), times);
  for (int baud : transport_.baudRates) EXPECT_EQ(19200, baud);

  // An ENQ or ACK never selects a family on this bridge: it runs at 19200 only.
  receive(kENQ + "\x06");
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
  EXPECT_EQ(0, log_.attached[2]);
}

// Each command goes out when the one before it expires: ENQ at 0 lasts 11 ticks of 200 ms, to
// 2200; "$xmem" lasts 6 ticks, to 3400; then 3400 + 2200 = 5600 and 5600 + 1200 = 6800. The next
// would come at 9000, outside the 7000 ms watched.
TEST_F(LegacyProbeTest, ZentryBridgeAlternatesEnqAt9600AndXmemAt19200) {
  attach(0x3420);
  ASSERT_EQ(1u, transport_.writes.size());
  EXPECT_EQ(kENQ, transport_.writes[0]);
  EXPECT_EQ(std::vector<int>{9600}, transport_.baudRates);

  // ENQ waits 2000 ms (11 ticks), "$xmem" 1000 ms (6 ticks), neither is retried.
  std::vector<Sent> sent = watch(7000);
  struct Expect {
    int64_t atMs;
    std::string text;
    int baud;
  } expected[] = {{2200, "$xmem\r\n", 19200}, {3400, kENQ, 9600}, {5600, "$xmem\r\n", 19200}, {6800, kENQ, 9600}};
  // An assertion that ends the test, because the loop below indexes the expected rows by the
  // number of writes sent.
  ASSERT_EQ(std::size(expected), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(expected[i].atMs, sent[i].atMs) << i;
    EXPECT_EQ(expected[i].text, sent[i].text) << i;
    EXPECT_EQ(expected[i].baud, sent[i].baud) << i;
  }
}

TEST_F(LegacyProbeTest, OtherBridgeGetsNothing) {
  LegacySerialDriver* probe = attach(0x3999);
  // Longer than a full cycle on either known bridge, 3600 ms or 3400 ms, so a late first command
  // would show too.
  advance(5000);
  EXPECT_TRUE(transport_.writes.empty());
  EXPECT_TRUE(transport_.baudRates.empty());
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
}

TEST_F(LegacyProbeTest, ProbeItselfServesNothing) {
  LegacySerialDriver* probe = attach(0x3410);
  EXPECT_EQ(0, probe->GetMeterType());
  EXPECT_FALSE(probe->ReadAllMeterData(nullptr, nullptr));
  // A refused request must leave no pending flag behind, or the probe would look busy with work it
  // did not take on.
  EXPECT_FALSE(probe->readPending);
  EXPECT_FALSE(probe->WriteMeterRecords(nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(probe->writePending);
}

// ---- Recognising Zentry ----

TEST_F(LegacyProbeTest, EnqOrAckAt9600SelectsZentryEvenInsideALongerChunk) {
  // In the noise chunk the digits 1 and 2 are written as hex escapes, because digits directly
  // after \x06 would be read as part of that escape.
  struct Case {
    const char* name;
    std::string chunk;
  } cases[] = {{"ENQ alone", kENQ}, {"ACK alone", "\x06"}, {"ACK inside noise", std::string("ab\x06\x31\x32")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round needs a fresh log and empty transport lists; the detach at the end of the round
    // removes the drivers.
    log_ = FamilyLog{};
    transport_.writes.clear();
    transport_.baudRates.clear();
    LegacySerialDriver* probe = attach(0x3420);
    ASSERT_EQ(9600, probe->currentBaudRate());
    receive(c.chunk);
    EXPECT_EQ(LegacySerialDriver::Query_Zentry, probe->queryStatus());
    // The probe stays alive but lets go of the port id, so that lookups by port now reach the
    // child. It keeps the real id apart, to take the port back later.
    EXPECT_EQ(0xFFFFFFFFu, probe->transportID);
    EXPECT_EQ(kDevice, probe->handedOverID());
    EXPECT_EQ(1, log_.attached[2]);
    MeterDriver* zentry = child();
    ASSERT_NE(nullptr, zentry);
    // This link is how a family driver that gives up finds its way back to the probe.
    EXPECT_EQ(probe, zentry->parentProbe);
    EXPECT_EQ(c.chunk, log_.received);  // the byte that revealed the meter drives its link
    EXPECT_EQ(9600, transport_.baudRates.back());

    // The probe's "$xmem" is never sent once the port was handed over.
    size_t before = transport_.writes.size();
    // "$xmem" would have been due 2200 ms after the ENQ, so 3000 ms is enough to see a timer that
    // was left running.
    advance(3000);
    EXPECT_EQ(before, transport_.writes.size());
    LegacySerialDriver::TransportEventHandler(&transport_, kDevice, kTMDetach, 0, 0);
    EXPECT_EQ(1, log_.detached[2]);
    EXPECT_EQ(0, MeterDriver::meterCount());
  }
}

// The control bytes count only at 9600. The same bytes at 19200 leave the probe in charge of the
// port.
TEST_F(LegacyProbeTest, EnqAt19200DoesNotSelectZentry) {
  LegacySerialDriver* probe = attach(0x3420);
  advance(2200);  // the ENQ timed out; "$xmem" is out at 19200
  ASSERT_EQ(19200, probe->currentBaudRate());
  receive("xx" + kENQ + "\x06");
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
  EXPECT_EQ(0, log_.attached[2]);
  EXPECT_EQ(kDevice, probe->transportID);
}

// ---- Recognising Vantrel ----

TEST_F(LegacyProbeTest, EndMarkSelectsVantrelAndHandsTheDumpOver) {
  LegacySerialDriver* probe = attach(0x3410);
  const std::string dump = "\r\nAB123456\r\n1.2 3\r\nClock: Jan 5 2013 10:22:33\r\nLog Empty\r\nEND\r\n";
  // The cut falls after the C of "Clock": 2 + 8 + 2 + 5 + 2 + 1 = 20 bytes. The first part has no
  // end mark, so the probe has to keep it and join the rest to it for the whole dump to arrive
  // below.
  receive(dump.substr(0, 20));
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
  receive(dump.substr(20));
  EXPECT_EQ(LegacySerialDriver::Query_Vantrel, probe->queryStatus());
  EXPECT_EQ(19200, transport_.baudRates.back());
  MeterDriver* vantrel = child();
  ASSERT_NE(nullptr, vantrel);
  EXPECT_EQ(probe, vantrel->parentProbe);
  EXPECT_EQ(std::vector<std::string>{dump}, log_.memDumps);
  // The "$mem" command must leave the queue at the hand-over, or its time-out would send it again
  // into the family driver's link.
  EXPECT_EQ(0, probe->getCountOfCommandQueue());
  // The probe stays idle: no further probe command and no second hand-over.
  size_t before = transport_.writes.size();
  advance(5000);
  EXPECT_EQ(before, transport_.writes.size());
  EXPECT_EQ(1, log_.attached[1]);
}

TEST_F(LegacyProbeTest, DumpThatTheFamilyRejectsIsNotParsed) {
  log_.dumpChecksumGood = false;
  LegacySerialDriver* probe = attach(0x3410);
  receive("\r\nAB1\r\nEND\r\n");
  EXPECT_EQ(LegacySerialDriver::Query_Vantrel, probe->queryStatus());
  EXPECT_NE(nullptr, child());
  // The end mark alone chooses the family; the family's own check then decides whether the dump
  // goes on to its memory handler.
  EXPECT_TRUE(log_.memDumps.empty());
}

// The status stays at Vantrel although no driver exists, so the probe does not start over by
// itself. Only the detach of the port ends this state.
TEST_F(LegacyProbeTest, FamilyDriverThatCannotBeMadeLeavesTheProbeIdle) {
  log_.failCreate = true;
  LegacySerialDriver* probe = attach(0x3410);
  receive("END\r\n");
  EXPECT_EQ(LegacySerialDriver::Query_Vantrel, probe->queryStatus());
  EXPECT_EQ(nullptr, child());
  size_t before = transport_.writes.size();
  advance(5000);
  EXPECT_EQ(before, transport_.writes.size());
  // The port's detach still finds and deletes the probe (TearDown checks nothing is left).
}

// ---- Taking the port back ----

TEST_F(LegacyProbeTest, TwoGiveUpsStartOneDetachAndTheProbeStartsOver) {
  LegacySerialDriver* probe = attach(0x3410);
  receive("END\r\n");
  MeterDriver* vantrel = child();
  ASSERT_NE(nullptr, vantrel);
  size_t before = transport_.writes.size();

  LegacySerialDriver::DeviceNotResponding(vantrel);
  LegacySerialDriver::DeviceNotResponding(vantrel);
  // Set at once, while the detach waits for a timer, so input that comes in between can be
  // ignored.
  EXPECT_TRUE(vantrel->ignoreInput);
  EXPECT_EQ(0, log_.detached[1]);  // not inside the family driver's own handler
  // Two steps: the timer fires in the first, and a second detach caused by the double call would
  // show by the second.
  std::vector<Sent> sent = watch(20);
  EXPECT_EQ(1, log_.detached[1]);
  // The child has been deleted by now, so the vantrel pointer must not be used from here on.
  EXPECT_EQ(nullptr, child());
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
  EXPECT_EQ(kDevice, probe->transportID);
  EXPECT_EQ(probe, MeterDriver::FindMeter(&transport_, kDevice));
  // The new probe cycle begins once the 10 ms timer has fired.
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(10, sent[0].atMs);
  EXPECT_EQ("$mem\r\n", sent[0].text);
  EXPECT_EQ(before + 1, transport_.writes.size());

  // And it recognises the meter again.
  receive("END\r\n");
  EXPECT_EQ(LegacySerialDriver::Query_Vantrel, probe->queryStatus());
  EXPECT_EQ(2, log_.attached[1]);
}

TEST_F(LegacyProbeTest, ZentryGiveUpReprobesWithEnqAt9600) {
  LegacySerialDriver* probe = attach(0x3420);
  receive(kENQ);
  MeterDriver* zentry = child();
  ASSERT_NE(nullptr, zentry);
  // With the list emptied, the rates seen below must come from the new cycle. If the probe did not
  // set its rate again, watch would record 0 instead of 9600.
  transport_.baudRates.clear();
  LegacySerialDriver::DeviceNotResponding(zentry);
  std::vector<Sent> sent = watch(2300);
  EXPECT_EQ(1, log_.detached[2]);
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(kENQ, sent[0].text);
  EXPECT_EQ(9600, sent[0].baud);
  EXPECT_EQ(10, sent[0].atMs);
  // Due at 10 + 2200 = 2210 ms, just inside the 2300 ms watched.
  EXPECT_EQ("$xmem\r\n", sent[1].text);
  EXPECT_EQ(19200, sent[1].baud);
}

TEST_F(LegacyProbeTest, PortGoneBeforeTheDetachTimerFires) {
  attach(0x3410);
  receive("END\r\n");
  MeterDriver* vantrel = child();
  ASSERT_NE(nullptr, vantrel);
  LegacySerialDriver::DeviceNotResponding(vantrel);
  // The port goes while the give-up timer is still pending, so this event deletes both the child
  // and the probe that the timer was meant for.
  LegacySerialDriver::TransportEventHandler(&transport_, kDevice, kTMDetach, 0, 0);
  EXPECT_EQ(1, log_.detached[1]);
  EXPECT_EQ(0, MeterDriver::meterCount());
  advance(50);  // the pending timer finds nothing (a use of the deleted child would be caught)
  EXPECT_EQ(1, log_.detached[1]);
  EXPECT_EQ(0, MeterDriver::meterCount());
}

TEST_F(LegacyProbeTest, GiveUpWithoutParentOrChildChangesNothing) {
  LegacySerialDriver* probe = attach(0x3410);
  LegacySerialDriver::DeviceNotResponding(nullptr);
  // Lives on the stack and has no parent probe, so a detach that deleted it would be an error in
  // itself. It leaves scope before TearDown counts the meters.
  FamilyStandIn orphan(1, 9, &transport_);
  LegacySerialDriver::DeviceNotResponding(&orphan);
  advance(50);
  EXPECT_TRUE(orphan.ignoreInput);
  EXPECT_NE(nullptr, MeterDriver::FindMeter(orphan.meterID));
  EXPECT_EQ(LegacySerialDriver::Query_NoMeter, probe->queryStatus());
  // DetachChild without a family: logged, nothing detached.
  probe->DetachChild(&orphan);
  EXPECT_NE(nullptr, MeterDriver::FindMeter(orphan.meterID));
}

// One event for the port has to end two drivers, the child that holds the port id and the probe
// that no longer does.
TEST_F(LegacyProbeTest, PortDetachDeletesProbeAndChildAndTellsNobodyTwice) {
  attach(0x3420);
  receive(kENQ);
  ASSERT_NE(nullptr, child());
  EXPECT_EQ(2, MeterDriver::meterCount());
  LegacySerialDriver::TransportEventHandler(&transport_, kDevice, kTMDetach, 0, 0);
  EXPECT_EQ(1, log_.detached[2]);
  EXPECT_EQ(0, MeterDriver::meterCount());
}

// ---- Start-up ----

class RecordingTransport : public FakeTransport {
 public:
  // Copies the rows, so that a test can read them after the start call has returned, however long
  // the caller's table lives.
  void start(const matchTable* table) override {
    started++;
    this->table = *table;
  }
  int started = 0;
  matchTable table{};
};

class LegacyStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LegacyFamilyHooks hooks;
    hooks.zentryStart = [this](MeterAttachCallback) { order.push_back("zentry"); };
    hooks.vantrelStart = [this](MeterAttachCallback) { order.push_back("vantrel"); };
    // A null transport is logged as "?", which makes the comparison of the order fail.
    hooks.setZentryTransport = [this](MALTransportManager* t) { order.push_back(t != nullptr ? "zentry transport" : "?"); };
    hooks.setVantrelTransport = [this](MALTransportManager* t) { order.push_back(t != nullptr ? "vantrel transport" : "?"); };
    LegacySerialDriver::SetFamilies(hooks);
    // The factory hands the new transport over to its caller. The fixture just borrows it through
    // last and does not delete it.
    LegacySerial_setTransportFactory([this]() {
      made++;
      auto* transport = new RecordingTransport;
      last = transport;
      return transport;
    });
  }
  // Stop also runs after tests that started nothing or have already stopped, so it must do no harm
  // when there is no transport.
  void TearDown() override {
    LegacySerial_stop();
    LegacySerial_setTransportFactory(nullptr);
    LegacySerialDriver::SetFamilies({});  // as the probe starts: no family registered
  }
  int made = 0;
  RecordingTransport* last = nullptr;
  std::vector<std::string> order;
};

TEST_F(LegacyStartTest, BothKindsDisabledStartsNothing) {
  LegacySerial_start(nullptr, 1, 1);
  EXPECT_EQ(0, made);
  EXPECT_EQ(nullptr, LegacySerial_transport());
  EXPECT_TRUE(order.empty());
}

TEST_F(LegacyStartTest, PrefsChooseTheMatchTable) {
  const uint32_t vendor = vantrel::usb::meterVendorId();
  // The rows are packed from the front, so a single kind sits in row 0 whichever it is. The 0x3410
  // bridge is listed with 9600 when alone and with 19200 beside 0x3420.
  struct Case {
    int disableStereo, disableStrip;
    std::vector<std::pair<uint32_t, uint32_t>> rows;  // (product, baud)
  } cases[] = {
      {1, 0, {{0x3420, 9600}}},
      {0, 1, {{0x3410, 9600}}},
      {0, 0, {{0x3420, 9600}, {0x3410, 19200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.disableStereo << c.disableStrip);
    made = 0;
    LegacySerial_start(nullptr, c.disableStereo, c.disableStrip);
    ASSERT_EQ(1, made);
    ASSERT_EQ(1, last->started);
    for (int i = 0; i < kMatchTableRows; ++i) {
      const matchItem& row = last->table.rows[i];
      if (i < static_cast<int>(c.rows.size())) {
        EXPECT_EQ(vendor, row.p1);
        EXPECT_EQ(c.rows[i].first, row.p2);
        EXPECT_EQ(c.rows[i].second, row.p3);
      } else {
        // A vendor id of 0 marks a row as unused.
        EXPECT_EQ(0u, row.p1) << i;
      }
      EXPECT_EQ(0u, row.p4);
    }
    // Without this stop the next start would keep the old transport, and the factory would not be
    // called for the next row of cases.
    LegacySerial_stop();
    EXPECT_EQ(nullptr, LegacySerial_transport());
  }
}

TEST_F(LegacyStartTest, OneTransportSharedByBothFamiliesZentryFirst) {
  LegacySerial_start(nullptr, 0, 0);
  LegacySerial_start(nullptr, 0, 0);  // a second start keeps the transport
  EXPECT_EQ(1, made);
  EXPECT_EQ(last, LegacySerial_transport());
  // Each family gets its transport before it is started. A second start makes no new transport but
  // runs the four hooks again, so the sequence appears twice.
  std::vector<std::string> once = {"zentry transport", "zentry", "vantrel transport", "vantrel"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(twice, order);
}

TEST_F(LegacyStartTest, StopDetachesHandedOverMetersAndStopsTheTransport) {
  auto clock = std::make_shared<MalVirtualClock>();
  MalClock::setInstance(clock);
  FamilyLog log;
  // The log is a local of this test, so the pointer is cleared again before the function ends.
  gLog = &log;
  LegacyFamilyHooks hooks = standIns();
  LegacySerialDriver::SetFamilies(hooks);
  LegacySerial_start(nullptr, 0, 0);
  last->productId = 0x3420;
  LegacySerialDriver::TransportEventHandler(last, 1, kTMAttach, 0, 0);
  LegacySerialDriver::TransportEventHandler(last, 2, kTMAttach, 0, 0);
  last->incoming.push_back(kENQ);
  LegacySerialDriver::TransportEventHandler(last, 1, kTMCharAvail, 1, 0);
  // Port 1 was handed over and counts twice, as probe and child; port 2 still has just its probe.
  EXPECT_EQ(3, MeterDriver::meterCount());
  LegacySerial_stop();
  EXPECT_EQ(1, log.detached[2]);
  EXPECT_EQ(0, MeterDriver::meterCount());
  EXPECT_EQ(nullptr, LegacySerial_transport());
  gLog = nullptr;
  // Runs the work that is still queued before the virtual clock is taken away.
  MalRunLoop::current().runUntilIdle();
  MalClock::setInstance(nullptr);
}

}  // namespace
