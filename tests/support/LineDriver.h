#pragma once
// A test family over the HID transport: one driver per attached meter, made on the attach
// event and deleted on the detach event; a reply is complete at its line end.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MALMeterDriver.h"

class LineDriver : public MeterDriver {
 public:
  LineDriver(uint32_t id, MALTransportManager* transport) : MeterDriver(id, transport, nullptr) {}
  int GetMeterType() override { return 99; }
  bool ReadMeter() override { return true; }
  bool WriteRecords(MeterDataRecord*, int) override { return true; }
  int OnVerifyRsp(char* reply, int length) override {
    return length >= 2 && reply[length - 2] == '\r' && reply[length - 1] == '\n' ? kVerifyGood : kVerifyWaitMore;
  }
  int sendPrivDataToMeter(MalClientId, uint16_t, uint8_t*, uint16_t) override { return 0; }
  void BytesReceivedUnsolic(const uint8_t* data, int length, bool noData) override {
    if (!noData) unsolicited.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }

  // Sends `text` and keeps what the meter answered.
  void ask(const std::string& text, uint32_t timeoutMs = 1000, int retries = 3) {
    SendCommand(text.c_str(), [this](MeterDriver*, char* reply, bool ok, void*) { replies.push_back({ok, reply}); },
                nullptr, timeoutMs, retries);
  }

  struct Reply {
    bool ok;
    std::string text;
  };
  std::vector<Reply> replies;
  std::string unsolicited;
};

// The family's transport callback.
struct LineFamily {
  explicit LineFamily(MALTransportManager* transport) : transport(transport) {}
  int event(uint32_t id, eventCode code, uint32_t p1, uint32_t p2) {
    events.push_back(code);
    if (code == kTMAttach && drivers.count(id) == 0) drivers[id] = std::make_unique<LineDriver>(id, transport);
    int taken = MeterDriver::TransportEventHandler(transport, id, code, p1, p2);
    if (code == kTMDetach) drivers.erase(id);
    return taken;
  }
  LineDriver* driver(uint32_t id = 0) {
    auto it = drivers.find(id);
    return it == drivers.end() ? nullptr : it->second.get();
  }
  MALTransportManager* transport;
  std::map<uint32_t, std::unique_ptr<LineDriver>> drivers;
  std::vector<uint32_t> events;
};
