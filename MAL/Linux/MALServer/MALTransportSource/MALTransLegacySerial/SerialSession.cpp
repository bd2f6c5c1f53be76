/*
 * Runs the UART of each bridge chip and buffers what its meter sends. The user client calls
 * addDevice when a chip is ready, processDeviceRead for incoming bytes and removeDevice when the
 * chip leaves; the transport finds a session by id to write, read or change the rate. Requests go
 * out through the session's chip interface, events through the one class-wide listener. The
 * session list and the listener are shared static state without a lock, so calls must stay on one
 * thread.
 */
#include "SerialSession.h"

#include <algorithm>

#include "fileio.h"

// Allocated with the first session and deleted with the last, so null means that there are none;
// each function checks for it.
std::vector<std::unique_ptr<SerialSession>>* SerialSession::activeSessions = nullptr;
SerialSessionListener* SerialSession::transportMgr = nullptr;

SerialSession::SerialSession(int deviceID, int baudRate, SerialSessionChip* userClient)
    : deviceID_(deviceID), BaudRate(baudRate), cfg{}, rxFifo{}, usbUserClient(userClient) {
  // Only fills in cfg; nothing is sent to the chip until open().
  setUartConfig(&cfg, kSessionOpenBaud, kUartDataBits8, kUartParityNone, kUartStopBits1, kUartFlags);
  if (!fifo_Init(&rxFifo, kSessionRingSize)) eprintf(1, "SerialSession: no memory for the receive ring\n");
}

SerialSession::~SerialSession() { fifo_Free(&rxFifo); }

std::unique_ptr<SerialSession> SerialSession::initWithDeviceID(int deviceID, int baudRate, SerialSessionChip* userClient) {
  if (userClient == nullptr) return nullptr;
  return std::unique_ptr<SerialSession>(new SerialSession(deviceID, baudRate, userClient));
}

void SerialSession::enableNotify(SerialSessionListener* transport) { transportMgr = transport; }

size_t SerialSession::sessionCount() { return activeSessions != nullptr ? activeSessions->size() : 0; }

void SerialSession::addDevice(int deviceID, int baudRate, SerialSessionChip* userClient) {
  std::unique_ptr<SerialSession> session = initWithDeviceID(deviceID, baudRate, userClient);
  if (!session) return;
  if (activeSessions == nullptr) activeSessions = new std::vector<std::unique_ptr<SerialSession>>();
  // The pointer is taken before the move, which leaves `session` null.
  SerialSession* opened = session.get();
  // The session is listed before the attach event, so a handler that writes or reads at once finds
  // it.
  activeSessions->push_back(std::move(session));
  opened->open();
  opened->notify(kTMAttach, 0);
}

// No close request is sent, because the user client has already closed the chip when it calls
// this. The session is freed before the detach event, so a handler that still uses the id gets the
// answer for an unknown device.
void SerialSession::removeDevice(int deviceID) {
  if (activeSessions == nullptr) return;
  auto it = std::find_if(activeSessions->begin(), activeSessions->end(),
                         [deviceID](const auto& session) { return session->DeviceID() == deviceID; });
  if (it != activeSessions->end()) activeSessions->erase(it);
  if (activeSessions->empty()) {
    delete activeSessions;
    activeSessions = nullptr;
  }
  if (transportMgr != nullptr) transportMgr->notify(static_cast<uint32_t>(deviceID), kTMDetach, 0, 0);
}

void SerialSession::removeAllDevices() {
  if (activeSessions == nullptr) return;
  // Each close sends a vendor request, so the chips must still be open here.
  for (auto& session : *activeSessions) session->close();
  delete activeSessions;
  activeSessions = nullptr;
}

// The pointer stays owned by the list and is valid only until that session is removed, so look it
// up again for each call.
SerialSession* SerialSession::FindSession(int deviceID) {
  if (activeSessions == nullptr) return nullptr;
  for (auto& session : *activeSessions) {
    if (session->DeviceID() == deviceID) return session.get();
  }
  return nullptr;
}

void SerialSession::processDeviceRead(int deviceID, const uint8_t* bytes, int length) {
  if (length <= 0) return;
  SerialSession* session = FindSession(deviceID);
  if (session == nullptr) {
    eprintf(1, "processDeviceRead: no session found devid:%d\n", deviceID);
    return;
  }
  session->bytesReceived(bytes, length);
}

// The status is only logged. Reads shorter than two bytes are ignored, since both bytes are
// printed.
void SerialSession::processDeviceStatus(int deviceID, const uint8_t* bytes, int length) {
  if (FindSession(deviceID) == nullptr || length < 2) return;
  eprintf(0, "Port Stat:%02x%02x\n", bytes[0], bytes[1]);
}

// If the ring takes 40 of 64 bytes, the other 24 are logged as dropped. The event carries the
// whole backlog, not just the new bytes: 10 unread and 64 stored give 74.
void SerialSession::bytesReceived(const uint8_t* bytes, int length) {
  int stored = fifo_Add(&rxFifo, bytes, length);
  if (stored < length) eprintf(1, "SerialSession(%d): receive ring full, %d bytes dropped\n", deviceID_, length - stored);
  int waiting = fifo_Length(&rxFifo);
  if (waiting == 0) return;
  if (transportMgr == nullptr) {
    eprintf(1, "notifyBytesAvailable: warning transportMgr is NULL\n");
    return;
  }
  notify(kTMCharAvail, static_cast<uint32_t>(waiting));
}

void SerialSession::notify(uint32_t code, uint32_t p1) {
  if (transportMgr != nullptr) transportMgr->notify(static_cast<uint32_t>(deviceID_), static_cast<eventCode>(code), p1, 0);
}

// The port is first set up at kSessionOpenBaud, opened, started, purged in both directions and
// cleared of stalls, then opened and started again. BaudRate is untouched by the first
// configuration, which changes cfg alone, so the last step can still apply the wanted rate. A
// failed request does not stop the sequence.
void SerialSession::open() {
  eprintf(0, "Meter connected - set baud rate %d\n", BaudRate);
  setUartConfig(&cfg, kSessionOpenBaud, kUartDataBits8, kUartParityNone, kUartStopBits1, kUartFlags);
  sendUartConfig();
  writeCommand(kReqOpenPort, kOpenPortValue, nullptr, 0);
  writeCommand(kReqStartPort, 0, nullptr, 0);
  writeCommand(kReqPurgePort, kPurgeInput, nullptr, 0);
  writeCommand(kReqPurgePort, kPurgeOutput, nullptr, 0);
  usbUserClient->clearPipeStall(deviceID_, kPipeDataIn);
  usbUserClient->clearPipeStall(deviceID_, kPipeDataOut);
  writeCommand(kReqOpenPort, kOpenPortValue, nullptr, 0);
  writeCommand(kReqStartPort, 0, nullptr, 0);
  setBaudRate(BaudRate);
}

void SerialSession::close() { writeCommand(kReqClosePort, 0, nullptr, 0); }

int SerialSession::setBaudRate(int baudRate) {
  BaudRate = baudRate;
  setUartConfig(&cfg, baudRate, kUartDataBits8, kUartParityNone, kUartStopBits1, kUartFlags);
  if (cfg.wBaudRate == 0) eprintf(1, "SerialSession(%d): %d baud is not a rate of the bridge\n", deviceID_, baudRate);
  return sendUartConfig();
}

// Sets every field, so nothing is left over from an earlier configuration. wBaudRate receives the
// divisor, not the rate.
void SerialSession::setUartConfig(uartConfig* config, int baud, uint8_t dataSize, uint8_t parity, uint8_t stopBits,
                                  uint16_t flags) {
  config->wBaudRate = BaudRateToDivisor(baud);
  config->wFlags = flags;
  config->bDataBits = dataSize;
  config->bParity = parity;
  config->bStopBits = stopBits;
  config->cXon = kUartXon;
  config->cXoff = kUartXoff;
  config->bUartMode = kUartModeRs232;
}

int SerialSession::sendUartConfig() {
  // The struct cannot be sent as it lies in memory: kUartFlags, 0x6000, must go out as 60 00,
  // while a little-endian host stores it as 00 60.
  auto block = cfg.toBytes();
  return writeCommand(kReqSetUartConfig, 0, block.data(), static_cast<uint16_t>(block.size()));
}

// Null data gives an empty copy whatever `length` says, and the request then goes out with a null
// pointer and size 0.
int SerialSession::writeCommand(uint8_t command, uint16_t value, const uint8_t* data, uint16_t length) {
  // The request only reads the data of a write request; the copy keeps the caller's const.
  std::vector<uint8_t> copy(data, data + (data != nullptr ? length : 0));
  return driverSendVendorRequest(kVendorWrite, command, value, kUartPort, copy.empty() ? nullptr : copy.data(),
                                 static_cast<uint16_t>(copy.size()));
}

int SerialSession::driverSendVendorRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                           uint8_t* data, uint16_t dataSize) {
  if (data != nullptr && dataSize >= 3) {
    eprintf(0, "VendorRequest: bReq:%02x idx:%02x [%02x %02x %02x]\n", bRequest, wIndex, data[0], data[1], data[2]);
  } else {
    eprintf(0, "VendorRequest: bReq:%02x idx:%02x\n", bRequest, wIndex);
  }
  int result = usbUserClient->sendDeviceRequestByID(deviceID_, bmRequestType, bRequest, wValue, wIndex, dataSize, data);
  // For a read request the buffer holds the chip's answer only after the call, hence the second
  // log line.
  if (bmRequestType == kVendorRead && data != nullptr && dataSize >= 2) eprintf(0, "Rsp:[%02x %02x]\n", data[0], data[1]);
  return result;
}

int SerialSession::write(const uint8_t* bytes, int length) {
  eprintf(0, "write: %d\n", length);
  // 600 bytes go out as 256, 256 and 88, from offsets 0, 256 and 512. The limit also keeps each
  // chunk within the 16-bit length.
  for (int offset = 0; offset < length; offset += kMaxBulkWrite) {
    int chunk = std::min(kMaxBulkWrite, length - offset);
    // A chunk that did not go out ends the write: the meter would get a broken command.
    if (usbUserClient->writeBulkIntByID(deviceID_, kPipeDataOut, static_cast<uint16_t>(chunk), bytes + offset) != 0) {
      return -1;
    }
  }
  return 0;
}

int SerialSession::read(uint8_t* buffer, int length) { return fifo_Retrieve(&rxFifo, buffer, length); }
