#pragma once
// A Zentry driver wired to a simulated Zentry meter in the same process: what the driver writes
// to its (fake) transport reaches the meter, and what the meter sends comes back as data events,
// all on the test's thread and the virtual clock. The server side is a set of recorders.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "FakeTransport.h"
#include "LegacyZentryDriver.h"
#include "MalClock.h"
#include "MalRunLoop.h"
#include "ZentryMeterModel.h"

// Bytes written by the driver queue up for the meter instead of reaching it at once, so that
// neither side is re-entered while it handles a byte.
class PipeTransport : public FakeTransport {
 public:
  int write(uint32_t id, const uint8_t* bytes, int length) override {
    toMeter.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return FakeTransport::write(id, bytes, length);
  }
  std::deque<std::string> toMeter;
};

struct ServerRecord {
  std::vector<MeterTop> records;       // MeterTop records sent to the clients
  std::vector<uint16_t> meterStates;   // kClientPrivMeterState values
  std::vector<std::string> termReplies;
  int notResponding = 0;
  int attached = 0;
  int detached = 0;
};

class ZentryRig {
 public:
  static constexpr uint32_t kPort = 7;

  explicit ZentryRig(ZentryScenario scenario)
      : clock_(std::make_shared<MalVirtualClock>()),
        meter_(std::move(scenario), [clock = clock_]() { return clock->nowMs(); }) {
    MalClock::setInstance(clock_);
    meter_.setSender([this](const std::vector<uint8_t>& bytes) {
      if (!unplugged_) toHost_.emplace_back(bytes.begin(), bytes.end());
    });
    meter_.setUnplugHandler([this]() { unplugPending_ = true; });
    ZentryServerLink link;
    link.sendMeterRecord = [this](uint16_t, const MeterDataRecord* record) {
      if (record->type == kMeterTopRecord) server.records.push_back(*reinterpret_cast<const MeterTop*>(record));
    };
    link.sendMeterState = [this](uint16_t, uint16_t state) { server.meterStates.push_back(state); };
    link.sendToClient = [this](int, uint16_t, uint16_t, uint16_t, const void* payload, uint32_t length) {
      server.termReplies.emplace_back(static_cast<const char*>(payload), length);
      return 0;
    };
    link.clientConnected = [](uint16_t) { return true; };
    link.deviceNotResponding = [this](MeterDriver* child) {
      server.notResponding++;
      child->ignoreInput = true;
    };
    LegacyZentryDriver::setServerLink(link);
    LegacyZentryDriver::theCallback = [this](MeterDriver*, bool added, const char*) {
      (added ? server.attached : server.detached)++;
    };
    LegacyZentryDriver::SetTransportManager(&transport);
  }

  ~ZentryRig() {
    if (driver() != nullptr) detach();
    MalRunLoop::current().runUntilIdle();
    LegacyZentryDriver::theCallback = nullptr;
    LegacyZentryDriver::setServerLink({});
    LegacyZentryDriver::SetTransportManager(nullptr);
    MalClock::setInstance(nullptr);
  }

  LegacyZentryDriver* driver() { return LegacyZentryDriver::find(&transport, kPort); }

  // The probe's hand-over: the driver is made, the server starts its read, and the probe's ENQ
  // reaches the meter, whose ACK goes to the driver.
  void attachAndRead() {
    LegacyZentryDriver::TransportEventHandler(&transport, kPort, kTMAttach, 0, 0);
    ASSERT_NE(nullptr, driver());
    ASSERT_TRUE(driver()->ReadAllMeterData(
        [this](MeterDriver*, void*, bool ok) { readResults.push_back(ok); }, nullptr));
    transport.toMeter.push_back("\x05");
    pump();
  }

  void detach() { LegacyZentryDriver::TransportEventHandler(&transport, kPort, kTMDetach, 0, 0); }

  // Moves bytes both ways until both sides are quiet.
  void pump() {
    while (!transport.toMeter.empty() || !toHost_.empty()) {
      if (!transport.toMeter.empty()) {
        std::string bytes = std::move(transport.toMeter.front());
        transport.toMeter.pop_front();
        if (!unplugged_) meter_.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      }
      if (!toHost_.empty()) {
        std::string bytes = std::move(toHost_.front());
        toHost_.pop_front();
        transport.incoming.push_back(bytes);
        LegacyZentryDriver::TransportEventHandler(&transport, kPort, kTMCharAvail,
                                                  static_cast<uint32_t>(bytes.size()), 0);
      }
      if (unplugPending_) {
        unplugPending_ = false;
        unplugged_ = true;
        toHost_.clear();
        detach();
      }
    }
  }

  // Runs the virtual clock forward in command-timer ticks, moving bytes after each.
  void run(int64_t ms) {
    for (int64_t done = 0; done < ms; done += kCommandTickMs) {
      clock_->advance(kCommandTickMs);
      MalRunLoop::current().runUntilIdle();
      pump();
    }
  }

  MeterCollection* data() { return driver() != nullptr ? driver()->meterData : nullptr; }

  std::shared_ptr<MalVirtualClock> clock_;
  PipeTransport transport;
  ZentryMeterModel meter_;
  ServerRecord server;
  std::vector<bool> readResults;
  std::vector<bool> writeResults;

 private:
  std::deque<std::string> toHost_;
  bool unplugPending_ = false;
  bool unplugged_ = false;
};
