#pragma once
// A firmware or image update that runs over a HID transport. The transport hands it the meter's
// update replies and credit grants; the update engine itself lives in its own module.
#include <cstdint>
#include <functional>
#include <memory>

#include "MALTransportManager.h"

class MALTransSerialHid;

class DeviceUpdate {
 public:
  virtual ~DeviceUpdate() = default;
  // A reply of the update protocol (kind 0 user part or credit grant 0x22, 6 firmware, 8 image).
  virtual void updateEvent(uint32_t deviceId, int kind, int code, uint32_t status) = 0;
  // Every event that the transport raised for one of its devices while the update exists.
  virtual void serverEvent(uint32_t deviceId, eventCode code) { (void)deviceId, (void)code; }
  // False once the update ended; the transport then accepts a new one.
  virtual bool running() const = 0;
};

// Makes the update for (transport, device id, image, length, iso); null when it cannot start.
using DeviceUpdateFactory = std::function<std::unique_ptr<DeviceUpdate>(
    MALTransSerialHid& transport, uint32_t deviceId, const uint8_t* image, int length, bool iso)>;
