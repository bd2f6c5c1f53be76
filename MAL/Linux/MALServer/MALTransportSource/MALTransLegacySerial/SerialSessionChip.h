#pragma once
// What a serial session needs of the bridge chip's driver (UserClient3410): the session knows it
// only through this, so that the driver, which makes the sessions, and the sessions never include
// each other.
#include <cstdint>

class SerialSessionChip {
 public:
  // A control request on the chip's default pipe: the bus's result, or -1 for a bad id.
  virtual int sendDeviceRequestByID(int deviceID, uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                    uint16_t wIndex, uint16_t wLength, uint8_t* data) = 0;
  // A synchronous write to a pipe of the chip's interface: 0, -1 for a bad id or no interface,
  // or the bus's error.
  virtual int writeBulkIntByID(int deviceID, uint8_t epRef, uint16_t wLength, const uint8_t* data) = 0;
  // Clears a stall at both ends of the pipe: the bus's result, or -1 for a bad id.
  virtual int clearPipeStall(int deviceID, uint8_t epRef) = 0;

 protected:
  ~SerialSessionChip() = default;
};
