// The update engine on the HID transport and the fake bus, with a scripted meter that answers
// the update commands: firmware and user records, image blocks under the credit window,
// progress and done events, malformed images, refusals, out-of-order replies and the traffic
// of other meters.
#include <gtest/gtest.h>

#include <numeric>

#include "FakeHidBus.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MALTupdate.h"
#include "MalClock.h"
#include "MalRunLoop.h"

using vantrel::usb::FakeHidBus;
using vantrel::usb::HidDeviceInfo;
using vantrel::usb::HidReport;

namespace {

constexpr uint16_t kVid = 0x3A5E;
// The fake bus addresses a meter by this location, while transport calls and events use a small
// id. In these tests the first meter plugged has id 0, and a case that unplugs and plugs again
// expects 0 once more.
constexpr uint32_t kMeterA = 0x14100000;
constexpr uint32_t kMeterB = 0x14200000;

// One update event as the transport callback delivered it. The defaulted equality compares all
// four fields, so a whole vector of events can be checked in one expectation, order included.
struct Event {
  uint32_t id;
  uint32_t code;
  uint32_t p1;
  uint32_t p2;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  // The switch back to decimal is needed because std::hex sticks to the stream, and later numbers
  // in the same failure message would come out in hex.
  return out << "{" << e.id << " ev" << e.code << " " << e.p1 << " " << std::hex << e.p2 << std::dec << "}";
}

// Builds a report as code, payload length, payload. Bytes past the payload stay zero, so
// report(0x39) has length 0 and a zero where a status would be. The payload has to fit behind the
// two leading bytes, as the copy does no bounds check.
HidReport report(uint8_t code, std::vector<uint8_t> payload = {}) {
  HidReport raw{};
  raw[0] = code;
  raw[1] = static_cast<uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), raw.begin() + 2);
  return raw;
}

// Writes little-endian: 0x1234 at offset 4 gives 34 at 4 and 12 at 5. The image must already reach
// past at + 1, since nothing is resized here.
void putU16(std::vector<uint8_t>& image, size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}
void putU32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
// The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted by
// 24 would land in the sign bit of an int. The lower three bytes fit in an int as they are.
uint32_t u32At(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24; }

// An update image: a head with `count` entries of `size` bytes, the firmware length field `fl`,
// fl + 140 firmware bytes from that field on, then `user` bytes. Bytes differ by position.
std::vector<uint8_t> firmwareImage(uint16_t count, uint16_t size, uint32_t fl, size_t user) {
  size_t header = 24 + static_cast<size_t>(count) * size;
  // With count 2, size 16, fl 100 and user 104 the header is 24 + 32 = 56 bytes, the firmware 240
  // and the image 400. The length field is the first four of those 240 bytes, so it is sent along
  // with them.
  std::vector<uint8_t> image(header + fl + 140 + user);
  // The fill must come before the fields are written, or it would overwrite them. Values repeat
  // after 256 bytes, yet neighbouring 62-byte records still differ, so a swapped or doubled record
  // shows up in the comparisons.
  std::iota(image.begin(), image.end(), uint8_t{7});
  putU16(image, 4, count);
  putU16(image, 6, size);
  putU32(image, header, fl);
  return image;
}

// The meter's side: answers every update command as a meter that takes it.
struct ScriptedMeter {
  uint8_t firmwareStatus = 0;   // payload byte of the 0x39 reply
  bool grantPerBlock = false;   // a credit back for every image block
  bool answers = true;
};

// Drives the real transport and update engine through the fake bus on the current run loop. A
// start call writes reports, the bus handler answers them as the scripted meter, the transport
// passes the replies to the engine, and the resulting events collect in events_. Tests then
// compare the written reports and the events. Nothing is complete until run() has emptied the
// loop, and time moves just when a test advances clock_.
class UpdateEngineTest : public ::testing::Test {
 public:  // the case tables act on the fixture
  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    auto bus = std::make_unique<FakeHidBus>(MalRunLoop::current().context());
    bus_ = bus.get();
    // Ownership of the bus moves away here. bus_ is a plain pointer for scripting it and must not
    // be used once TearDown has replaced the bus.
    MALTprogaccess::shared().setBus(std::move(bus));
    MALTupdate::registerEngine();
    transport_.setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
      // The range test relies on the update event codes lying together between these two. Other
      // events are left out, so events_.empty() means no update events, not no events at all.
      if (code >= kTMFwProgress && code <= kTMIsoDone) events_.push_back({id, code, p1, p2});
      // For this event p1 is the number of bytes waiting. They are read and thrown away so that
      // ordinary meter data doesn't pile up during a test.
      if (code == kTMCharAvail) {
        std::vector<uint8_t> sink(p1);
        transport_.read(id, sink.data(), static_cast<int>(p1));
      }
      return 1;
    });
    table_ = matchTable{};
    // The vendor, product and usage values match those plugMeter gives its devices. If one side
    // changes, the other has to follow, or the transport has no matching row for the meter.
    table_.rows[0] = {kVid, 0x3450, 0xFFA7, 0};
    transport_.start(&table_);
  }
  void TearDown() override {
    // The scripted meters were the test's own: they answer nothing more.
    for (uint32_t location : {kMeterA, kMeterB}) bus_->setOutputHandler(location, nullptr);
    transport_.stop();
    MALTransSerialHid::setUpdateFactory(nullptr);
    MALTprogaccess::shared().setBus(nullptr);
    // Work still queued by the shutdown runs here, while the virtual clock is in place. The clock
    // is taken out last for that reason.
    run();
    MalClock::setInstance(nullptr);
  }
  void run() { MalRunLoop::current().runUntilIdle(); }

  // Plugs a meter in, opens it with `credits` and lets `meter` answer its update commands.
  void plugMeter(uint32_t location, uint8_t credits, ScriptedMeter* meter) {
    bus_->plug(HidDeviceInfo{location, kVid, 0x3450, 0x0100}, 0xFFA7, true);
    run();
    input(location, {report(0x35, {1, 0, 0, 0, 'V', 2})});
    input(location, {report(0x31, {1})});
    if (credits > 0) input(location, {report(0x34, {credits})});
    bus_->clearWritten(location);
    bus_->setOutputHandler(location, [this, location, meter](const HidReport& r) {
      if (!meter->answers) return;
      // The reply is queued on the bus and is handled by the run loop, so a whole update plays out
      // as a chain of command and reply within one run(). Command 0x13 has no entry and stays
      // unanswered. An image block 0x1B gets no reply of its own, at most a credit.
      switch (r[0]) {
        case 0x17: bus_->sendInput(location, {report(0x37)}); break;
        case 0x18: bus_->sendInput(location, {report(0x38)}); break;
        case 0x19: bus_->sendInput(location, {report(0x39, {meter->firmwareStatus})}); break;
        case 0x10: bus_->sendInput(location, {report(0x23)}); break;
        case 0x11: bus_->sendInput(location, {report(0x24)}); break;
        case 0x12: bus_->sendInput(location, {report(0x25)}); break;
        case 0x1A: bus_->sendInput(location, {report(0x3A)}); break;
        case 0x1B:
          if (meter->grantPerBlock) bus_->sendInput(location, {report(0x22, {1})});
          break;
        default: break;
      }
    });
  }
  // Runs the loop after delivering the batch, so everything the reports set off, including the
  // scripted replies to it, is finished on return.
  void input(uint32_t location, std::vector<HidReport> batch) {
    bus_->sendInput(location, std::move(batch));
    run();
  }
  // Reading also clears: a second call returns what was written since the first. Several tests
  // call it just to drop reports they don't want to see in the next check.
  std::vector<HidReport> sent(uint32_t location = kMeterA) {
    auto reports = bus_->written(location);
    bus_->clearWritten(location);
    return reports;
  }
  static std::vector<int> codes(const std::vector<HidReport>& reports) {
    std::vector<int> out;
    for (const HidReport& r : reports) out.push_back(r[0]);
    return out;
  }
  // Payload lengths of the reports with one of `wanted` codes, and their payloads joined.
  static std::vector<int> lengths(const std::vector<HidReport>& reports, std::vector<int> wanted,
                                  std::vector<uint8_t>* joined = nullptr, size_t skip = 0) {
    std::vector<int> out;
    for (const HidReport& r : reports) {
      if (std::find(wanted.begin(), wanted.end(), r[0]) == wanted.end()) continue;
      out.push_back(r[1]);
      if (joined) joined->insert(joined->end(), r.begin() + 2 + static_cast<long>(skip), r.begin() + 2 + r[1]);
    }
    return out;
  }
  // Null when no update is held, and also when the held update is of another type, so tests check
  // it before using state() or window().
  MALTupdate* engine() { return dynamic_cast<MALTupdate*>(transport_.runningUpdate()); }
  std::vector<uint32_t> progress(uint32_t code) {
    std::vector<uint32_t> out;
    for (const Event& e : events_) {
      if (e.code == code) out.push_back(e.p1);
    }
    return out;
  }
  std::vector<Event> dones() {
    std::vector<Event> out;
    for (const Event& e : events_) {
      if (e.code == kTMFwDone || e.code == kTMIsoDone) out.push_back(e);
    }
    return out;
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeHidBus* bus_ = nullptr;
  MALTransSerialHid transport_;
  matchTable table_;
  std::vector<Event> events_;
};

// Follows complete updates through the record sizes, the closing commands and the percentages.
// Records hold up to 62 bytes, and the last one of a part has its own code: 240 firmware bytes go
// as 62, 62, 62 with 0x18 and 54 with 0x19. The entry table and head are not sent.
TEST_F(UpdateEngineTest, FirmwareAndUserPartsAreSentInRecords) {
  struct Case {
    const char* name;
    uint16_t count, size;
    uint32_t fl;
    size_t user;
    std::vector<int> firmwareRecords;  // 0x18 ... then the last 0x19
    std::vector<int> userRecords;      // 0x11 ... then the last 0x12
    std::vector<uint32_t> percents;
  };
  for (const Case& c : std::vector<Case>{
           {"worked example", 2, 16, 100, 104, {62, 62, 62, 54}, {62, 42}, {1, 18, 36, 54, 69, 87, 100}},
           {"parts on record boundaries", 0, 0, 46, 62, {62, 62, 62}, {62}, {1, 25, 50, 75, 100}},
           {"firmware only", 1, 3, 0, 0, {62, 62, 16}, {}, {1, 44, 88, 100}},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedMeter meter;
    plugMeter(kMeterA, 8, &meter);
    events_.clear();
    std::vector<uint8_t> image = firmwareImage(c.count, c.size, c.fl, c.user);
    size_t header = 24 + static_cast<size_t>(c.count) * c.size;
    ASSERT_EQ(0, transport_.startFirmwareUpdate(0, image.data(), static_cast<int>(image.size())));
    run();
    std::vector<HidReport> out = sent();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(0x17, out[0][0]);
    EXPECT_EQ(4, out[0][1]);
    EXPECT_EQ(image.size(), u32At(&out[0][2])) << "the start carries the whole image length";

    std::vector<uint8_t> firmware, user;
    EXPECT_EQ(c.firmwareRecords, lengths(out, {0x18, 0x19}, &firmware));
    // Index 0 is the start command, so the last firmware record sits at the index equal to the
    // number of records.
    EXPECT_EQ(0x19, codes(out)[c.firmwareRecords.size()]) << "the last firmware record";
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + static_cast<long>(header),
                                   image.begin() + static_cast<long>(header + c.fl + 140)),
              firmware);
    EXPECT_EQ(c.userRecords, lengths(out, {0x11, 0x12}, &user));
    EXPECT_EQ(std::vector<uint8_t>(image.end() - static_cast<long>(c.user), image.end()), user);
    if (c.user > 0) {
      std::vector<HidReport> starts;
      for (const HidReport& r : out) if (r[0] == 0x10) starts.push_back(r);
      ASSERT_EQ(1u, starts.size());
      EXPECT_EQ(8, starts[0][1]);
      EXPECT_EQ(c.user, u32At(&starts[0][2]));
      EXPECT_EQ(0u, u32At(&starts[0][6]));
      EXPECT_EQ(0x12, codes(out)[out.size() - 2]);
      EXPECT_EQ(0x13, codes(out).back()) << "a reboot ends an update with a user part";
    } else {
      EXPECT_EQ(0x19, codes(out).back()) << "no user part and no reboot";
    }
    EXPECT_EQ(c.percents, progress(kTMFwProgress));
    EXPECT_EQ((std::vector<Event>{{0, kTMFwDone, 1, 0}}), dones());
    EXPECT_EQ(nullptr, transport_.runningUpdate()) << "a finished update is discarded";
    // The next case plugs the same location as a fresh meter with its own script and credits.
    bus_->unplug(kMeterA);
    run();
  }
}

TEST_F(UpdateEngineTest, ProgressOfALargeFirmwareNeverGoesBack) {
  ScriptedMeter meter;
  plugMeter(kMeterA, 8, &meter);
  // 9140 bytes make 148 records of about 0.68 % each. No step can skip a percent, and repeats must
  // be dropped, which leaves exactly 1 to 100. It also shows that firmware records take no
  // credits: 148 go out on the 8 given, with no grant.
  std::vector<uint8_t> image = firmwareImage(0, 0, 9000, 0);  // the first records are below 1 %
  ASSERT_EQ(0, transport_.startFirmwareUpdate(0, image.data(), static_cast<int>(image.size())));
  run();
  std::vector<uint32_t> percents = progress(kTMFwProgress);
  ASSERT_EQ(100u, percents.size());
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(i + 1, percents[i]);
}

// Each image breaks one length rule, and the start call must return -1 with no report written, no
// event raised and no update left behind.
TEST_F(UpdateEngineTest, MalformedFirmwareImagesAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  std::vector<uint8_t> entriesBeyondEnd = firmwareImage(2, 16, 0, 0);
  // 24 + 2000 * 16 = 32024 lies far beyond the 196 bytes of the image.
  putU16(entriesBeyondEnd, 4, 2000);
  std::vector<uint8_t> firmwareBeyondEnd = firmwareImage(2, 16, 100, 0);
  // Offset 56 is the length field behind 24 + 2 * 16 header bytes. A length of 101 asks for 241
  // bytes where 240 are left, so the image is short by a single byte.
  putU32(firmwareBeyondEnd, 56, 101);
  std::vector<uint8_t> wrappingLength = firmwareImage(2, 16, 100, 0);
  putU32(wrappingLength, 56, 0xFFFFFFFF - 77);  // + 140 wraps to 62 in 32 bits
  // The entries end at 56 and the image at 59, one byte too few for the four-byte length field.
  // Reading the field before checking would run past the buffer.
  std::vector<uint8_t> noLengthField(24 + 32 + 3, 0);
  putU16(noLengthField, 4, 2);
  putU16(noLengthField, 6, 16);
  std::vector<uint8_t> hugeEntries = firmwareImage(0, 0, 0, 0);
  // 65535 * 65535 is 4294836225, which fits in 32 unsigned bits but turns negative in a signed
  // 32-bit product and could then pass a simple size comparison.
  putU16(hugeEntries, 4, 0xFFFF);
  putU16(hugeEntries, 6, 0xFFFF);
  for (const Case& c : std::vector<Case>{{"shorter than the head", std::vector<uint8_t>(23, 0)},
                                         {"entries beyond the end", entriesBeyondEnd},
                                         {"firmware beyond the end", firmwareBeyondEnd},
                                         {"length that wraps", wrappingLength},
                                         {"no room for the length field", noLengthField},
                                         {"entry table of 4 GB", hugeEntries},
                                         {"empty", {}}}) {
    SCOPED_TRACE(c.name);
    ScriptedMeter meter;
    plugMeter(kMeterA, 8, &meter);
    events_.clear();
    EXPECT_EQ(-1, transport_.startFirmwareUpdate(0, c.image.data(), static_cast<int>(c.image.size())));
    run();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(nullptr, transport_.runningUpdate());
    EXPECT_TRUE(events_.empty());
    bus_->unplug(kMeterA);
    run();
  }
  ScriptedMeter meter;
  plugMeter(kMeterA, 8, &meter);
  std::vector<uint8_t> good = firmwareImage(2, 16, 100, 0);
  EXPECT_EQ(0, transport_.startFirmwareUpdate(0, good.data(), static_cast<int>(good.size())))
      << "a refused image leaves the transport free";
}

// A nonzero status in the 0x39 reply ends the update at once. The image does have a user part of
// 104 bytes, so the missing 0x10 and 0x13 come from the refusal and not from the image.
TEST_F(UpdateEngineTest, RefusedFirmwareEndsAsFailedWithoutTheUserPartOrAReboot) {
  ScriptedMeter meter;
  meter.firmwareStatus = 3;
  plugMeter(kMeterA, 8, &meter);
  std::vector<uint8_t> image = firmwareImage(2, 16, 100, 104);
  ASSERT_EQ(0, transport_.startFirmwareUpdate(0, image.data(), static_cast<int>(image.size())));
  run();
  EXPECT_EQ((std::vector<int>{0x17, 0x18, 0x18, 0x18, 0x19}), codes(sent()));
  EXPECT_EQ((std::vector<Event>{{0, kTMFwDone, 0, kUpdateFailed}}), dones());
  EXPECT_EQ(nullptr, transport_.runningUpdate());
}

// A block's payload is a two-byte number, low byte first, and up to 60 data bytes, so 120 bytes
// need two data blocks and an empty closing one. The three blocks take three of the five credits
// and leave a window of 2. Unlike a finished firmware update, the engine can still be queried
// afterwards.
TEST_F(UpdateEngineTest, ImageBlocksGoOutUnderTheCreditWindow) {
  ScriptedMeter meter;
  plugMeter(kMeterA, 5, &meter);
  std::vector<uint8_t> image(120);
  std::iota(image.begin(), image.end(), uint8_t{1});
  ASSERT_EQ(0, transport_.startIsoUpdate(0, image.data(), 120));
  run();
  std::vector<HidReport> out = sent();
  ASSERT_EQ((std::vector<int>{0x1A, 0x1B, 0x1B, 0x1B}), codes(out));
  EXPECT_EQ(12, out[0][1]);
  EXPECT_EQ((std::vector<uint32_t>{0, 120, 0}), (std::vector<uint32_t>{u32At(&out[0][2]), u32At(&out[0][6]), u32At(&out[0][10])}));
  std::vector<uint8_t> data;
  EXPECT_EQ((std::vector<int>{62, 62, 2}), lengths(out, {0x1B}, &data, 2)) << "the last block is the empty closing one";
  EXPECT_EQ(image, data);
  for (int block = 0; block < 3; ++block) EXPECT_EQ(block, out[1 + block][2] | out[1 + block][3] << 8);
  EXPECT_EQ((std::vector<Event>{{0, kTMIsoProgress, 50, 0}, {0, kTMIsoProgress, 100, 0}, {0, kTMIsoDone, 100, 0}}),
            events_);
  ASSERT_NE(nullptr, engine());
  EXPECT_EQ(2u, engine()->window());
}

TEST_F(UpdateEngineTest, ImageWaitsForCreditGrants) {
  ScriptedMeter meter;
  plugMeter(kMeterA, 2, &meter);
  uint8_t text[124] = {};
  // 124 bytes fill two reports of 62, which uses up both credits before the image starts. The
  // start command 0x1A still goes out, so it needs no credit.
  transport_.write(0, text, sizeof text);  // takes both credits
  sent();
  std::vector<uint8_t> image(150, 0x5A);
  ASSERT_EQ(0, transport_.startIsoUpdate(0, image.data(), 150));
  run();
  EXPECT_EQ(std::vector<int>{0x1A}, codes(sent())) << "no credit, no block";
  input(kMeterA, {report(0x22, {1})});
  EXPECT_EQ(std::vector<int>{0x1B}, codes(sent()));
  // From here one grant is enough for the rest: each block sent earns the credit for the next. 150
  // bytes are blocks of 60, 60 and 30 data bytes plus the closing one, and progress is 60/150 =
  // 40, then 80, then 100.
  meter.grantPerBlock = true;
  input(kMeterA, {report(0x22, {1})});
  EXPECT_EQ((std::vector<int>{62, 32, 2}), lengths(sent(), {0x1B})) << "each grant lets one more block out";
  EXPECT_EQ((std::vector<uint32_t>{40, 80, 100}), progress(kTMIsoProgress));
}

TEST_F(UpdateEngineTest, EmptyImageIsRefused) {
  ScriptedMeter meter;
  plugMeter(kMeterA, 5, &meter);
  uint8_t none[1] = {};
  EXPECT_EQ(-1, transport_.startIsoUpdate(0, none, 0));
  run();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(nullptr, transport_.runningUpdate());
}

// Each reply is accepted just in the state that waits for it. While the engine waits for 0x37, the
// replies to later steps must neither send a report nor raise an event. The right reply then
// releases a single record, as the following one waits for 0x38.
TEST_F(UpdateEngineTest, RepliesOutOfOrderChangeNothing) {
  ScriptedMeter meter;
  meter.answers = false;
  plugMeter(kMeterA, 8, &meter);
  std::vector<uint8_t> image = firmwareImage(0, 0, 10, 0);
  ASSERT_EQ(0, transport_.startFirmwareUpdate(0, image.data(), static_cast<int>(image.size())));
  run();
  sent();
  input(kMeterA, {report(0x38)});
  input(kMeterA, {report(0x39)});
  input(kMeterA, {report(0x25)});
  input(kMeterA, {report(0x3A)});
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(events_.empty());
  ASSERT_NE(nullptr, engine());
  EXPECT_EQ(MALTupdate::kStateFWStart, engine()->state());
  input(kMeterA, {report(0x37)});
  EXPECT_EQ(std::vector<int>{0x18}, codes(sent())) << "the right reply moves it on";
  EXPECT_EQ(MALTupdate::kStateFWRecords, engine()->state());
}

TEST_F(UpdateEngineTest, TrafficOfAnotherMeterLeavesTheUpdateRunning) {
  ScriptedMeter meterA, meterB;
  meterA.answers = false;
  plugMeter(kMeterA, 4, &meterA);
  plugMeter(kMeterB, 4, &meterB);
  std::vector<uint8_t> image(300, 0x11);
  ASSERT_EQ(0, transport_.startIsoUpdate(0, image.data(), 300));
  input(kMeterA, {report(0x3A)});
  // The start command and four blocks, which use up the four credits. 300 bytes need five data
  // blocks and a closing one, so two blocks are still held back when the other meter's reports
  // arrive.
  EXPECT_EQ(5u, sent(kMeterA).size());
  // The other meter sends data, an error, a credit grant and update replies, then leaves.
  input(kMeterB, {report(0x20, {'h', 'i'})});
  input(kMeterB, {report(0x30, {1})});
  input(kMeterB, {report(0x22, {4})});
  input(kMeterB, {report(0x37)});
  bus_->unplug(kMeterB);
  run();
  EXPECT_TRUE(sent(kMeterA).empty()) << "another meter's grant is not this update's credit";
  ASSERT_NE(nullptr, engine());
  EXPECT_TRUE(engine()->running());
  EXPECT_TRUE(dones().empty());
  EXPECT_EQ(0u, engine()->window());
  EXPECT_EQ(-1, transport_.startFirmwareUpdate(1, image.data(), 300)) << "a second update is refused";
  meterA.grantPerBlock = true;
  // This grant releases the fifth data block; the credit returned for that block releases the
  // closing one, and the update is done.
  input(kMeterA, {report(0x22, {1})});
  EXPECT_EQ((std::vector<Event>{{0, kTMIsoDone, 100, 0}}), dones());
}

// Each case stops the update after its first record or block, lets one event happen and expects a
// single failed end. A failed firmware update reports 0 in p1, while a failed image reports the
// percentage reached: one block of 60 out of 240 bytes is 25.
TEST_F(UpdateEngineTest, TheMetersOwnEventsEndTheUpdateAsFailed) {
  struct Case {
    const char* name;
    bool iso;
    std::function<void(UpdateEngineTest&)> happen;
    Event done;
  };
  for (const Case& c : std::vector<Case>{
           {"unplugged mid firmware", false, [](UpdateEngineTest& t) { t.bus_->unplug(kMeterA); t.run(); },
            {0, kTMFwDone, 0, kUpdateFailed}},
           {"error reply mid firmware", false, [](UpdateEngineTest& t) { t.input(kMeterA, {report(0x30, {2})}); },
            {0, kTMFwDone, 0, kUpdateFailed}},
           {"report send fails", false,
            [](UpdateEngineTest& t) {
              // The failure is armed before the 0x38 reply, because that reply makes the engine
              // write its next record, and that write is the one that fails.
              t.bus_->failWrites(kMeterA, vantrel::usb::kHidErrGeneral);
              t.input(kMeterA, {report(0x38)});
            },
            {0, kTMFwDone, 0, kUpdateFailed}},
           {"unplugged mid image", true, [](UpdateEngineTest& t) { t.bus_->unplug(kMeterA); t.run(); },
            {0, kTMIsoDone, 25, kUpdateFailed}},
           {"error reply mid image", true, [](UpdateEngineTest& t) { t.input(kMeterA, {report(0x30, {2})}); },
            {0, kTMIsoDone, 25, kUpdateFailed}},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedMeter meter;
    meter.answers = false;
    plugMeter(kMeterA, 1, &meter);
    events_.clear();
    std::vector<uint8_t> image = c.iso ? std::vector<uint8_t>(240, 3) : firmwareImage(0, 0, 200, 0);
    ASSERT_EQ(0, c.iso ? transport_.startIsoUpdate(0, image.data(), 240)
                       : transport_.startFirmwareUpdate(0, image.data(), static_cast<int>(image.size())));
    input(kMeterA, {report(c.iso ? 0x3A : 0x37)});
    c.happen(*this);
    EXPECT_EQ(std::vector<Event>{c.done}, dones());
    // An ended update may still be held by the transport; what counts is that it no longer runs.
    if (transport_.runningUpdate() != nullptr) {
      EXPECT_FALSE(transport_.runningUpdate()->running());
    }
    // Unplugging after the update has ended must not raise a second done event. Write failures are
    // switched off first so that they don't carry over into the next case at this location.
    bus_->failWrites(kMeterA, 0);
    bus_->unplug(kMeterA);
    run();
    EXPECT_EQ(1u, dones().size()) << "one end only";
  }
}

// A meter that stops answering mid-update: after 30 s without a reply or credit grant the update
// ends as failed, and the transport takes the next update.
TEST_F(UpdateEngineTest, AMeterThatFallsSilentEndsTheUpdateAsFailedAfterThirtySeconds) {
  struct Case {
    const char* name;
    bool iso;
    Event done;
  };
  for (const Case& c : std::vector<Case>{{"firmware", false, {0, kTMFwDone, 0, kUpdateFailed}},
                                         {"image", true, {0, kTMIsoDone, 25, kUpdateFailed}}}) {
    SCOPED_TRACE(c.name);
    ScriptedMeter meter;
    meter.answers = false;
    plugMeter(kMeterA, 1, &meter);
    events_.clear();
    std::vector<uint8_t> image = c.iso ? std::vector<uint8_t>(240, 3) : firmwareImage(0, 0, 200, 0);
    auto start = [&] {
      return c.iso ? transport_.startIsoUpdate(0, image.data(), 240)
                   : transport_.startFirmwareUpdate(0, image.data(), static_cast<int>(image.size()));
    };
    ASSERT_EQ(0, start());
    input(kMeterA, {report(c.iso ? 0x3A : 0x37)});  // the meter's last answer
    // Time moves in one-second steps with the loop run after each, so timers that have come due
    // get their turn as they would in real time. The silence is counted from the last answer
    // above, not from the start of the update.
    for (int second = 0; second < 29; ++second) {
      clock_->advance(1000);
      run();
    }
    EXPECT_TRUE(dones().empty()) << "29 s of silence are not yet a failure";
    EXPECT_EQ(-1, start()) << "the running update holds the transport";
    // Leaves some room after the thirtieth second, since the exact tick on which the timeout is
    // noticed is not part of the check. The loop stops at the first done event.
    for (int second = 0; second < 10 && dones().empty(); ++second) {
      clock_->advance(1000);
      run();
    }
    EXPECT_EQ(std::vector<Event>{c.done}, dones());

    // The meter answers again: the next update is taken and runs to its end.
    meter.answers = true;
    meter.grantPerBlock = true;
    events_.clear();
    ASSERT_EQ(0, start());
    input(kMeterA, {report(0x22, {4})});  // credit for the image's blocks
    ASSERT_EQ(1u, dones().size());
    EXPECT_EQ(0u, dones()[0].p2) << "done, not failed";
    bus_->unplug(kMeterA);
    run();
  }
}

// 100 bytes go out as blocks of 60 and 40 plus the closing one, so the update is already done when
// the meter disappears. The unplug must then add no failed event to the one that reported 100.
TEST_F(UpdateEngineTest, ImageThatSentItsLastBlockEndsQuietlyWhenTheMeterRestarts) {
  ScriptedMeter meter;
  meter.grantPerBlock = true;
  plugMeter(kMeterA, 4, &meter);
  std::vector<uint8_t> image(100, 9);
  ASSERT_EQ(0, transport_.startIsoUpdate(0, image.data(), 100));
  run();
  bus_->unplug(kMeterA);
  run();
  EXPECT_EQ((std::vector<Event>{{0, kTMIsoDone, 100, 0}}), dones());
}

}  // namespace
