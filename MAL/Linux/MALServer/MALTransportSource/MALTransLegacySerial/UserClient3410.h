#pragma once
// The bridge chips of the serial-bridge transport: up to 16 at once, known by device ids 1-16.
// A chip that comes up in its boot mode gets its firmware and is re-enumerated; a chip running
// its firmware gets its interface opened, its reads armed and a serial session. Everything runs
// on the loop of the bus (the main run loop).
#include <memory>
#include <string>

#include "BridgeBus.h"
#include "MALTransportManager.h"
#include "SerialSessionChip.h"
#include "UsbEnumerator.h"

constexpr int kMaxBridges = 16;
constexpr int kDataReads = 16;
constexpr int kStatusReads = 4;
constexpr size_t kDataReadSize = 256;
constexpr size_t kStatusReadSize = 2;

struct usbDevice;

struct usbBulkRead {
  int readDataExpected;  // the read is armed
  int idx;               // its index
  usbDevice* up;         // its chip
};

struct usbDevice {
  int deviceID;          // 1 to 16: the device id of the transport
  uint16_t vid;
  uint16_t pid;
  uint32_t location;     // 0 marks a free record
  bool myInterface;      // the chip's first interface is open on myDevice
  vantrel::usb::BridgeBus::Handle myDevice;  // the open chip, 0 when none
  int deviceOpen;
  int interfaceOpen;
  usbBulkRead theReads[kDataReads];
  usbBulkRead theStatusReads[kStatusReads];
};

class UserClient3410 : public UsbEnumDelegate, public SerialSessionChip {
 public:
  explicit UserClient3410(std::unique_ptr<vantrel::usb::BridgeBus> bus = nullptr);
  ~UserClient3410() override;
  UserClient3410(const UserClient3410&) = delete;
  UserClient3410& operator=(const UserClient3410&) = delete;

  // The bus used from the next start on.
  void setBus(std::unique_ptr<vantrel::usb::BridgeBus> bus);
  vantrel::usb::BridgeBus* bus() const { return bus_.get(); }

  void setMatchTable(const matchTable* table);
  // Starts the notifications; bridges already present are taken on before it returns.
  int start();
  // Stops the notifications; open chips stay open.
  void stop();

  // The product id of the chip with the device id; 0xFFFF for an id outside 1-16 or a free
  // record (the latter logged).
  uint16_t getPid(int deviceID);
  // A control request on the chip's default pipe: the bus's result, or -1 for a bad id.
  int sendDeviceRequestByID(int deviceID, uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                            uint16_t wLength, uint8_t* data) override;
  // A synchronous write to a pipe of the chip's interface: 0, -1 for a bad id or no interface,
  // or the bus's error (a stalled pipe is cleared first).
  int writeBulkIntByID(int deviceID, uint8_t epRef, uint16_t wLength, const uint8_t* data) override;
  // Clears a stall at both ends of the pipe: the bus's result, or -1 for a bad id.
  int clearPipeStall(int deviceID, uint8_t epRef) override;
  // The baud rate of the meter behind that bridge product (first matching row), or 0.
  int getBaudRateFromVid(uint16_t vid, uint16_t pid) const;

  // UsbEnumDelegate.
  void addDevice(uint32_t location, uint16_t vid, uint16_t pid, uint16_t release) override;
  void removeDevice(uint32_t location, uint16_t vid, uint16_t pid, uint16_t release) override;

  const usbDevice& device(int deviceID) const { return theDevices[deviceID - 1]; }

  // Where the bridge firmware is read from: VANTREL_BRIDGE_FIRMWARE when set, else
  // "mrnttusb.i51" in the device server's own folder.
  static std::string firmwarePath();
  // The download block of a firmware image: length low, length high, 8-bit byte sum, image.
  // Empty for an image that does not fit the 16-bit length.
  static std::vector<uint8_t> firmwareBlock(const std::vector<uint8_t>& image);

 private:
  // The taken record of the id, or null (then logged with `format` when one is given).
  usbDevice* takenRecord(int deviceID, const char* format);
  int openDevice(usbDevice& up);
  int configureInterface(usbDevice& up);
  void logPipes(usbDevice& up, const vantrel::usb::BridgeInterface& description);
  void downloadFirmware(usbDevice& up);
  void armAllReads(usbDevice& up);
  void armDataRead(usbBulkRead& read);
  void armStatusRead(usbBulkRead& read);
  void dataReadDone(usbBulkRead& read, vantrel::usb::BridgeBus::Handle posted, uint32_t result,
                    const uint8_t* bytes, size_t length);
  void statusReadDone(usbBulkRead& read, vantrel::usb::BridgeBus::Handle posted, uint32_t result,
                      const uint8_t* bytes, size_t length);
  void abortAllReads(usbDevice& up);
  void closeInterface(usbDevice& up);
  void closeDevice(usbDevice& up);

  std::unique_ptr<vantrel::usb::BridgeBus> bus_;  // first: it outlives the records' reads
  usbDevice theDevices[kMaxBridges];
  matchTable usbMatchTable;
  UsbEnumerator usbEnum;
};
