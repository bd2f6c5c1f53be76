// The HID transport on the fake bus: take-on, the version and open handshake, credit flow
// control, text in and out, joined data reports, errors, send failures and removal.
#include <gtest/gtest.h>

#include <thread>

#include "FakeHidBus.h"
#include "MALTprogaccess.h"
#include "MALTransSerialHid.h"
#include "MalClock.h"
#include "MalRunLoop.h"

using vantrel::usb::FakeHidBus;
using vantrel::usb::HidDeviceInfo;
using vantrel::usb::HidReport;

namespace {

constexpr uint16_t kVid = 0x3A5E;
constexpr uint32_t kLocation = 0x14100000;
constexpr uint32_t kOther = 0x14200000;

struct Event {
  uint32_t id;
  uint32_t code;
  uint32_t p1;
  uint32_t p2;
  bool operator==(const Event&) const = default;
};

// A report is the code, the payload length and then up to 62 payload bytes; the rest stays zero.
// The copy is cut at 62, but the length byte is the payload's own size, so callers should keep to
// 62 bytes to get a consistent report.
HidReport report(uint8_t code, std::vector<uint8_t> payload = {}) {
  HidReport raw{};
  raw[0] = code;
  raw[1] = static_cast<uint8_t>(payload.size());
  std::copy(payload.begin(), payload.begin() + std::min<size_t>(payload.size(), 62), raw.begin() + 2);
  return raw;
}

HidReport data(size_t length, uint8_t fill) { return report(0x20, std::vector<uint8_t>(length, fill)); }

class RecordingUpdate : public DeviceUpdate {
 public:
  struct Call {
    int kind, code;
    uint32_t status;
  };
  // Records what the transport passes on to a running update. Since running() stays true, the
  // transport goes on treating the update as active and refuses another one.
  void updateEvent(uint32_t, int kind, int code, uint32_t status) override { calls.push_back({kind, code, status}); }
  bool running() const override { return true; }
  std::vector<Call> calls;
};

class HidTransportTest : public ::testing::Test {
 protected:
  // With the virtual clock, waits end only when a test advances it, never through real time. The
  // bus goes to the shared access object, which owns it from then on; bus_ is valid until TearDown
  // replaces it.
  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    auto bus = std::make_unique<FakeHidBus>(MalRunLoop::current().context());
    bus_ = bus.get();
    MALTprogaccess::shared().setBus(std::move(bus));
    transport_.setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
      events_.push_back({id, code, p1, p2});
      if (code == kTMCharAvail) {
        std::vector<uint8_t> buffer(p1);
        int got = transport_.read(id, buffer.data(), static_cast<int>(p1));
        received_.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(std::max(got, 0)));
        // Noting the credits at the moment of delivery lets a test prove whether a credit grant in
        // the same batch was handled before or after the data.
        creditsAtData_.push_back(MALTprogaccess::shared().getDevWindow(id));
      }
      // The answer to kTMVersion steers the handshake: 0 lets the open request follow at once, and
      // 1 makes the transport wait first.
      return code == kTMVersion ? versionAnswer_ : 1;
    });
    table_ = matchTable{};
    table_.rows[0] = {kVid, 0x3450, 0xFFA7, 0};
    table_.rows[3] = {kVid, 0x3460, 0xFFA7, 0};
  }
  // The transport stops while the bus is still there, because closing a meter writes to it. The
  // factory, the bus and the clock are shared by the whole process and would otherwise carry over
  // into the next test.
  void TearDown() override {
    transport_.stop();
    MALTransSerialHid::setUpdateFactory(nullptr);
    MALTprogaccess::shared().setBus(nullptr);
    run();
    MalClock::setInstance(nullptr);
  }
  void run() { MalRunLoop::current().runUntilIdle(); }
  void plug(uint32_t location = kLocation, uint16_t pid = 0x3450, bool opens = true) {
    bus_->plug(HidDeviceInfo{location, kVid, pid, 0x0100}, 0xFFA7, opens);
    run();
  }
  void input(std::vector<HidReport> batch, uint32_t location = kLocation) {
    bus_->sendInput(location, std::move(batch));
    run();
  }
  // Codes of the reports written to the device since the last call.
  std::vector<int> written(uint32_t location = kLocation) {
    std::vector<int> codes;
    for (const HidReport& r : bus_->written(location)) codes.push_back(r[0]);
    bus_->clearWritten(location);
    return codes;
  }
  // Takes a meter on and opens it with channel 1 and the given credit maximum.
  void openMeter(uint8_t credits, uint32_t location = kLocation) {
    // Plays the device's side of the handshake: 0x35 answers the version request, 0x31 opens
    // channel 1 and 0x34 sets the credit maximum. With 0 credits the last report is left out, so
    // text written later is held. The final written() discards the transport's own requests, so a
    // test starts with an empty record.
    input({report(0x35, {1, 0, 0, 0, 'V', '1', 2})}, location);
    input({report(0x31, {1})}, location);
    if (credits > 0) input({report(0x34, {credits})}, location);
    written(location);
  }
  // A free slot has location 0, so slotOf(0) finds the first free one, and -1 means that no slot
  // has the location.
  int slotOf(uint32_t location) {
    for (int i = 0; i < kProgSlots; ++i) {
      if (MALTprogaccess::shared().slot(static_cast<uint32_t>(i))->location == location) return i;
    }
    return -1;
  }
  bool sawEvent(uint32_t code) {
    return std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.code == code; });
  }
  RecordingUpdate* startRecordingUpdate() {
    // The factory fills made through a reference, so the update must be created before
    // startFirmwareUpdate returns. The transport owns the update; the pointer handed back is only
    // for looking at the recorded calls.
    RecordingUpdate* made = nullptr;
    MALTransSerialHid::setUpdateFactory([&made](MALTransSerialHid&, uint32_t, const uint8_t*, int, bool) {
      auto update = std::make_unique<RecordingUpdate>();
      made = update.get();
      return update;
    });
    uint8_t image[4] = {};
    EXPECT_EQ(0, transport_.startFirmwareUpdate(0, image, 4));
    return made;
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeHidBus* bus_ = nullptr;
  MALTransSerialHid transport_;
  matchTable table_;
  std::vector<Event> events_;
  std::string received_;
  std::vector<int> creditsAtData_;
  int versionAnswer_ = 0;
};

TEST_F(HidTransportTest, DevicesPresentAtStartAndLaterAreTakenOn) {
  plug(kLocation);
  transport_.start(&table_);
  EXPECT_EQ((std::vector<int>{0x05, 0x15}), written(kLocation)) << "taken on inside start";
  plug(kOther);
  EXPECT_EQ((std::vector<int>{0x05, 0x15}), written(kOther));
  EXPECT_EQ(0, slotOf(kLocation));
  EXPECT_EQ(1, slotOf(kOther));
  // Neither a product outside the match table nor a device at location 0 may use up a slot. With
  // two meters taken on, the first free slot must still be 2.
  bus_->plug(HidDeviceInfo{0x14300000, kVid, 0x9999, 0});
  run();
  EXPECT_EQ(-1, slotOf(0x14300000)) << "a device of no match row is ignored";
  bus_->plug(HidDeviceInfo{0, kVid, 0x3450, 0});
  run();
  EXPECT_TRUE(written(0).empty()) << "a device without a location is not taken on";
  EXPECT_EQ(2, slotOf(0)) << "and leaves the free slots free";
}

TEST_F(HidTransportTest, MeterThatMustRebootGetsItAfterAWaitOnTheRunLoop) {
  transport_.start(&table_);
  // This product gets a single 0x13 in place of the 0x05 and 0x15 sent to the other one. One
  // millisecond before the wait ends nothing may be sent, and the last millisecond releases it.
  plug(kLocation, 0x3460);
  EXPECT_TRUE(written().empty());
  clock_->advance(kProgWaitMs - 1);
  run();
  EXPECT_TRUE(written().empty());
  clock_->advance(1);
  run();
  EXPECT_EQ(std::vector<int>{0x13}, written());
}

TEST_F(HidTransportTest, VersionReplyModes) {
  struct Case {
    std::vector<uint8_t> payload;
    std::vector<int> sent;
  };
  // A 'B' at index 4 of the payload stops the handshake after 0x04, so no open request (0x01)
  // follows. The other payloads lead to an open, including one of only 3 bytes and an empty one,
  // so index 4 must not be read without checking the length. The version event is sent in each
  // case.
  for (const Case& c : std::vector<Case>{
           {{0, 0, 0, 0, 'B', 'L', 1}, {0x04}},
           {{0, 0, 0, 0, 'A', 7}, {0x04, 0x01}},
           {{0, 0, 0, 0, 'A', 0}, {0x04, 0x01}},
           {{0, 0, 3}, {0x04, 0x01}},
           {{}, {0x04, 0x01}},
       }) {
    SCOPED_TRACE(c.payload.size());
    transport_.start(&table_);
    plug();
    written();
    events_.clear();
    input({report(0x35, c.payload)});
    EXPECT_EQ(c.sent, written());
    EXPECT_EQ((std::vector<Event>{{0, kTMVersion, 0, 0}}), events_);
    transport_.stop();
    bus_->unplug(kLocation);
    run();
  }
}

TEST_F(HidTransportTest, OpenWaitsWhenADriverStillExists) {
  versionAnswer_ = 1;
  transport_.start(&table_);
  plug();
  written();
  // The 0x04 goes out at once; only the open request is put off, until the clock has moved by the
  // full wait.
  input({report(0x35, {0, 0, 0, 0, 'A', 2})});
  EXPECT_EQ(std::vector<int>{0x04}, written());
  clock_->advance(kProgWaitMs);
  run();
  EXPECT_EQ(std::vector<int>{0x01}, written());
}

TEST_F(HidTransportTest, OpenReplySetsTheChannelAndReportsTheAttachOnce) {
  transport_.start(&table_);
  plug();
  input({report(0x35, {0, 0, 0, 0, 'A', 2}), report(0x34, {10})});
  events_.clear();
  // The channel in the open reply selects the code of the text reports: 2 gives 0xA1 and 1 gives
  // 0x61. A second reply changes the channel of an open meter without a second attach event.
  input({report(0x31, {2})});
  EXPECT_EQ((std::vector<Event>{{0, kTMAttach, 0, 0}}), events_);
  bus_->clearWritten(kLocation);
  uint8_t text[] = "x";
  transport_.write(0, text, 1);
  EXPECT_EQ(std::vector<int>{0xA1}, written());
  input({report(0x31, {1})});
  transport_.write(0, text, 1);
  EXPECT_EQ(std::vector<int>{0x61}, written());
  EXPECT_EQ(1u, events_.size()) << "no second attach";
}

TEST_F(HidTransportTest, OpenReplyWithoutChannelIsAnError) {
  transport_.start(&table_);
  plug();
  // Channel 0 and a reply with no payload are treated alike: an error event and no attach.
  for (auto payload : {std::vector<uint8_t>{0}, std::vector<uint8_t>{}}) {
    events_.clear();
    input({report(0x31, payload)});
    EXPECT_EQ((std::vector<Event>{{0, kTMError, kTMErrorValue, kTMIOError}}), events_);
  }
}

TEST_F(HidTransportTest, TextWaitsForCreditAndGoesOutInOrderWhenGranted) {
  transport_.start(&table_);
  plug();
  input({report(0x35, {0, 0, 0, 0, 'A', 2}), report(0x31, {1})});
  written();
  RecordingUpdate* update = startRecordingUpdate();
  ASSERT_NE(nullptr, update);
  std::vector<uint8_t> text(130);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i);
  // Held text still counts as a successful write. The 0x34 report sets the credits to 8 but sends
  // nothing; the 0x22 grant is what releases the text. The grant of 1 cannot lift the credits
  // above 8, and the three reports of 62, 62 and 6 bytes leave 5.
  EXPECT_EQ(0, transport_.write(0, text.data(), 130));
  EXPECT_TRUE(written().empty()) << "no credit before the credit maximum";
  input({report(0x34, {8})});
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(8, MALTprogaccess::shared().getDevWindow(0));
  input({report(0x22, {1})});
  auto sent = bus_->written(kLocation);
  ASSERT_EQ(3u, sent.size());
  std::vector<uint8_t> joined;
  for (const HidReport& r : sent) {
    EXPECT_EQ(0x61, r[0]);
    joined.insert(joined.end(), r.begin() + 2, r.begin() + 2 + r[1]);
  }
  EXPECT_EQ(62, sent[0][1]);
  EXPECT_EQ(62, sent[1][1]);
  EXPECT_EQ(6, sent[2][1]);
  EXPECT_EQ(text, joined);
  EXPECT_EQ(5, MALTprogaccess::shared().getDevWindow(0));
  ASSERT_EQ(1u, update->calls.size());
  EXPECT_EQ(0x22, update->calls[0].kind);
  // The update is told the size of the grant and the credits left once the held text has gone out,
  // so status is 5 and not 8.
  EXPECT_EQ(1, update->calls[0].code);
  EXPECT_EQ(5u, update->calls[0].status);
}

TEST_F(HidTransportTest, TextWrittenWhileReportsWaitGoesBehindThem) {
  transport_.start(&table_);
  plug();
  input({report(0x35, {0, 0, 0, 0, 'A', 2}), report(0x31, {1})});
  written();
  std::vector<uint8_t> first(70, 'a'), second(5, 'b');
  transport_.write(0, first.data(), 70);  // held: no credit yet
  input({report(0x34, {8})});            // credit, but nothing is sent
  EXPECT_TRUE(written().empty());
  // Credits are available by now, yet this text must queue, since reports are still held. The 70
  // bytes make two 'a' reports, so the first payload bytes read "aab" once a grant arrives.
  transport_.write(0, second.data(), 5);
  EXPECT_TRUE(written().empty()) << "the later text must not overtake the held text";
  input({report(0x22, {1})});
  std::string order;
  for (const HidReport& r : bus_->written(kLocation)) order.push_back(static_cast<char>(r[2]));
  EXPECT_EQ("aab", order);
}

TEST_F(HidTransportTest, WritesAreCutInto62ByteReports) {
  transport_.start(&table_);
  plug();
  openMeter(10);
  struct Case {
    int length;
    std::vector<int> sizes;
  };
  for (const Case& c : std::vector<Case>{{100, {62, 38}}, {0, {}}, {62, {62}}, {63, {62, 1}}}) {
    // The buffer has at least one byte, so the case of length 0 still passes a valid pointer; it
    // must send nothing. The grant after each case refills the credits to the maximum of 10, so no
    // case runs short.
    std::vector<uint8_t> text(static_cast<size_t>(std::max(c.length, 1)), 'a');
    EXPECT_EQ(0, transport_.write(0, text.data(), c.length));
    std::vector<int> sizes;
    for (const HidReport& r : bus_->written(kLocation)) sizes.push_back(r[1]);
    bus_->clearWritten(kLocation);
    EXPECT_EQ(c.sizes, sizes) << c.length;
    input({report(0x22, {10})});
  }
}

TEST_F(HidTransportTest, CreditsNeverExceedTheMaximum) {
  transport_.start(&table_);
  plug();
  openMeter(4);
  // Sixty-two bytes of text cost one credit, and a grant larger than the maximum is cut to it: 4
  // credits plus 200 stay 4. For id 4, which has no meter, the result is -1, so it cannot be
  // mistaken for a meter with 0 credits.
  input({report(0x22, {200})});
  EXPECT_EQ(4, MALTprogaccess::shared().getDevWindow(0));
  EXPECT_EQ(-1, MALTprogaccess::shared().getDevWindow(4));
}

TEST_F(HidTransportTest, ConsecutiveDataReportsOfABatchAreJoined) {
  transport_.start(&table_);
  plug();
  openMeter(2);
  events_.clear();
  // Data reports that follow each other in one batch become one event with 62 + 62 + 10 = 134
  // bytes. Another kind of report between them ends the run, as the second half shows with 5 and 4
  // bytes.
  input({data(62, 'a'), data(62, 'b'), data(10, 'c')});
  ASSERT_EQ(1u, events_.size());
  EXPECT_EQ((Event{0, kTMCharAvail, 134, 0}), events_[0]);
  EXPECT_EQ(std::string(62, 'a') + std::string(62, 'b') + std::string(10, 'c'), received_);

  events_.clear();
  received_.clear();
  input({report(0x22, {0}), data(3, 'x')});  // keep credits known
  events_.clear();
  received_.clear();
  creditsAtData_.clear();
  uint8_t text[] = "q";
  transport_.write(0, text, 1);  // credits 2 -> 1
  input({data(5, 'd'), report(0x22, {1}), data(4, 'e')});
  ASSERT_EQ(2u, events_.size());
  EXPECT_EQ(5u, events_[0].p1);
  EXPECT_EQ(4u, events_[1].p1);
  EXPECT_EQ((std::vector<int>{1, 2}), creditsAtData_) << "the grant is handled between the two deliveries";
  EXPECT_EQ("ddddd" "eeee", received_);
}

TEST_F(HidTransportTest, ReadNeverSpansTwoDeliveries) {
  // Replaces the fixture's callback, which would read the data at once, so that two deliveries of
  // 134 and 7 bytes wait. After 50 bytes are read, a request for 100 returns only the remaining
  // 84; the 7 need a call of their own. An id without a meter reads 0 bytes, not an error.
  transport_.setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
    events_.push_back({id, code, p1, p2});
    return 1;
  });
  transport_.start(&table_);
  plug();
  openMeter(2);
  input({data(62, 'a'), data(62, 'b'), data(10, 'c')});
  input({data(7, 'z')});
  uint8_t buffer[200];
  EXPECT_EQ(50, transport_.read(0, buffer, 50));
  EXPECT_EQ(84, transport_.read(0, buffer, 100));
  EXPECT_EQ(7, transport_.read(0, buffer, 100));
  EXPECT_EQ(0, transport_.read(0, buffer, 100));
  EXPECT_EQ(0, transport_.read(9, buffer, 100));
}

TEST_F(HidTransportTest, ReportsOtherThanTheProtocolsAreErrors) {
  transport_.start(&table_);
  plug();
  openMeter(2);
  struct Case {
    uint8_t code;
    bool error;
    uint32_t dataBytes;
  };
  // Code 0x60 is delivered as data just like 0x20, while 0x3B and 0x30 raise an error event. The
  // payload of 0x3D is kept as the serial number; comparing 4 bytes also checks its NUL.
  for (Case c : {Case{0x3B, true, 0}, Case{0x3D, false, 0}, Case{0x60, false, 3}, Case{0x30, true, 0},
                 Case{0x06, false, 0}, Case{0x21, false, 0}}) {
    events_.clear();
    input({report(c.code, {'S', 'N', '1'})});
    EXPECT_EQ(c.error, sawEvent(kTMError)) << std::hex << int(c.code);
    EXPECT_EQ(c.dataBytes > 0, sawEvent(kTMCharAvail)) << std::hex << int(c.code);
  }
  EXPECT_EQ(0, memcmp("SN1", MALTprogaccess::shared().slot(0)->serialNumber, 4));
}

TEST_F(HidTransportTest, FailedReportSendIsReportedAndAStalledPipeReEnumerates) {
  struct Case {
    uint32_t error;
    int reenumerations;
  };
  for (Case c : {Case{vantrel::usb::kHidErrPipeStalled, 1}, Case{vantrel::usb::kHidErrGeneral, 0}}) {
    transport_.start(&table_);
    plug();
    openMeter(10);
    events_.clear();
    bus_->failWrites(kLocation, c.error);
    uint8_t text[100] = {};
    // 100 bytes need two reports, but the write ends at the first failure, so there is one event,
    // with the bus error in p2. Only a stalled pipe leads to a re-enumeration, which is checked
    // after the loop has run.
    EXPECT_EQ(-1, transport_.write(0, text, 100));
    EXPECT_EQ((std::vector<Event>{{0, kTMSendFailed, kTMErrorValue, c.error}}), events_) << "one report tried";
    run();
    EXPECT_EQ(c.reenumerations, bus_->reenumerations(kLocation));
    transport_.stop();
    bus_->unplug(kLocation);
    run();
  }
}

TEST_F(HidTransportTest, RemovalReportsDetachAndTheNextMeterInTheSlotStartsClean) {
  transport_.start(&table_);
  plug();
  openMeter(0);
  uint8_t text[70] = {};
  transport_.write(0, text, 70);  // held: no credit yet
  input({data(9, 'o')});
  events_.clear();
  bus_->unplug(kLocation);
  run();
  // The removal raises exactly one event and frees the slot, so a later write to id 0 fails until
  // the next meter takes that slot.
  EXPECT_EQ((std::vector<Event>{{0, kTMDetach, 0, 0}}), events_);
  EXPECT_EQ(-1, slotOf(kLocation));
  EXPECT_EQ(-1, transport_.write(0, text, 1)) << "nothing is sent to an empty slot";

  plug(kOther);
  EXPECT_EQ(0, slotOf(kOther));
  openMeter(4, kOther);
  EXPECT_TRUE(bus_->written(kOther).empty()) << "the old meter's held text is not sent to the new one";
  uint8_t buffer[16];
  EXPECT_EQ(0, transport_.read(0, buffer, sizeof(buffer))) << "nor is its unread data read";
}

TEST_F(HidTransportTest, RemovalDuringAnUpdateAlertsUnlessTheTransportRebootedTheMeter) {
  int alerts = 0;
  MALTprogaccess::shared().setRemovalAlert([&](ProgDevice&) { alerts++; });
  transport_.start(&table_);
  plug();
  // An update report such as 0x37 or 0x3A marks the meter as being updated, and losing it then
  // raises the alert. The second meter was rebooted by the transport itself, so its removal is
  // expected. That exemption must end with that meter, as the third removal shows.
  input({report(0x37)});
  bus_->unplug(kLocation);
  run();
  EXPECT_EQ(1, alerts);

  plug(kLocation, 0x3460);
  clock_->advance(kProgWaitMs);
  run();  // rebooted by the transport
  input({report(0x37)});
  bus_->unplug(kLocation);
  run();
  EXPECT_EQ(1, alerts) << "a meter the transport rebooted leaves without an alert";

  plug();
  input({report(0x3A)});
  bus_->unplug(kLocation);
  run();
  EXPECT_EQ(2, alerts) << "armed again for the next meter";
  // The access object outlives this test and the callback refers to the local counter, so it has
  // to be taken out again.
  MALTprogaccess::shared().setRemovalAlert(nullptr);
}

TEST_F(HidTransportTest, MeterWhoseHidInterfaceDoesNotOpenKeepsItsSlot) {
  transport_.start(&table_);
  // The meter takes slot 0 although its interface does not open, but no version request is sent
  // and a write fails with -1.
  plug(kLocation, 0x3450, false);
  EXPECT_EQ(0, slotOf(kLocation));
  EXPECT_TRUE(written().empty());
  uint8_t text[] = "x";
  EXPECT_EQ(-1, transport_.write(0, text, 1));
}

TEST_F(HidTransportTest, MatchRowsAreLimitedToFourOverAllTransports) {
  MALTprogaccess& access = MALTprogaccess::shared();
  transport_.start(&table_);
  // The two filled rows of table_ already count, so two more reach the limit of four and the next
  // is refused with 6, not with -1.
  EXPECT_EQ(0, access.initAccess(kVid, 0x3750, 0xFFA7, &transport_));
  EXPECT_EQ(0, access.initAccess(kVid, 0x3760, 0xFFA7, &transport_));
  EXPECT_EQ(6, access.initAccess(kVid, 0x3770, 0xFFA7, &transport_));
}

TEST_F(HidTransportTest, EmptyMatchTableStartsNoNotifications) {
  matchTable empty{};
  transport_.start(&empty);
  EXPECT_FALSE(bus_->watching());
}

TEST_F(HidTransportTest, StopClosesEveryAttachedMeter) {
  transport_.start(&table_);
  plug();
  openMeter(2);
  events_.clear();
  transport_.stop();
  // The loop is not run after stop, so the detach event and the 0x02 report must both come from
  // inside the call, as must the closing of the handle.
  EXPECT_EQ((std::vector<Event>{{0, kTMDetach, 0, 0}}), events_);
  EXPECT_EQ(std::vector<int>{0x02}, written());
  EXPECT_EQ(0, bus_->openHandles());
  EXPECT_FALSE(bus_->watching());
}

TEST_F(HidTransportTest, WriteFromAnotherThreadIsCarriedOutOnTheRunLoop) {
  transport_.start(&table_);
  plug();
  openMeter(4);
  int result = 1;
  std::thread client([&]() {
    uint8_t text[3] = {'a', 'b', 'c'};
    result = transport_.write(0, text, 3);
  });
  // The client's write needs this thread to run the loop, so the join has to come afterwards. The
  // condition looks at the bus and not at result, which is a plain int and may be read only once
  // the join has ended the other thread.
  MalRunLoop::current().runUntil([&]() { return !bus_->written(kLocation).empty(); }, 30000);
  client.join();
  EXPECT_EQ(0, result);
  auto sent = bus_->written(kLocation);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(3, sent[0][1]);
}

TEST_F(HidTransportTest, VersionTextAndUpdates) {
  char version[8];
  EXPECT_EQ(100, transport_.getDriverVersion(version, sizeof(version)));
  EXPECT_STREQ("1.0.0", version);
  char shortBuffer[3] = {'x', 'x', 'x'};
  // The version is cut to the buffer with no NUL when it does not fit, so all three bytes hold
  // "1.0" and a string comparison would read past the end.
  transport_.getDriverVersion(shortBuffer, 3);
  EXPECT_EQ(0, memcmp("1.0", shortBuffer, 3));

  uint8_t image[4] = {};
  // Without a factory there is nothing to create the update, so the start fails. Once one is
  // running, another start is refused even for a different id, and the first remains the running
  // update.
  EXPECT_EQ(-1, transport_.startFirmwareUpdate(0, image, 4)) << "no update engine";
  RecordingUpdate* first = startRecordingUpdate();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(-1, transport_.startIsoUpdate(1, image, 4)) << "one update at a time";
  EXPECT_EQ(first, transport_.runningUpdate());
  EXPECT_EQ(0, transport_.writeMsg(0, 0, image, 4));
}

}  // namespace
