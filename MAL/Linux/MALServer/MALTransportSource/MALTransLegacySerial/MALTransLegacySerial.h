#pragma once
// The transport of the older meters behind a USB-serial bridge chip. Device ids are 1-16 (one
// per bridge chip); the legacy drivers write, read, set the port's baud rate and ask for the
// bridge's product id.
//
// Making one for the device server:
//     auto transport = MALTransLegacySerial::create();   // the bus of this computer
//     transport->setCallbacks(handler);
//     transport->start(&table);                           // on the main run loop
// create() takes its bus from the factory set with setBusFactory() (tests give a fake bus), else
// from vantrel::usb::BusChoice::bridgeBus(), which picks the socket bus of metersim when
// VANTREL_USB_BUS names a folder (as the HID transport does) and the Linux bus otherwise.
// A transport can also be made directly on a bus: MALTransLegacySerial(std::move(bus)).
//
// Events (raised on the loop that called start): 1 attach when a chip's serial session opened
// (bridges present at start are attached from inside start), 2 detach when it was removed, 3
// when bytes arrived (p1 = bytes now waiting). Calls from other threads are carried out on
// that loop.
//
// The bridge firmware, loaded into a chip that comes up in its boot mode, is read from
// VANTREL_BRIDGE_FIRMWARE when set, else from "mrnttusb.i51" beside the device server.
#include <functional>
#include <memory>
#include <thread>

#include "BridgeBus.h"
#include "MALTransportManager.h"
#include "UserClient3410.h"

class MalRunLoop;

class MALTransLegacySerial : public MALTransportManager {
 public:
  using BusFactory = std::function<std::unique_ptr<vantrel::usb::BridgeBus>()>;

  // Without a bus the transport makes one at start (see create()).
  explicit MALTransLegacySerial(std::unique_ptr<vantrel::usb::BridgeBus> bus = nullptr);
  ~MALTransLegacySerial() override;

  static std::unique_ptr<MALTransLegacySerial> create();
  // The bus that transports made from now on use (null: the computer's bus).
  static void setBusFactory(BusFactory factory);

  void start(const matchTable* table) override;
  void stop() override;
  void setCallbacks(MALTransportCallback callback) override;
  // Writes to the bridge's bulk-out pipe in chunks of at most 256 bytes: 0, -1 when a chunk did
  // not go out (the rest is not sent), -3 for an unknown device id.
  int write(uint32_t deviceId, const uint8_t* bytes, int length) override;
  int writeMsg(uint32_t deviceId, int code, const uint8_t* bytes, int length) override;
  // Takes up to `length` bytes from the port's receive ring: the count, or -3.
  int read(uint32_t deviceId, uint8_t* buffer, int length) override;
  int readMsg(uint32_t deviceId, int* code, uint8_t* buffer, int* length) override;
  int getDriverVersion(char* buffer, int length) override;
  int startFirmwareUpdate(uint32_t deviceId, const uint8_t* image, int length) override;
  int startIsoUpdate(uint32_t deviceId, const uint8_t* image, int length) override;
  // Sets the port's UART to the rate: 0, or -3 for an unknown device id.
  int setBaudRate(uint32_t deviceId, int baudRate) override;
  // The USB product id of the bridge, 0xFFFF when no bridge has the id.
  uint16_t getPid(uint32_t deviceId) override;

  // Calls the callback when one is set; its result, or -1 without one.
  int notify(uint32_t deviceId, eventCode code, uint32_t p1, uint32_t p2);

  UserClient3410& userClient() { return *userClient_; }

 private:
  bool onLoopThread() const;
  int onLoop(std::function<int()> work);

  MALTransportCallback callback_;
  std::unique_ptr<UserClient3410> userClient_;
  MalRunLoop* loop_ = nullptr;
  std::thread::id loopThread_;
  bool started_ = false;
};
