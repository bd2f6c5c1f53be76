#pragma once
// A serial-bridge transport inside the test process: each port has a bridge product id and a
// simulated meter behind it. Bytes the host writes reach the meter only while the port runs at
// the meter's baud rate (as on a real line, bytes at another rate are lost); what the meter sends
// arrives on the next turn of the run loop, as a data-available event.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MALTransportManager.h"
#include "MalRunLoop.h"
#include "SerialMeterModel.h"

class SimulatedBridgeTransport : public MALTransportManager {
 public:
  struct Port {
    uint16_t pid = 0;
    int baud = 0;
    SerialMeterModel* meter = nullptr;
    std::string ring;                 // meter bytes not yet read by the host
    std::vector<std::string> heard;   // host writes the meter received
    std::vector<std::string> lost;    // host writes sent at the wrong rate
    bool silent = false;              // the meter's bytes are dropped (a dead line)
  };

  ~SimulatedBridgeTransport() override { *alive_ = false; }

  void start(const matchTable* table) override {
    if (table != nullptr) this->table = *table;
  }
  void stop() override { ports.clear(); }
  void setCallbacks(MALTransportCallback cb) override { callback = std::move(cb); }

  // Plugs a meter in behind a bridge `pid` as device `id` and reports the attach.
  void plug(uint32_t id, uint16_t pid, SerialMeterModel* meter) {
    Port& port = ports[id];
    port = Port{};
    port.pid = pid;
    port.baud = 1200;  // a session opens at 1200 baud
    port.meter = meter;
    if (meter != nullptr) {
      meter->setSender([this, id](const std::vector<uint8_t>& bytes) { fromMeter(id, bytes); });
    }
    notify(id, kTMAttach, 0);
    if (meter != nullptr) meter->attached();
  }
  // Takes the meter off the bridge's cable (null) or puts another on it; the bridge stays plugged.
  void changeMeter(uint32_t id, SerialMeterModel* meter) {
    Port* p = port(id);
    if (p == nullptr) return;
    p->meter = meter;
    p->ring.clear();
    if (meter != nullptr) {
      meter->setSender([this, id](const std::vector<uint8_t>& bytes) { fromMeter(id, bytes); });
    }
  }
  void unplug(uint32_t id) {
    if (ports.erase(id) == 0) return;
    notify(id, kTMDetach, 0);
  }

  int write(uint32_t id, const uint8_t* bytes, int length) override {
    auto it = ports.find(id);
    if (it == ports.end()) return -3;
    Port& port = it->second;
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    if (port.meter == nullptr || port.baud != port.meter->baudRate()) {
      port.lost.push_back(text);
      return 0;
    }
    port.heard.push_back(text);
    // The meter answers after the host's write returned, as over a real line.
    SerialMeterModel* meter = port.meter;
    MalRunLoop::current().post([this, alive = alive_, id, meter, text]() {
      if (*alive && ports.count(id) != 0 && ports[id].meter == meter) {
        meter->receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      }
    });
    return 0;
  }
  int read(uint32_t id, uint8_t* buffer, int length) override {
    auto it = ports.find(id);
    if (it == ports.end()) return -3;
    std::string& ring = it->second.ring;
    int count = std::min<int>(length, static_cast<int>(ring.size()));
    std::copy(ring.begin(), ring.begin() + count, buffer);
    ring.erase(0, static_cast<size_t>(count));
    return count;
  }
  int setBaudRate(uint32_t id, int rate) override {
    auto it = ports.find(id);
    if (it == ports.end()) return -3;
    it->second.baud = rate;
    return 0;
  }
  uint16_t getPid(uint32_t id) override {
    auto it = ports.find(id);
    return it == ports.end() ? 0xFFFF : it->second.pid;
  }
  int writeMsg(uint32_t, int, const uint8_t*, int) override { return 0; }
  int readMsg(uint32_t, int*, uint8_t*, int*) override { return 0; }
  int getDriverVersion(char*, int) override { return 1; }
  int startFirmwareUpdate(uint32_t, const uint8_t*, int) override { return 0; }
  int startIsoUpdate(uint32_t, const uint8_t*, int) override { return 0; }

  Port* port(uint32_t id) {
    auto it = ports.find(id);
    return it == ports.end() ? nullptr : &it->second;
  }

  matchTable table{};
  std::map<uint32_t, Port> ports;

 private:
  void notify(uint32_t id, eventCode code, uint32_t p1) {
    if (callback) callback(id, code, p1, 0);
  }
  void fromMeter(uint32_t id, const std::vector<uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    MalRunLoop::current().post([this, alive = alive_, id, text]() {
      if (!*alive) return;
      Port* p = port(id);
      // The host hears the meter only at the meter's own rate.
      if (p == nullptr || p->silent || p->meter == nullptr || p->baud != p->meter->baudRate()) return;
      p->ring += text;
      notify(id, kTMCharAvail, static_cast<uint32_t>(p->ring.size()));
    });
  }

  MALTransportCallback callback;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted work outlives nothing
};
