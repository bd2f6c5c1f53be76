#pragma once
// The transport under every meter driver: it watches the USB bus for the devices of its match
// table, moves bytes to and from each attached device (known by a 32-bit device id) and reports
// what happens to a device through one callback.
#include <cstdint>
#include <functional>

struct matchItem {
  uint32_t p1;  // USB vendor id; 0 marks an empty row
  uint32_t p2;  // USB product id
  uint32_t p3;  // HID transport: usage page of the meter's interface; bridge: baud rate
  uint32_t p4;  // not read
};
constexpr int kMatchTableRows = 10;
struct matchTable {
  matchItem rows[kMatchTableRows];
};
static_assert(sizeof(matchItem) == 16 && sizeof(matchTable) == 160, "match rows are four u32 each");

enum eventCode : uint32_t {
  kTMAttach = 1,
  kTMDetach = 2,
  kTMCharAvail = 3,
  kTMsgAvail = 4,
  kTMError = 5,
  kTMFwProgress = 6,
  kTMFwDone = 7,
  kTMIsoProgress = 8,
  kTMIsoDone = 9,
  kTMVersion = 10,
  kTMSendFailed = 13,
};

// The p1 of error events and the p2 of kTMError.
constexpr uint32_t kTMErrorValue = 0xFFFFFFFE;
constexpr uint32_t kTMIOError = 0xE00002BC;

// (device id, event, p1, p2) -> non-zero when a driver exists for the device and took the event.
using MALTransportCallback = std::function<int(uint32_t deviceId, eventCode code, uint32_t p1, uint32_t p2)>;

class MALTransportManager {
 public:
  virtual ~MALTransportManager() = default;
  virtual void start(const matchTable* table) = 0;
  virtual void stop() = 0;
  virtual void setCallbacks(MALTransportCallback callback) { (void)callback; }
  // 0 when every byte went out (or waits for flow control), else a negative result.
  virtual int write(uint32_t deviceId, const uint8_t* bytes, int length) = 0;
  virtual int writeMsg(uint32_t deviceId, int code, const uint8_t* bytes, int length) = 0;
  // Copies up to `length` received bytes; the count.
  virtual int read(uint32_t deviceId, uint8_t* buffer, int length) = 0;
  virtual int readMsg(uint32_t deviceId, int* code, uint8_t* buffer, int* length) = 0;
  virtual int getDriverVersion(char* buffer, int length) = 0;
  virtual int startFirmwareUpdate(uint32_t deviceId, const uint8_t* image, int length) = 0;
  virtual int startIsoUpdate(uint32_t deviceId, const uint8_t* image, int length) = 0;
  // Serial-bridge ports only: reconfigure the port's UART (0, or -3 for an unknown device id) and
  // the bridge's USB product id (0xFFFF for an unknown device id). Other transports have neither.
  virtual int setBaudRate(uint32_t deviceId, int baudRate) {
    (void)deviceId;
    (void)baudRate;
    return -3;
  }
  virtual uint16_t getPid(uint32_t deviceId) {
    (void)deviceId;
    return 0xFFFF;
  }
};
