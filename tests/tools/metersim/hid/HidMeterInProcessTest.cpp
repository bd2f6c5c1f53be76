// The simulated meter's HID layer against the real transport and a line driver, in one process
// on the fake bus and the virtual clock: handshake, text both ways under flow control, and the
// injected faults.
#include <gtest/gtest.h>

#include "DosaltoTextModel.h"
#include "EchoTextModel.h"
#include "FakeHidBus.h"
#include "HidMeterLayer.h"
#include "LineDriver.h"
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

// Holds one simulated meter, the fake bus and the transport on the same run loop. Time passes only
// when runFor moves the virtual clock, so a test of several seconds takes no real waiting.
class HidMeterInProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock is put in place before the bus, the meter and the transport are set up, so
    // that they start out on it.
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    auto bus = std::make_unique<FakeHidBus>(MalRunLoop::current().context());
    // setBus takes over the bus, so a plain pointer is kept here for plugging, sending and
    // inspecting reports.
    bus_ = bus.get();
    MALTprogaccess::shared().setBus(std::move(bus));
    makeMeter(std::make_unique<EchoTextModel>());
    transport_.setCallbacks([this](uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
      return family_.event(id, code, p1, p2);
    });
    table_ = matchTable{};
    table_.rows[0] = {kVid, 0x3450, 0xFFA7, 0};
    transport_.start(&table_);
  }
  void TearDown() override {
    // The transport stops first and the drivers made through it go next, then the meter and the
    // bus. The last runFor(0) lets work still queued finish while the virtual clock is in place.
    transport_.stop();
    family_.drivers.clear();
    meter_.reset();
    MALTprogaccess::shared().setBus(nullptr);
    runFor(0);
    MalClock::setInstance(nullptr);
  }
  void makeMeter(std::unique_ptr<MeterTextModel> model) {
    HidMeterSettings settings;
    settings.vendorId = kVid;
    settings.creditMax = 2;
    settings.location = kLocation;
    // The meter's delays become one-shot timers on the run loop, so runFor decides when they fire.
    // Calling makeMeter again replaces the meter, which must be done before plugMeter hands out
    // callbacks to it.
    meter_ = std::make_unique<HidMeterLayer>(settings, std::move(model), [](uint32_t ms, std::function<void()> work) {
      MalRunLoop::current().addTimer(ms, false, std::move(work));
    });
  }
  // One text report from the host, as the transport would write it.
  void hostWrites(const std::string& text) {
    HidReport report{};
    report[0] = 0x21;
    // Byte 1 holds the text's length and the text starts at byte 2, so the text must fit in what
    // remains of the report; longer lines have to be split by the caller.
    report[1] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), report.begin() + 2);
    meter_->onOutputReport(report);
  }
  void plugMeter() {
    bus_->plug(HidDeviceInfo{kLocation, kVid, 0x3450, 0x0100});
    // Reports written by the host go straight to the meter, and the meter's batches go back
    // through the bus. Both directions are connected before runFor(0) lets the queued handshake
    // run.
    bus_->setOutputHandler(kLocation, [this](const HidReport& report) { meter_->onOutputReport(report); });
    meter_->attached([this](const std::vector<HidReport>& batch) { bus_->sendInput(kLocation, batch); },
                     [this]() { bus_->unplug(kLocation); }, [](uint32_t) {});
    runFor(0);
  }
  void runFor(int ms) {
    MalRunLoop::current().runUntilIdle();
    // Time moves in steps of 50 ms with the loop drained after each, so a timer started by earlier
    // work can still fire within the same call. runFor(120) therefore advances 150 ms, and
    // runFor(0) only runs what is already due.
    for (int passed = 0; passed < ms; passed += 50) {
      clock_->advance(50);
      MalRunLoop::current().runUntilIdle();
    }
  }
  int textReportsWritten() {
    // The mask drops the top two bits of the code byte, so 0x21, 0x61 and 0xA1 all count as text
    // reports.
    int count = 0;
    for (const HidReport& r : bus_->written(kLocation)) count += (r[0] & 0x3F) == 0x21;
    return count;
  }

  std::shared_ptr<MalVirtualClock> clock_;
  FakeHidBus* bus_ = nullptr;
  std::unique_ptr<HidMeterLayer> meter_;
  MALTransSerialHid transport_;
  // Takes the transport's address, so transport_ is declared before it and outlives it.
  LineFamily family_{&transport_};
  matchTable table_;
};

TEST_F(HidMeterInProcessTest, HandshakeOpensTheMeterAndMakesItsDriver) {
  plugMeter();
  EXPECT_TRUE(meter_->isOpen());
  ASSERT_NE(nullptr, family_.driver());
  EXPECT_EQ((std::vector<uint32_t>{kTMVersion, kTMAttach}), family_.events);
  // Ten bytes cover the nine characters and the closing zero, so a longer serial number would not
  // pass.
  EXPECT_EQ(0, memcmp("DS0000001", MALTprogaccess::shared().slot(0)->serialNumber, 10));
}

TEST_F(HidMeterInProcessTest, LongTextGoesBothWaysWithinTheCredits) {
  plugMeter();
  std::string line = std::string(300, 'x') + "\r\n";
  family_.driver()->ask(line);
  // The loop has not run since ask, so no credit has come back yet and the count equals creditMax.
  // The other three of the five reports follow in runFor(0).
  EXPECT_EQ(2, textReportsWritten()) << "only as many reports as credits go out at once";
  runFor(0);
  EXPECT_EQ(5, meter_->textReportsTaken());
  EXPECT_EQ(0, meter_->creditBreaches());
  ASSERT_EQ(1u, family_.driver()->replies.size());
  EXPECT_TRUE(family_.driver()->replies[0].ok);
  EXPECT_EQ("ECHO " + line, family_.driver()->replies[0].text);
}

TEST_F(HidMeterInProcessTest, InjectedFaultsEndInARepliedCommand) {
  struct Case {
    const char* name;
    HidFault fault;
    uint32_t delayMs;
    int textReports;  // including a re-send
  };
  // The 102 characters of the line fill two reports, so 2 means it was sent once and 4 that it was
  // sent again. A delay of 700 ms stays under the 1000 given to ask and causes no second sending.
  for (Case c : {Case{"no answer", HidFault::NoAnswer, 0, 4}, Case{"split", HidFault::Split, 0, 2},
                 Case{"late", HidFault::Late, 700, 2}, Case{"error reply", HidFault::ErrorReply, 0, 4}}) {
    SCOPED_TRACE(c.name);
    plugMeter();
    LineDriver* driver = family_.driver();
    ASSERT_NE(nullptr, driver);
    meter_->addFault({.hostCode = 0x21, .fault = c.fault, .count = 1, .delayMs = c.delayMs});
    std::string line = std::string(100, 'y') + "\r\n";
    // The same meter serves all four cases and its counter keeps running, so each case is judged
    // by the difference.
    int before = meter_->textReportsTaken();
    driver->ask(line, 1000, 3);
    runFor(3000);
    ASSERT_EQ(1u, driver->replies.size());
    EXPECT_TRUE(driver->replies[0].ok);
    EXPECT_EQ("ECHO " + line, driver->replies[0].text);
    EXPECT_EQ(c.textReports, meter_->textReportsTaken() - before);
    bus_->unplug(kLocation);
    runFor(0);
    EXPECT_EQ(nullptr, family_.driver());
  }
}

TEST_F(HidMeterInProcessTest, MeterUnpluggedMidExchangeDetachesAndCanComeBack) {
  plugMeter();
  // The fault is set for one use, so the second command, after the meter is plugged in again, is
  // answered normally.
  meter_->addFault({0x21, HidFault::Unplug, 1, 0});
  family_.driver()->ask("$q?\r\n");
  runFor(100);
  EXPECT_EQ(nullptr, family_.driver());
  EXPECT_EQ(kTMDetach, family_.events.back());
  EXPECT_EQ(0, MeterDriver::meterCount());
  plugMeter();
  ASSERT_NE(nullptr, family_.driver());
  family_.driver()->ask("$q?\r\n");
  runFor(0);
  ASSERT_EQ(1u, family_.driver()->replies.size());
  EXPECT_EQ("ECHO $q?\r\n", family_.driver()->replies[0].text);
}

TEST_F(HidMeterInProcessTest, MeterInBootLoaderModeIsNotOpened) {
  HidMeterSettings settings;
  settings.vendorId = kVid;
  settings.mode = 1;
  // Built by hand because makeMeter leaves the mode at its default; the version event still
  // arrives, but no attach follows and no driver is made.
  meter_ = std::make_unique<HidMeterLayer>(settings, std::make_unique<EchoTextModel>(),
                                           [](uint32_t ms, std::function<void()> work) {
                                             MalRunLoop::current().addTimer(ms, false, std::move(work));
                                           });
  plugMeter();
  EXPECT_FALSE(meter_->isOpen());
  EXPECT_EQ(std::vector<uint32_t>{kTMVersion}, family_.events);
  EXPECT_EQ(nullptr, family_.driver());
}

}  // namespace

// A loaded host can pause a second between the lines of a long command; the reminder list, which
// has no end marker, must not end at such a pause (it did at 300 ms: the meter kept no reminders).
TEST_F(HidMeterInProcessTest, AReminderListPausedBetweenItsLinesIsTakenWhole) {
  auto model = std::make_unique<DosaltoTextModel>(DosaltoMeterModel{});
  // Taken before the model moves into the meter, and valid as long as that meter exists.
  DosaltoTextModel* dosalto = model.get();
  makeMeter(std::move(model));
  plugMeter();
  hostWrites("$rmndr,0\r\n");
  runFor(1000);
  hostWrites("1,2,1,7,0\r\n");
  runFor(1000);
  hostWrites("3,5,0,13,30\r\n");
  EXPECT_TRUE(dosalto->layer().hasPending()) << "the list waits for more lines";
  // Three times the pause that the list survived above, which is enough silence to count as its
  // end.
  runFor(3000);
  EXPECT_FALSE(dosalto->layer().hasPending()) << "a long silence ends the list";
  const auto& held = dosalto->model().reminders;
  EXPECT_EQ(1, held[0].type);
  EXPECT_EQ(2, held[0].textIndex);
  EXPECT_EQ(7, held[0].hour);
  EXPECT_EQ(3, held[1].type);
  EXPECT_EQ(13, held[1].hour);
  EXPECT_EQ(30, held[1].minute);
  // Two lines were sent, so the third place must still be empty.
  EXPECT_EQ(0, held[2].type);
}
