#pragma once
// The Vantrel driver on a fake transport with the virtual clock and a recording stand-in for the
// device server. A test either plays the meter's bytes itself (meterSends) or puts a simulated
// meter behind the transport (plugModel), which then answers every command.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../../support/TempRoot.h"
#include "../FakeTransport.h"
#include "LegacySerialDriver.h"
#include "LegacyVantrelDriver.h"
#include "MalClock.h"
#include "MalRunLoop.h"
#include "VantrelMeterModel.h"
#include "malProtocol.h"
#include "malprefs.h"

// Hands what the driver writes to the simulated meter, and the meter's answers back as
// data-available events on the run loop.
class ModelTransport : public FakeTransport {
 public:
  int write(uint32_t device, const uint8_t* bytes, int length) override {
    int result = FakeTransport::write(device, bytes, length);
    if (model != nullptr) model->receive(bytes, static_cast<size_t>(length));
    return result;
  }
  VantrelMeterModel* model = nullptr;
};

class VantrelBench : public ::testing::Test {
 protected:
  static constexpr uint32_t kDevice = 0x21;
  static constexpr uint16_t kServerRef = 0xC003;

  struct ClientFrame {
    int client;
    uint16_t command;
    uint16_t serverRef;
    uint16_t value;
    std::string payload;
  };

  void SetUp() override {
    clock_ = std::make_shared<MalVirtualClock>();
    MalClock::setInstance(clock_);
    transport_.productId = kVantrelBridgeProductId;
    LegacyVantrelDriver::SetTransportManager(&transport_);
    VantrelServerLink link;
    link.sendMeterRecord = [this](uint16_t ref, const MeterDataRecord* record) {
      EXPECT_EQ(kServerRef, ref);
      ASSERT_EQ(kMeterTopRecord, record->type);
      sentTops.push_back(*reinterpret_cast<const MeterTop*>(record));
    };
    link.sendMeterState = [this](uint16_t, uint16_t state) { states.push_back(state); };
    link.sendToClient = [this](int client, uint16_t command, uint16_t ref, uint16_t value, const void* payload,
                               uint32_t length) {
      const char* text = static_cast<const char*>(payload);
      clientFrames.push_back({client, command, ref, value, text ? std::string(text, length) : std::string()});
      return 0;
    };
    link.clientConnected = [this](uint16_t client) { return client == connectedClient; };
    link.launchApp = [this](uint16_t, const char* text) { launches.push_back(text ? text : ""); };
    LegacyVantrelDriver::setServerLink(link);
  }

  void TearDown() override {
    if (driver_ != nullptr || viaProbe_) event(kTMDetach);
    runFor(0);
    model_.reset();
    LegacySerialDriver::SetFamilies({});
    LegacySerialDriver::theCallback = nullptr;
    LegacyVantrelDriver::theCallback = nullptr;
    LegacyVantrelDriver::setServerLink({});
    LegacyVantrelDriver::SetTransportManager(nullptr);
    MalClock::setInstance(nullptr);
  }

  void start() {
    LegacyVantrel_start([this](MeterDriver* driver, bool attached, const char* path) {
      attaches.push_back(attached ? (path ? std::string("+") + path : std::string("+<none>")) : "-");
      driver_ = attached ? static_cast<LegacyVantrelDriver*>(driver) : nullptr;
      if (attached) driver->serverRef = kServerRef;
      // The device server starts its read as soon as it enters the meter.
      if (attached && readOnAttach_) startRead();
    });
  }

  // The port is attached to the legacy probe, which finds the meter and hands it to the family.
  void attachThroughProbe() {
    viaProbe_ = true;
    readOnAttach_ = true;
    LegacyVantrel_registerWithProbe();
    LegacySerialDriver::theCallback = nullptr;
    start();
    event(kTMAttach);
  }

  // Starts the family and attaches a port; the driver is announced through the callback.
  void attach() {
    start();
    event(kTMAttach);
    ASSERT_NE(nullptr, driver_);
  }

  int event(uint32_t code, uint32_t value = 0) {
    if (viaProbe_) return LegacySerialDriver::TransportEventHandler(&transport_, kDevice, code, value, 0);
    return LegacyVantrelDriver::TransportEventHandler(&transport_, kDevice, code, value, 0);
  }

  // Bytes from the meter, as one data-available event.
  void meterSends(const std::string& bytes) {
    {
      std::lock_guard<std::mutex> guard(transport_.lock);
      transport_.incoming.push_back(bytes);
    }
    event(kTMCharAvail, static_cast<uint32_t>(bytes.size()));
  }

  // A simulated meter answers every command from now on.
  VantrelMeterModel& plugModel(VantrelScenario scenario) {
    // The meter clock stands at the scenario's time, so that only advanceClock moves it.
    model_ = std::make_unique<VantrelMeterModel>(std::move(scenario), [] { return int64_t{0}; });
    transport_.model = model_.get();
    model_->setSender([this](const std::vector<uint8_t>& bytes) {
      std::string chunk(bytes.begin(), bytes.end());
      // The answer arrives later on the run loop, as from the bridge.
      MalRunLoop::current().post([this, chunk]() {
        if ((driver_ != nullptr || viaProbe_) && transport_.model != nullptr) meterSends(chunk);
      });
    });
    return *model_;
  }

  void runFor(int ms) {
    MalRunLoop::current().runUntilIdle();
    for (int passed = 0; passed < ms; passed += 100) {
      clock_->advance(100);
      MalRunLoop::current().runUntilIdle();
    }
  }

  bool runUntil(const std::function<bool()>& done, int limitMs = 60000) {
    MalRunLoop::current().runUntilIdle();
    for (int passed = 0; !done() && passed < limitMs; passed += 100) {
      clock_->advance(100);
      MalRunLoop::current().runUntilIdle();
    }
    return done();
  }

  // Starts a full read; the results it reported so far are in `reads`.
  void startRead() {
    ASSERT_NE(nullptr, driver_);
    ASSERT_TRUE(driver_->ReadAllMeterData([this](MeterDriver*, void*, bool ok) { reads.push_back(ok); }, nullptr));
  }

  // Starts a write of `count` copies of a record; false when the driver refused it.
  template <typename Record>
  bool startWrite(Record record, int count = 1) {
    std::vector<uint8_t> bytes(sizeof record * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
    return driver_->WriteMeterRecords(reinterpret_cast<MeterDataRecord*>(bytes.data()), count,
                                      [this](MeterDriver*, void*, bool ok) { writes.push_back(ok); }, nullptr);
  }

  // What the driver wrote to the meter since `from`.
  std::vector<std::string> written(size_t from = 0) {
    std::lock_guard<std::mutex> guard(transport_.lock);
    return std::vector<std::string>(transport_.writes.begin() + static_cast<long>(std::min(from, transport_.writes.size())),
                                    transport_.writes.end());
  }

  MeterCollection* data() { return driver_->meterData; }
  MeterTop* top() { return driver_->meterData->meterTop; }

  vantrel::testing::TempRoot root_;
  std::shared_ptr<MalVirtualClock> clock_;
  ModelTransport transport_;
  std::unique_ptr<VantrelMeterModel> model_;
  LegacyVantrelDriver* driver_ = nullptr;
  bool viaProbe_ = false;
  bool readOnAttach_ = false;
  uint16_t connectedClient = 3;
  std::vector<std::string> attaches;
  std::vector<bool> reads;
  std::vector<bool> writes;
  std::vector<MeterTop> sentTops;
  std::vector<uint16_t> states;
  std::vector<ClientFrame> clientFrames;
  std::vector<std::string> launches;
};

// A memory dump as a meter sends it: the header lines, the count (or "Log Empty"), a filler line
// for serial numbers without X, the result lines and the checksum line.
inline std::string vantrelDump(const std::string& serial, const std::string& clock,
                               const std::vector<std::string>& results, bool prefix = true,
                               const std::string& countLine = "") {
  std::string body = "\r\n" + serial + "\r\n" + "V 1.20 b" + "\r\n" + clock + "\r\n";
  if (results.empty() && countLine.empty()) return body + "Log Empty\r\nEND\r\n";
  body += (countLine.empty() ? std::to_string(results.size()) : countLine) + "\r\n";
  if (serial[0] != 'X') body += "Glucose Log\r\n";
  for (const std::string& line : results) body += line + "\r\n";
  return VantrelMeterModel::withChecksum(body, prefix);
}
