// The sensor tester driver on the fake HID bus: attach and detach, terminal lines out, reply
// and unsolicited lines back to the terminal client, bad terminal payloads, time-outs and errors.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "FakeHidBus.h"
#include "HidBus.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MalClock.h"
#include "MalRunLoop.h"
#include "malProtocol.h"
#include "sensorTesterDriver.h"

using vantrel::usb::FakeHidBus;
using vantrel::usb::HidDeviceInfo;
using vantrel::usb::HidReport;

namespace {

// Plugs a simulated tester into a fake HID bus and watches the driver from both ends: the reports
// it writes to the bus and the messages it passes to the server link. Input reports are queued on
// the bus and take effect when the run loop turns, so the helpers turn it after each step, and
// time-outs pass only as the virtual clock is moved. The attach callback keeps the fixture's
// driver pointer up to date, and most tests first go through the attach handshake, without which
// no terminal line can be sent.
constexpr uint32_t kLocation = 0x14100000;
constexpr uint16_t kClient = 5;

// Byte 0 is the code, byte 1 the payload length and the payload starts at byte 2. A payload over
// 62 bytes is cut, so longer output has to be split by the caller.
HidReport report(uint8_t code, const std::string& payload = {}) {
  HidReport raw{};
  raw[0] = code;
  raw[1] = static_cast<uint8_t>(std::min<size_t>(payload.size(), 62));
  std::copy(payload.begin(), payload.begin() + raw[1], raw.begin() + 2);
  return raw;
}

struct Sent {
  int client;
  uint16_t command, serverRef, value;
  std::string payload;
};

// A line the tester's driver sent: "HH:MM:SS.mmm," followed by `rest`.
::testing::AssertionResult isLine(const Sent& sent, const std::string& rest) {
  static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d,)");
  if (sent.command != kClientCmmdPrivData || sent.value != kClientPrivTermRsp) {
    return ::testing::AssertionFailure() << "not a terminal response: " << sent.command << " " << sent.value;
  }
  if (!std::regex_search(sent.payload, stamp)) return ::testing::AssertionFailure() << "no timestamp: " << sent.payload;
  // The stamp is 12 characters and its comma the 13th. The match above guarantees that the payload
  // is at least that long.
  std::string tail = sent.payload.substr(13);
  if (tail != rest) return ::testing::AssertionFailure() << "line [" << tail << "] expected [" << rest << "]";
  return ::testing::AssertionSuccess();
}

class SensorTesterTest : public ::testing::Test {
 protected:
  // The bus and the server link are in place before the driver starts, since a tester may be
  // reported and lines sent from then on.
  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    auto bus = std::make_unique<FakeHidBus>(MalRunLoop::current().context());
    // Borrowed: the next line gives the bus away, so this pointer is good only until TearDown
    // replaces the bus.
    bus_ = bus.get();
    MALTprogaccess::shared().setBus(std::move(bus));
    SensorTesterServerLink link;
    // Clients 5 and 6 count as connected; another number, such as 9, stands for a client that has
    // gone.
    link.clientConnected = [](uint16_t client) { return client == kClient || client == kClient + 1; };
    link.sendToClient = [this](int client, uint16_t command, uint16_t ref, uint16_t value, const void* payload,
                               uint32_t length) {
      // Built from pointer and length, so the NUL that ends a line stays in the payload and can be
      // compared.
      sent_.push_back({client, command, ref, value, std::string(static_cast<const char*>(payload), length)});
      return 0;
    };
    SensorTesterDriver::setServerLink(std::move(link));
    SensorTester_start([this](MeterDriver* driver, bool attached, const char* path) {
      EXPECT_EQ(nullptr, path);
      attaches_.push_back({driver, attached});
      driver_ = attached ? static_cast<SensorTesterDriver*>(driver) : nullptr;
      // Replies carry this reference back, which is how the reply test can expect 0x21.
      if (attached) driver->serverRef = 0x21;
    });
  }
  // The driver stops first, then the bus goes, and the loop runs what is still queued while the
  // link and the clock exist. The link's functions capture the fixture, so they are dropped before
  // it dies.
  void TearDown() override {
    SensorTester_stop();
    MALTprogaccess::shared().setBus(nullptr);
    run();
    SensorTesterDriver::setServerLink({});
    MalClock::setInstance(nullptr);
  }
  void run() { MalRunLoop::current().runUntilIdle(); }
  void input(std::vector<HidReport> batch) {
    bus_->sendInput(kLocation, std::move(batch));
    run();
  }
  // Plugs a tester and takes it through the version and open handshake with 8 credits.
  void attach(uint16_t productId = 0x3750) {
    bus_->plug(HidDeviceInfo{kLocation, vantrel::usb::meterVendorId(), productId, 0x0100}, 0xFFA7, true);
    run();
    // The length 7 is given because the payload has zero bytes in it; without it the string would
    // end after the first byte. The three replies go in one by one, so the driver gets a turn of
    // the loop after each.
    input({report(0x35, std::string("\1\0\0\0T1\2", 7))});
    input({report(0x31, "\1")});
    input({report(0x34, "\x08")});
    // Drops the handshake's own writes, so that a test sees only what it caused.
    bus_->clearWritten(kLocation);
  }
  // The text of the data reports written to the tester since the last call.
  std::vector<std::string> textWritten() {
    std::vector<std::string> texts;
    for (const HidReport& r : bus_->written(kLocation)) {
      // Compares the low six bits of the code only and skips reports of other kinds.
      if ((r[0] & 0x3F) == 0x21) texts.emplace_back(r.begin() + 2, r.begin() + 2 + r[1]);
    }
    bus_->clearWritten(kLocation);
    return texts;
  }
  // Sends the bytes exactly as given. A valid line must end in NUL, which callers append by hand
  // because a string made from a literal loses it. A result of 0 means accepted.
  int termSend(const std::string& bytes, uint16_t subCode = kServerPrivTermSend, uint16_t client = kClient) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    return driver_->sendPrivDataToMeter(client, subCode, data.data(), static_cast<uint16_t>(data.size()));
  }
  // Steps of 200 ms with a turn of the loop after each, so that every time-out tick is handled in
  // its own time. Other durations are rounded up to the next step.
  void advance(uint64_t ms) {
    for (uint64_t done = 0; done < ms; done += 200) {
      clock_->advance(200);
      run();
    }
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeHidBus* bus_ = nullptr;
  std::vector<std::pair<MeterDriver*, bool>> attaches_;
  SensorTesterDriver* driver_ = nullptr;
  std::vector<Sent> sent_;
};

TEST_F(SensorTesterTest, TesterAttachesAsTypeSixWithNothingToReadAndDetaches) {
  for (uint16_t product : kSensorTesterProductIds) {
    attaches_.clear();
    attach(product);
    ASSERT_EQ(1u, attaches_.size()) << std::hex << product;
    ASSERT_NE(nullptr, driver_);
    EXPECT_EQ(6, driver_->GetMeterType());
    ASSERT_NE(nullptr, driver_->meterData);
    EXPECT_EQ(6, driver_->meterData->meterTop->meterType);
    bool readOk = false;
    EXPECT_TRUE(driver_->ReadAllMeterData(
        [](MeterDriver*, void* context, bool ok) { *static_cast<bool*>(context) = ok; }, &readOk));
    // The callback has already run when the call returns, as the loop was not turned in between.
    EXPECT_TRUE(readOk) << "the read ends at once";
    EXPECT_FALSE(driver_->readPending);
    // Kept because the callback sets driver_ to null on detach. Afterwards just the address is
    // compared.
    MeterDriver* attached = driver_;
    bus_->unplug(kLocation);
    run();
    ASSERT_EQ(2u, attaches_.size());
    EXPECT_EQ(attached, attaches_[1].first);
    EXPECT_FALSE(attaches_[1].second);
    EXPECT_EQ(nullptr, MeterDriver::FindMeter(SensorTesterDriver::transportOfFamily(), 0));
  }
}

TEST_F(SensorTesterTest, MeterOfAnotherProductIsNotTakenOn) {
  bus_->plug(HidDeviceInfo{kLocation, vantrel::usb::meterVendorId(), 0x3450, 0x0100}, 0xFFA7, true);
  run();
  // Not even the first handshake report goes out to a product outside the tester's list.
  EXPECT_TRUE(bus_->written(kLocation).empty());
  EXPECT_TRUE(attaches_.empty());
}

TEST_F(SensorTesterTest, ReplyToATerminalLineGoesToTheSenderAsOneLine) {
  attach();
  ASSERT_EQ(0, termSend(std::string("ver?\r\n", 6) + '\0'));
  EXPECT_EQ(kClient, driver_->termClient());
  // The closing NUL belongs to the client's message and is not written to the tester.
  EXPECT_EQ(std::vector<std::string>{"ver?\r\n"}, textWritten());
  input({report(0x20, "OK\n")});
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ(kClient, sent_[0].client);
  EXPECT_EQ(0x21, sent_[0].serverRef);
  EXPECT_TRUE(isLine(sent_[0], std::string("OK\n") + '\0'));
  EXPECT_EQ(0, driver_->getCountOfCommandQueue());
}

TEST_F(SensorTesterTest, UnsolicitedLinesAreStampedAndTheFirstGetsABlank) {
  attach();
  ASSERT_EQ(0, termSend(std::string("go") + '\0'));
  input({report(0x20, "\n")});  // completes the command
  // Removes the line that answered the command, so that what follows counts as unsolicited.
  sent_.clear();
  input({report(0x20, "A\nB\n")});
  ASSERT_EQ(2u, sent_.size());
  EXPECT_TRUE(isLine(sent_[0], std::string(" A\n") + '\0'));
  EXPECT_TRUE(isLine(sent_[1], std::string("B\n") + '\0'));
}

TEST_F(SensorTesterTest, LongOutputIsCutAt1024Characters) {
  attach();
  ASSERT_EQ(0, termSend(std::string("dump") + '\0'));
  input({report(0x20, "\n")});
  sent_.clear();
  std::string bytes;
  for (int i = 0; i < 1100; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  std::vector<HidReport> batch;
  // 1100 bytes make 18 reports, 17 of 62 bytes and one of 46. They come in as one batch without a
  // line feed, so only the length limit can end the line.
  for (size_t at = 0; at < bytes.size(); at += 62) batch.push_back(report(0x20, bytes.substr(at, 62)));
  input(batch);
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ(1025u, sent_[0].payload.size()) << "1024 characters and the NUL";
  size_t first = 1024 - 14;  // the stamp, a comma and a blank come first
  // The prefix takes 12 + 1 + 1 = 14 characters, which leaves 1010 of the 1100 bytes for this
  // line. The other 90 wait for the line feed and go out with a stamp but no blank.
  EXPECT_TRUE(isLine(sent_[0], " " + bytes.substr(0, first) + '\0'));
  input({report(0x20, "\n")});
  ASSERT_EQ(2u, sent_.size());
  EXPECT_TRUE(isLine(sent_[1], bytes.substr(first) + "\n" + '\0'));
}

TEST_F(SensorTesterTest, BadTerminalPayloadsAreNotSent) {
  attach();
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t subCode;
  } cases[] = {
      {"unknown sub-code", std::string("ver") + '\0', 2},
      {"empty", "", kServerPrivTermSend},
      {"no NUL at the end", "ver", kServerPrivTermSend},
      {"one byte without NUL", "v", kServerPrivTermSend},
  };
  // A refused payload must change nothing: no report is written, no command is queued and the
  // sender does not become the terminal client.
  for (const Case& c : cases) {
    EXPECT_NE(0, termSend(c.bytes, c.subCode)) << c.what;
    EXPECT_TRUE(textWritten().empty()) << c.what;
    EXPECT_EQ(kNoTermClient, driver_->termClient()) << c.what;
    EXPECT_EQ(0, driver_->getCountOfCommandQueue()) << c.what;
  }
}

TEST_F(SensorTesterTest, BytesWithoutATerminalClientAreDropped) {
  attach();
  input({report(0x20, "early\n")});
  EXPECT_TRUE(sent_.empty());
  // A client that has gone gets nothing either, and a later sender takes its place.
  ASSERT_EQ(0, termSend(std::string("x") + '\0', kServerPrivTermSend, 9));
  // Client 9 could send its line, but the link does not know it as connected, so the reply is
  // dropped.
  input({report(0x20, "r\n")});
  EXPECT_TRUE(sent_.empty());
  ASSERT_EQ(0, termSend(std::string("y") + '\0', kServerPrivTermSend, kClient + 1));
  input({report(0x20, "s\n")});
  ASSERT_EQ(1u, sent_.size());
  EXPECT_EQ(kClient + 1, sent_[0].client);
}

TEST_F(SensorTesterTest, ErrorWhileIdleSendsAnEmptyStampedLine) {
  attach();
  ASSERT_EQ(0, termSend(std::string("x") + '\0'));
  input({report(0x20, "\n")});
  sent_.clear();
  // Goes straight into the event handler, so the line is there without a turn of the loop. With no
  // text waiting, it holds only the stamp, the blank and the NUL.
  SensorTesterDriver::EventHandlerSensorTester(driver_->transportID, kTMError, kTMErrorValue, kTMIOError);
  ASSERT_EQ(1u, sent_.size());
  EXPECT_TRUE(isLine(sent_[0], std::string(" ") + '\0'));
}

TEST_F(SensorTesterTest, SilentTesterGetsThreeRetriesThenTheCommandFailsQuietly) {
  attach();
  ASSERT_EQ(0, termSend(std::string("ping") + '\0'));
  // Reading the texts also clears them, so the count of three further down leaves out this first
  // send.
  EXPECT_EQ(1u, textWritten().size());
  input({report(0x22, "\x08")});
  // Four waits of up to 3200 ms, 12800 ms in all: one for the first send and one for each of the
  // three retries.
  advance(4 * 3200);
  EXPECT_EQ(3u, textWritten().size()) << "three re-sends";
  EXPECT_EQ(0, driver_->getCountOfCommandQueue());
  EXPECT_TRUE(sent_.empty()) << "a failed command sends nothing";
}

}  // namespace
