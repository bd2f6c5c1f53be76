// The serial-bridge transport on the fake bridge bus: taking on a bridge (the port's start-up
// requests, boot mode and the firmware download), writes in chunks, the UART's baud rate,
// received bytes and the ring, unknown ids, failures and removal.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "CapturedLog.h"
#include "Bridge3410.h"
#include "FakeBridgeBus.h"
#include "MALTransLegacySerial.h"
#include "MalRunLoop.h"
#include "SerialSession.h"
#include "TempRoot.h"

using vantrel::usb::BridgeDeviceInfo;
using vantrel::usb::FakeBridgeBus;

namespace {

constexpr uint16_t kVid = 0x3A5E;
constexpr uint32_t kLocation = 0x14100000;
constexpr uint32_t kOther = 0x14200000;

struct Event {
  uint32_t id;
  uint32_t code;
  uint32_t p1;
  bool operator==(const Event&) const = default;
};

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The 10-byte UART block for a divisor, with the fixed 8N1 settings.
std::vector<uint8_t> uartBlock(uint16_t divisor) {
  // The divisor goes out high byte first: 769 is 0x0301 and gives 3, 1, while 48 gives 0, 48.
  return {static_cast<uint8_t>(divisor >> 8), static_cast<uint8_t>(divisor), 0x60, 0x00, 3, 0, 0, 17, 19, 0};
}

class LegacyTransportTest : public ::testing::Test {
 protected:
  // The firmware path is in the environment before the transport exists. The transport takes
  // ownership of the bus, so bus_ is only a borrowed pointer and must not be used once transport_
  // is reset.
  void SetUp() override {
    firmwarePath_ = root_.path() + "/mrnttusb.i51";
    setenv("VANTREL_BRIDGE_FIRMWARE", firmwarePath_.c_str(), 1);
    auto bus = std::make_unique<FakeBridgeBus>(MalRunLoop::current().context());
    bus_ = bus.get();
    transport_ = std::make_unique<MALTransLegacySerial>(std::move(bus));
    transport_->setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t) {
      events_.push_back({id, code, p1});
      // Reading from inside the callback drains the ring at once, so p1 is then the size of the
      // newest delivery. Tests that want bytes to pile up clear readOnEvent_. The max with 0 keeps
      // a negative error result from becoming a huge length in append.
      if (code == kTMCharAvail && readOnEvent_) {
        std::vector<uint8_t> buffer(p1);
        int got = transport_->read(id, buffer.data(), static_cast<int>(p1));
        received_.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(std::max(got, 0)));
      }
      return 1;
    });
    table_ = matchTable{};
    // Row 1 stays zeroed between the two products. The tests that plug a 0x3410 therefore also
    // show that an empty row does not end the search of the table.
    table_.rows[0] = {kVid, 0x3420, 9600, 0};
    table_.rows[2] = {kVid, 0x3410, 19200, 0};
  }
  // The transport stops and is destroyed first, then the loop runs so that work still queued can
  // finish. Only after that must the session count, which is shared by the whole process, be back
  // at zero for the next test.
  void TearDown() override {
    transport_->stop();
    transport_.reset();
    run();
    unsetenv("VANTREL_BRIDGE_FIRMWARE");
    EXPECT_EQ(SerialSession::sessionCount(), 0u);
  }
  void run() { MalRunLoop::current().runUntilIdle(); }
  void start() {
    transport_->start(&table_);
    run();
  }
  // Runs the loop, so the bridge is fully handled on return. A test that must install a handler or
  // a failure before the bridge is handled calls bus_->plug itself and runs the loop afterwards.
  void plug(uint32_t location, uint16_t pid, bool boot = false) {
    bus_->plug(BridgeDeviceInfo{location, kVid, pid, 0x0110}, boot);
    run();
  }
  void writeFirmware(const std::vector<uint8_t>& image) {
    std::ofstream out(firmwarePath_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }

  vantrel::testing::TempRoot root_;
  std::string firmwarePath_;
  FakeBridgeBus* bus_ = nullptr;
  std::unique_ptr<MALTransLegacySerial> transport_;
  matchTable table_{};
  std::vector<Event> events_;
  std::string received_;
  bool readOnEvent_ = true;
};

TEST_F(LegacyTransportTest, ABridgeGetsThePortStartUpRequestsThenItsMetersBaudRate) {
  start();
  plug(kLocation, 0x3410);
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}}));
  auto controls = bus_->controls(kLocation);
  struct Expect {
    uint8_t request;
    uint16_t value;
    std::vector<uint8_t> data;
  };
  // The first UART block carries divisor 769, the one for 1200 baud, and the last carries 48, for
  // the 19200 baud in this product's table row. The order of the requests matters, since the loop
  // below compares them one by one.
  std::vector<Expect> expected = {{5, 0, uartBlock(769)}, {6, 0x89, {}}, {8, 0, {}}, {11, 0x80, {}},
                                  {11, 0, {}},            {6, 0x89, {}}, {8, 0, {}}, {5, 0, uartBlock(48)}};
  ASSERT_EQ(controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(controls[i].requestType, 0x40);
    EXPECT_EQ(controls[i].index, 3);
    EXPECT_EQ(controls[i].request, expected[i].request);
    EXPECT_EQ(controls[i].value, expected[i].value);
    EXPECT_EQ(controls[i].data, expected[i].data);
  }
  // Every pipe is cleared when the interface opens, then data in and out once more.
  EXPECT_EQ(bus_->clearedStalls(kLocation), (std::vector<uint8_t>{1, 2, 3, 1, 2}));
  EXPECT_EQ(bus_->pendingReads(kLocation, 1), 16);
  EXPECT_EQ(bus_->pendingReads(kLocation, 3), 4);
  EXPECT_EQ(transport_->getPid(1), 0x3410);
}

// The loop is not run here, neither after the plug nor after start, so the attach event must have
// been delivered by the time start returns.
TEST_F(LegacyTransportTest, BridgesAlreadyPresentAreAttachedFromInsideStart) {
  bus_->plug(BridgeDeviceInfo{kLocation, kVid, 0x3420, 0x0110});
  transport_->start(&table_);
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}}));
  EXPECT_EQ(transport_->getPid(1), 0x3420);
}

TEST_F(LegacyTransportTest, AWriteGoesOutInChunksOfAtMost256Bytes) {
  start();
  plug(kLocation, 0x3420);
  std::vector<uint8_t> bytes(600);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  // 600 bytes split into 256, 256 and 88. The write returns 0 for success, not a byte count, and a
  // length of 0 also succeeds without adding a transfer.
  EXPECT_EQ(transport_->write(1, bytes.data(), 600), 0);
  auto writes = bus_->writes(kLocation, 2);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].size(), 256u);
  EXPECT_EQ(writes[1].size(), 256u);
  EXPECT_EQ(writes[2].size(), 88u);
  std::vector<uint8_t> joined;
  for (const auto& chunk : writes) joined.insert(joined.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(joined, bytes);
  EXPECT_EQ(transport_->write(1, bytes.data(), 0), 0);
  EXPECT_EQ(bus_->writes(kLocation, 2).size(), 3u);
}

TEST_F(LegacyTransportTest, SetBaudRateSendsTheDivisorOfTheRate) {
  start();
  plug(kLocation, 0x3420);
  struct Case {
    int baud;
    uint16_t divisor;
  };
  // The divisors are not simply 921600 divided by the rate: that would give 768 for 1200 baud and
  // 18432 for 50, where 769 and 18446 are expected. For 14400 the request still goes out, with
  // divisor 0 and result 0.
  for (Case c : {Case{19200, 48}, Case{9600, 96}, Case{1200, 769}, Case{50, 18446}, Case{921600, 1},
                 Case{14400, 0}}) {
    SCOPED_TRACE(c.baud);
    bus_->clearRecords(kLocation);
    EXPECT_EQ(transport_->setBaudRate(1, c.baud), 0);
    auto controls = bus_->controls(kLocation);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].request, 5);
    EXPECT_EQ(controls[0].data, uartBlock(c.divisor));
  }
}

TEST_F(LegacyTransportTest, UnknownDeviceIdsAreRefused) {
  start();
  plug(kLocation, 0x3420);
  uint8_t byte = 0x05;
  // Device ids start at 1. Id 0 and the ids from 17 up lie outside the table, while 2 is a free
  // record inside it; both kinds give the same -3, which differs from the -1 of a failed transfer.
  for (uint32_t id : {0u, 2u, 16u, 17u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(transport_->write(id, &byte, 1), -3);
    EXPECT_EQ(transport_->read(id, &byte, 1), -3);
    EXPECT_EQ(transport_->setBaudRate(id, 9600), -3);
  }
}

TEST_F(LegacyTransportTest, GetPidOutsideTheTableIsSilentAndOfAFreeRecordIsLogged) {
  start();
  vantrel_test::captureLog();
  EXPECT_EQ(transport_->getPid(0), 0xFFFF);
  EXPECT_EQ(transport_->getPid(17), 0xFFFF);
  EXPECT_EQ(vantrel_test::capturedLog(), "");
  vantrel_test::captureLog();
  EXPECT_EQ(transport_->getPid(3), 0xFFFF);
  EXPECT_NE(vantrel_test::capturedLog().find("getPid for device(3) with location==0"), std::string::npos);
}

TEST_F(LegacyTransportTest, TheSameBridgeReportedTwiceIsTakenOnOnce) {
  // Duplicates can arise in two ways here: the product matches two rows, and the bus reports the
  // same location again. Neither may produce a second attach, a second session or a second record.
  table_.rows[5] = {kVid, 0x3420, 9600, 0};  // a second row for the same product
  start();
  plug(kLocation, 0x3420);
  bus_->reportAgain(kLocation);
  run();
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}}));
  EXPECT_EQ(SerialSession::sessionCount(), 1u);
  EXPECT_EQ(transport_->getPid(2), 0xFFFF);
}

TEST_F(LegacyTransportTest, TheBaudRateOfABridgeProductComesFromItsTableRow) {
  start();
  plug(kLocation, 0x3420);
  plug(kOther, 0x3410);
  // Ids follow the order of plugging, so session 1 is the 0x3420 from row 0 and session 2 the
  // 0x3410 from row 2. A product found in no row gives a rate of 0.
  EXPECT_EQ(SerialSession::FindSession(1)->baudRate(), 9600);
  EXPECT_EQ(SerialSession::FindSession(2)->baudRate(), 19200);
  EXPECT_EQ(transport_->userClient().getBaudRateFromVid(kVid, 0x3999), 0);
}

TEST_F(LegacyTransportTest, ABootModeChipGetsItsFirmwareThenASessionAfterReEnumeration) {
  writeFirmware({1, 2, 3, 4, 0xFF});
  start();
  bus_->plug(BridgeDeviceInfo{kLocation, kVid, 0x3410, 0x0110}, true);
  // The -1 would remain if the handler never ran. The handler is installed before run(), because
  // the download happens while the loop handles the arrival. It adds sessions and events together,
  // so a result of 0 proves that both were absent at the time of the write.
  int sessionsWhenWritten = -1;
  bus_->setWriteHandler(kLocation, [&](uint8_t, const std::vector<uint8_t>&) {
    sessionsWhenWritten = static_cast<int>(SerialSession::sessionCount() + events_.size());
  });
  run();
  auto writes = bus_->writes(kLocation, 1);
  ASSERT_EQ(writes.size(), 1u);
  // The block starts with the image size, low byte first (5, 0), and then the low byte of the sum
  // of the image: 1 + 2 + 3 + 4 + 255 is 265, or 0x109, which leaves 0x09.
  EXPECT_EQ(writes[0], (std::vector<uint8_t>{5, 0, 0x09, 1, 2, 3, 4, 0xFF}));
  EXPECT_EQ(sessionsWhenWritten, 0);  // no session and no event for the chip in boot mode
  EXPECT_FALSE(bus_->bootMode(kLocation));
  EXPECT_EQ(bus_->reenumerations(kLocation), 1);
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}}));
  EXPECT_EQ(SerialSession::sessionCount(), 1u);
  EXPECT_EQ(bus_->controls(kLocation).size(), 8u);  // the port's start-up, once running
}

TEST_F(LegacyTransportTest, ABootModeChipWithoutAUsableFirmwareFileGetsNothing) {
  struct Case {
    const char* name;
    size_t size;  // 0: no file
    const char* log;
  };
  // 0x10000 is one more than the largest size that the two size bytes can hold. Each case starts
  // and stops the transport itself and deletes the previous file first, so the cases do not affect
  // each other.
  for (Case c : {Case{"missing", 0, "Could not open firmware file"},
                 Case{"too large", 0x10000, "more than a download block carries"}}) {
    SCOPED_TRACE(c.name);
    unlink(firmwarePath_.c_str());
    if (c.size > 0) writeFirmware(std::vector<uint8_t>(c.size, 0xAA));
    transport_->start(&table_);
    vantrel_test::captureLog();
    plug(kLocation, 0x3410, true);
    std::string log = vantrel_test::capturedLog();
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_TRUE(bus_->writes(kLocation, 1).empty());
    EXPECT_EQ(bus_->reenumerations(kLocation), 0);
    EXPECT_TRUE(events_.empty());
    bus_->unplug(kLocation);
    run();
    transport_->stop();
  }
}

TEST_F(LegacyTransportTest, TheLargestFirmwareFitsTheBlock) {
  std::vector<uint8_t> image(0xFFFF, 0x01);
  auto block = UserClient3410::firmwareBlock(image);
  ASSERT_EQ(block.size(), 0xFFFFu + 3);
  EXPECT_EQ(block[0], 0xFF);
  EXPECT_EQ(block[1], 0xFF);
  EXPECT_EQ(block[2], 0xFF);  // 65535 ones sum to 0xFFFF; the low byte goes
  EXPECT_TRUE(UserClient3410::firmwareBlock(std::vector<uint8_t>(0x10000)).empty());
}

TEST_F(LegacyTransportTest, ReceivedBytesAreAnnouncedWithTheCountWaitingInTheRing) {
  readOnEvent_ = false;
  start();
  plug(kLocation, 0x3420);
  // The literal is split because "\x06ab" would be read as one long hex escape. The sizes 3 and 2
  // are announced as 3 and then 5, since p1 counts everything waiting and nothing has been read in
  // between.
  bus_->sendIn(kLocation, 1, bytesOf("\x06" "ab"));
  bus_->sendIn(kLocation, 1, bytesOf("cd"));
  run();
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}, {1, kTMCharAvail, 3}, {1, kTMCharAvail, 5}}));
  uint8_t buffer[16];
  EXPECT_EQ(transport_->read(1, buffer, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "\x06" "abc");
  EXPECT_EQ(transport_->read(1, buffer, 16), 1);
  EXPECT_EQ(transport_->read(1, buffer, 16), 0);
  // The reads stay armed: the chip can keep sending.
  EXPECT_EQ(bus_->pendingReads(kLocation, 1), 16);
}

TEST_F(LegacyTransportTest, AFullRingDropsTheRestAndSaysSo) {
  readOnEvent_ = false;
  start();
  plug(kLocation, 0x3420);
  std::vector<uint8_t> chunk(256, 0x55);
  // Sends two chunks more than the ring holds, with no reader to make room. What was already in
  // the ring must survive, so the last event reports the full ring size and the oversized read
  // returns exactly that many bytes.
  for (int i = 0; i < kSessionRingSize / 256 + 2; ++i) bus_->sendIn(kLocation, 1, chunk);
  vantrel_test::captureLog();
  run();
  std::string log = vantrel_test::capturedLog();
  EXPECT_NE(log.find("receive ring full, 256 bytes dropped"), std::string::npos);
  EXPECT_EQ(events_.back(), (Event{1, kTMCharAvail, static_cast<uint32_t>(kSessionRingSize)}));
  std::vector<uint8_t> all(kSessionRingSize + 512);
  EXPECT_EQ(transport_->read(1, all.data(), static_cast<int>(all.size())), kSessionRingSize);
}

TEST_F(LegacyTransportTest, BytesForABridgeWithoutASessionAreLoggedAndDropped) {
  start();
  vantrel_test::captureLog();
  uint8_t bytes[] = {1, 2, 3};
  // Calls the static entry point directly with an id that has no session, as may happen when bytes
  // arrive after a session is gone. They must neither crash nor raise an event.
  SerialSession::processDeviceRead(7, bytes, 3);
  EXPECT_NE(vantrel_test::capturedLog().find("processDeviceRead: no session found devid:7"),
            std::string::npos);
  EXPECT_TRUE(events_.empty());
}

TEST_F(LegacyTransportTest, RemovalClosesTheBridgeAndReportsTheDetach) {
  start();
  plug(kLocation, 0x3420);
  plug(kOther, 0x3410);
  bus_->unplug(kLocation);
  run();
  // Removing the first bridge must not renumber the second, which stays at id 2. After the detach,
  // id 1 is refused with -3 like an id that was never used.
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}, {2, kTMAttach, 0}, {1, kTMDetach, 0}}));
  EXPECT_EQ(transport_->getPid(1), 0xFFFF);
  EXPECT_EQ(transport_->getPid(2), 0x3410);
  uint8_t byte = 0;
  EXPECT_EQ(transport_->write(1, &byte, 1), -3);
  // The freed record is taken by the next bridge.
  plug(kLocation, 0x3420);
  EXPECT_EQ(events_.back(), (Event{1, kTMAttach, 0}));
}

TEST_F(LegacyTransportTest, AFailedDataReadClosesTheInterfaceUntilTheBridgeComesBack) {
  start();
  plug(kLocation, 0x3420);
  // After the failed read the session stays but its interface is closed. That is why write gives
  // -1 here and not -3, and why "lost" never reaches received_. Only removing and plugging the
  // bridge again opens it anew.
  bus_->failNextRead(kLocation, 1, vantrel::usb::kBridgeErrGeneral);
  run();
  EXPECT_FALSE(bus_->interfaceOpen(kLocation));
  bus_->sendIn(kLocation, 1, bytesOf("lost"));
  run();
  EXPECT_EQ(received_, "");
  uint8_t byte = 0;
  EXPECT_EQ(transport_->write(1, &byte, 1), -1);  // no interface to write to
  bus_->unplug(kLocation);
  plug(kLocation, 0x3420);
  bus_->sendIn(kLocation, 1, bytesOf("back"));
  run();
  EXPECT_EQ(received_, "back");
}

TEST_F(LegacyTransportTest, AFailedChunkEndsTheWriteWithAnError) {
  start();
  plug(kLocation, 0x3420);
  // Clearing the records drops the stalls cleared at start-up. The single 2 expected below is then
  // from the failed write alone, so the write gave up after one failure.
  bus_->clearRecords(kLocation);
  bus_->fail(kLocation, FakeBridgeBus::Op::Write, vantrel::usb::kBridgeErrPipeStalled);
  std::vector<uint8_t> bytes(600, 1);
  EXPECT_EQ(transport_->write(1, bytes.data(), 600), -1);
  EXPECT_EQ(bus_->clearedStalls(kLocation), std::vector<uint8_t>{2});  // cleared for the next write
  bus_->fail(kLocation, FakeBridgeBus::Op::Write, 0);
  EXPECT_EQ(transport_->write(1, bytes.data(), 10), 0);
}

TEST_F(LegacyTransportTest, ABridgeThatCannotBeOpenedGetsNoSessionAndKeepsItsRecordUntilRemoved) {
  start();
  bus_->plug(BridgeDeviceInfo{kLocation, kVid, 0x3420, 0x0110});
  // The failure is set before the loop handles the arrival. The record is still taken, so getPid
  // answers, but without a session no attach event is sent; the removal then frees the record.
  bus_->fail(kLocation, FakeBridgeBus::Op::Open, vantrel::usb::kBridgeErrExclusive);
  run();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(transport_->getPid(1), 0x3420);
  bus_->unplug(kLocation);
  run();
  EXPECT_EQ(transport_->getPid(1), 0xFFFF);
}

TEST_F(LegacyTransportTest, StopClosesEveryPortWithoutDetachEvents) {
  start();
  plug(kLocation, 0x3420);
  // Drops the eight start-up requests, so the one request left to check is the 7 sent by stop.
  bus_->clearRecords(kLocation);
  transport_->stop();
  run();
  EXPECT_EQ(SerialSession::sessionCount(), 0u);
  EXPECT_EQ(events_, (std::vector<Event>{{1, kTMAttach, 0}}));
  auto controls = bus_->controls(kLocation);
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].request, 7);
  // No more notifications: a new bridge is not taken on.
  plug(kOther, 0x3410);
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(LegacyTransportTest, CallsFromAnotherThreadAreCarriedOutOnTheLoop) {
  start();
  plug(kLocation, 0x3420);
  // 99 is no result of write, so it marks the call as unfinished. The client thread waits in write
  // until this thread runs the loop, so joining before runUntil would hang. The 300 bytes go out
  // as chunks of 256 and 44.
  std::atomic<int> result{99};
  std::thread client([&]() {
    std::vector<uint8_t> bytes(300, 2);
    result = transport_->write(1, bytes.data(), 300);
  });
  MalRunLoop::current().runUntil([&]() { return result != 99; }, 30000);
  client.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bus_->writes(kLocation, 2).size(), 2u);
}

TEST_F(LegacyTransportTest, DriverVersion) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(transport_->getDriverVersion(buffer, sizeof(buffer)), 1);
  EXPECT_STREQ(buffer, "1.0");
  // A buffer of 3 holds "1." and the NUL: the version is cut, but stays terminated.
  char small[3] = "xx";
  transport_->getDriverVersion(small, sizeof(small));
  EXPECT_STREQ(small, "1.");
}

}  // namespace
