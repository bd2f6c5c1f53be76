/*
 * Builds a closed loop for tests: reports the driver writes land on the fake bus, go on to the
 * simulated meter, and the meter's answers come back as input on the same bus. A test calls plug,
 * which starts the driver family the first time, then readMeter or write, and compares the
 * driver's collection with the simulator's model. Replies and timers move only while runFor,
 * runUntil or a helper built on them steps the virtual clock and drains the run loop. What the
 * driver reports gathers in plain vectors, which a test may clear between steps.
 */
#pragma once
// The insulin-calculator driver against a simulated meter in one process: the family's HID
// transport on the fake bus, the simulator's HID layer and "$" command layer behind it, the
// virtual clock, and a recording stand-in for the device server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../../support/TempRoot.h"
#include "BuildPaths.h"
#include "DosaltoScenario.h"
#include "DosaltoTextModel.h"
#include "FakeHidBus.h"
#include "HidMeterLayer.h"
#include "MALTprogaccess.h"
#include "MalClock.h"
#include "MalDosaltoDriver.h"
#include "MalRunLoop.h"
#include "malprefs.h"

class DosaltoBench : public ::testing::Test {
 protected:
  static constexpr uint32_t kLocation = 0x14200000;

  // One message sent to a client. The link callback's third argument is not kept, so a test cannot
  // check it here.
  struct ClientFrame {
    int client;
    uint16_t command;
    uint16_t value;
    std::string payload;
  };

  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    auto bus = std::make_unique<vantrel::usb::FakeHidBus>(MalRunLoop::current().context());
    // Taken before the move below: the shared access object then owns the bus, while the helpers
    // still need it to plug and unplug. Not to be used once TearDown has given the bus up.
    bus_ = bus.get();
    MALTprogaccess::shared().setBus(std::move(bus));
    DosaltoServerLink link;
    link.sendMeterRecord = [this](uint16_t, const MeterDataRecord* record) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(record);
      // The length comes from the record's own size field, so records of different types can share
      // one vector.
      sentRecords.emplace_back(bytes, bytes + record->size);
    };
    link.sendToClient = [this](int client, uint16_t command, uint16_t, uint16_t value, const void* payload,
                               uint32_t length) {
      const char* text = static_cast<const char*>(payload);
      // A null payload becomes an empty string, since std::string may not be built from a null
      // pointer. The explicit length keeps NUL bytes inside the payload.
      clientFrames.push_back({client, command, value, text ? std::string(text, length) : std::string()});
      return 0;
    };
    DosaltoDriver::setServerLink(link);
  }

  // The order matters. The driver stops while meter and bus still exist, and the meter goes before
  // the bus because its callbacks use bus_. Work still queued then runs with the link and the
  // virtual clock in place, and only after that are these two removed.
  void TearDown() override {
    Dosalto_stop();
    meter_.reset();
    MALTprogaccess::shared().setBus(nullptr);
    runFor(0);
    DosaltoDriver::setServerLink({});
    MalClock::setInstance(nullptr);
  }

  void start() {
    Dosalto_start([this](MeterDriver* driver, bool attached, const char* path) {
      attaches.push_back(attached ? (path ? std::string("+") + path : std::string("+<none>")) : "-");
      driver_ = attached ? static_cast<DosaltoDriver*>(driver) : nullptr;
    });
  }

  static DosaltoMeterModel defaultScenario() {
    DosaltoMeterModel model;
    std::string error;
    std::string path = vantrel_test::sourceDir() + "/resources/scenarios/dosalto-default.json";
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(loadDosaltoScenario(path, model, error)) << error;
    return model;
  }

  // A meter with a few settings and no records: quick to read.
  static DosaltoMeterModel smallMeter() {
    DosaltoMeterModel model;
    model.serialNumber = "DOS0000000042";
    model.month = 3, model.day = 14, model.year = 26, model.hour = 9, model.minute = 26;
    model.firstName = "Ann", model.lastName = "Berg", model.middleName = "C";
    model.patientId = "ID-77";
    model.tagTable = 1;
    model.tagOrder = {1, 2};
    model.tagTables[1].tags[0] = {1, "Before meal"};
    model.tagTables[1].tags[1] = {1, "After meal"};
    model.languages = {{0, 1}, {3, 1}};
    return model;
  }

  // The family starts only with the first plug, so a test can save prefs beforehand. A later plug
  // replaces the simulated meter and points sim_ at the new one.
  void plug(DosaltoMeterModel model) {
    if (!started_) start();
    started_ = true;
    HidMeterSettings settings;
    settings.vendorId = vantrel::usb::meterVendorId();
    settings.location = kLocation;
    auto text = std::make_unique<DosaltoTextModel>(std::move(model));
    sim_ = text.get();
    // The simulator's delays become one-shot run loop timers, so they too pass in virtual time.
    meter_ = std::make_unique<HidMeterLayer>(settings, std::move(text), [](uint32_t ms, std::function<void()> work) {
      MalRunLoop::current().addTimer(ms, false, std::move(work));
    });
    bus_->plug(vantrel::usb::HidDeviceInfo{kLocation, settings.vendorId, 0x3450, 0x0100});
    bus_->setOutputHandler(kLocation, [this](const vantrel::usb::HidReport& r) { meter_->onOutputReport(r); });
    meter_->attached([this](const std::vector<vantrel::usb::HidReport>& batch) { bus_->sendInput(kLocation, batch); },
                     [this]() { bus_->unplug(kLocation); }, [](uint32_t) {});
    runFor(0);
  }

  void unplug() {
    bus_->unplug(kLocation);
    runFor(0);
  }

  // Time moves in steps of 100 ms, rounded up: 250 advances 300. With 0 only the queued work runs.
  // Draining after each step lets a timer set by one step count from that moment.
  void runFor(int ms) {
    MalRunLoop::current().runUntilIdle();
    for (int passed = 0; passed < ms; passed += 100) {
      clock_->advance(100);
      MalRunLoop::current().runUntilIdle();
    }
  }

  // Runs (in virtual time) until `done` or `limitMs` passed.
  bool runUntil(const std::function<bool()>& done, int limitMs = 120000) {
    MalRunLoop::current().runUntilIdle();
    for (int passed = 0; !done() && passed < limitMs; passed += 100) {
      clock_->advance(100);
      MalRunLoop::current().runUntilIdle();
    }
    return done();
  }

  // Starts a full read and waits for its end; the results it reported.
  std::vector<bool> readMeter(int limitMs = 120000) {
    reads.clear();
    EXPECT_NE(nullptr, driver_);
    if (driver_ == nullptr) return {};
    EXPECT_TRUE(driver_->ReadAllMeterData([this](MeterDriver*, void*, bool ok) { reads.push_back(ok); }, nullptr));
    runUntil([this]() { return !reads.empty(); }, limitMs);
    // Anything but one entry in the result shows a fault: an empty vector means no end within the
    // limit, two entries a completion reported twice.
    runFor(0);
    return reads;
  }

  // Writes records (back to back) and waits for the end; the results it reported, or nullopt when
  // the driver refused the write.
  std::optional<std::vector<bool>> write(std::vector<uint8_t> records, int count, int limitMs = 120000) {
    writes.clear();
    if (driver_ == nullptr) return std::nullopt;
    bool started = driver_->WriteMeterRecords(reinterpret_cast<MeterDataRecord*>(records.data()), count,
                                              [this](MeterDriver*, void*, bool ok) { writes.push_back(ok); }, nullptr);
    if (!started) return std::nullopt;
    runUntil([this]() { return !writes.empty(); }, limitMs);
    // One more second of virtual time gives a second completion the chance to show up in the
    // vector.
    runFor(1000);
    return writes;
  }

  // Copies the raw bytes of sizeof record, so Record must be a plain struct without pointers to
  // owned data.
  template <typename Record>
  static void append(std::vector<uint8_t>& to, const Record& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    to.insert(to.end(), bytes, bytes + sizeof record);
  }

  // The commands the meter got, without their line ends (multi-line ones joined with CR LF).
  std::vector<std::string> received() const { return sim_->layer().received(); }
  std::vector<std::string> receivedSince(size_t from) const {
    const auto& all = sim_->layer().received();
    // The start is clamped, so a mark beyond the end gives an empty list.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  DosaltoMeterModel& model() { return sim_->model(); }
  // Needs an attached meter, as driver_ is null after a detach.
  MeterCollection* data() { return driver_->meterData; }

  vantrel::testing::TempRoot root_;
  std::shared_ptr<MalVirtualClock> clock_;
  vantrel::usb::FakeHidBus* bus_ = nullptr;
  std::unique_ptr<HidMeterLayer> meter_;
  DosaltoTextModel* sim_ = nullptr;
  DosaltoDriver* driver_ = nullptr;
  bool started_ = false;
  std::vector<std::string> attaches;
  std::vector<bool> reads;
  std::vector<bool> writes;
  std::vector<std::vector<uint8_t>> sentRecords;
  std::vector<ClientFrame> clientFrames;
};
