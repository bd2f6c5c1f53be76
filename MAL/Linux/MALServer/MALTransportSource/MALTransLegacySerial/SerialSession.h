#pragma once
// One serial session per bridge chip running its firmware: the chip's UART set up through its
// vendor requests, a receive ring for what the meter sends, and the events to the transport.
// The sessions of the process are kept class-wide, with the transport that hears of them.
#include <memory>
#include <vector>

#include "Bridge3410.h"
#include "SerialSessionChip.h"
#include "SerialSessionListener.h"
#include "fifo.h"


constexpr int kSessionRingSize = 131072;
constexpr int kSessionOpenBaud = 1200;
constexpr int kMaxBulkWrite = 256;

class SerialSession {
 public:
  // Class operations.
  // Makes and opens the session of a chip and raises the attach event.
  static void addDevice(int deviceID, int baudRate, SerialSessionChip* userClient);
  // Frees the session of the id (if any) and raises the detach event.
  static void removeDevice(int deviceID);
  // Closes and frees every session, without detach events.
  static void removeAllDevices();
  static SerialSession* FindSession(int deviceID);
  // Bytes from the chip's data pipe: into the session's ring, then the data event.
  static void processDeviceRead(int deviceID, const uint8_t* bytes, int length);
  // Two bytes from the chip's status pipe.
  static void processDeviceStatus(int deviceID, const uint8_t* bytes, int length);
  // The transport that receives session events (null: none).
  static void enableNotify(SerialSessionListener* transport);
  static SerialSessionListener* notifyTarget() { return transportMgr; }
  static size_t sessionCount();

  // A session needs its user client; null gives none.
  static std::unique_ptr<SerialSession> initWithDeviceID(int deviceID, int baudRate, SerialSessionChip* userClient);
  ~SerialSession();
  SerialSession(const SerialSession&) = delete;
  SerialSession& operator=(const SerialSession&) = delete;

  // The port's start-up sequence, ending at the session's baud rate.
  void open();
  void close();
  // Stores the rate and sends the UART configuration for it; the request's result.
  int setBaudRate(int baudRate);
  int write(const uint8_t* bytes, int length);
  int read(uint8_t* buffer, int length);
  int DeviceID() const { return deviceID_; }
  int baudRate() const { return BaudRate; }
  int bytesWaiting() { return fifo_Length(&rxFifo); }

 private:
  SerialSession(int deviceID, int baudRate, SerialSessionChip* userClient);
  void setUartConfig(uartConfig* config, int baud, uint8_t dataSize, uint8_t parity, uint8_t stopBits, uint16_t flags);
  int sendUartConfig();
  int writeCommand(uint8_t command, uint16_t value, const uint8_t* data, uint16_t length);
  int driverSendVendorRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                              uint8_t* data, uint16_t dataSize);
  void bytesReceived(const uint8_t* bytes, int length);
  void notify(uint32_t code, uint32_t p1);

  int deviceID_;
  int BaudRate;
  uartConfig cfg;
  fifoTypeDef rxFifo;
  SerialSessionChip* usbUserClient;

  static std::vector<std::unique_ptr<SerialSession>>* activeSessions;
  static SerialSessionListener* transportMgr;
};
