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
#include "LegacySerialDriver.h"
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

  // With `viaProbe`, the port starts with the legacy probe, which finds the meter and hands it
  // to the Zentry driver; bytes then pass only at the meter's baud rate, as on a real bridge.
  explicit ZentryRig(ZentryScenario scenario, bool viaProbe = false)
      : viaProbe_(viaProbe),
        clock_(std::make_shared<MalVirtualClock>()),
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
    LegacyZentryDriver::theCallback = [this](MeterDriver* driver, bool added, const char*) {
      (added ? server.attached : server.detached)++;
      // As the device table does: a meter entered is read at once.
      if (added && viaProbe_) {
        driver->ReadAllMeterData([this](MeterDriver*, void*, bool ok) { readResults.push_back(ok); }, nullptr);
      }
    };
    LegacyZentryDriver::SetTransportManager(&transport);
    if (viaProbe_) {
      link.deviceNotResponding = LegacySerialDriver::DeviceNotResponding;
      LegacyZentryDriver::setServerLink(link);
      LegacyFamilyHooks hooks;
      hooks.zentryEvent = &LegacyZentryDriver::TransportEventHandler;
      hooks.setZentryTransport = &LegacyZentryDriver::SetTransportManager;
      LegacySerialDriver::SetFamilies(hooks);
      transport.productId = kLegacyProductZentryBridge;
    }
  }

  ~ZentryRig() {
    if (driver() != nullptr || viaProbe_) detach();
    MalRunLoop::current().runUntilIdle();
    LegacyZentryDriver::theCallback = nullptr;
    LegacyZentryDriver::setServerLink({});
    LegacyZentryDriver::SetTransportManager(nullptr);
    if (viaProbe_) LegacySerialDriver::SetFamilies({});
    MalClock::setInstance(nullptr);
  }

  LegacyZentryDriver* driver() { return LegacyZentryDriver::find(&transport, kPort); }

  // The probe's hand-over: the driver is made, the server starts its read, and the probe's ENQ
  // reaches the meter, whose ACK goes to the driver.
  void attachAndRead() {
    if (viaProbe_) {
      LegacySerialDriver::TransportEventHandler(&transport, kPort, kTMAttach, 0, 0);
      pump();
      return;
    }
    LegacyZentryDriver::TransportEventHandler(&transport, kPort, kTMAttach, 0, 0);
    ASSERT_NE(nullptr, driver());
    ASSERT_TRUE(driver()->ReadAllMeterData(
        [this](MeterDriver*, void*, bool ok) { readResults.push_back(ok); }, nullptr));
    transport.toMeter.push_back("\x05");
    pump();
  }

  void detach() {
    if (viaProbe_) {
      LegacySerialDriver::TransportEventHandler(&transport, kPort, kTMDetach, 0, 0);
    } else {
      LegacyZentryDriver::TransportEventHandler(&transport, kPort, kTMDetach, 0, 0);
    }
  }

  // Bytes pass only while the bridge runs at the meter's rate.
  bool atMeterRate() const {
    return !viaProbe_ || (!transport.baudRates.empty() && transport.baudRates.back() == meter_.baudRate());
  }

  // Moves bytes both ways until both sides are quiet.
  void pump() {
    while (!transport.toMeter.empty() || !toHost_.empty()) {
      if (!transport.toMeter.empty()) {
        std::string bytes = std::move(transport.toMeter.front());
        transport.toMeter.pop_front();
        if (!unplugged_ && atMeterRate()) meter_.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      }
      if (!toHost_.empty()) {
        std::string bytes = std::move(toHost_.front());
        toHost_.pop_front();
        if (!atMeterRate()) continue;
        // As the bridge's receive ring: bytes nobody read wait before the new ones, a read takes
        // them all, and the count is of every byte waiting.
        if (transport.incoming.empty()) transport.incoming.emplace_back();
        transport.incoming.back() += bytes;
        auto size = static_cast<uint32_t>(transport.incoming.back().size());
        if (viaProbe_) {
          LegacySerialDriver::TransportEventHandler(&transport, kPort, kTMCharAvail, size, 0);
        } else {
          LegacyZentryDriver::TransportEventHandler(&transport, kPort, kTMCharAvail, size, 0);
        }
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

  bool viaProbe_;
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
