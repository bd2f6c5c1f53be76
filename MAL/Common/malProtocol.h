#pragma once
// The MAL client protocol between the device server and its clients: frames of a 32-bit length
// (the bytes after it: 2 for the command + the payload), a 16-bit command and a payload. All
// integers are little-endian. Shared by both sides so that they can never disagree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Commands a client sends to the server.
enum MalServerCmmd : uint16_t {
  kMalCmmdText = 0,  // NUL-terminated text, logged by the receiver
  kServerCmmdLogin = 1,
  kServerCmmdConnectReq = 2,
  kServerCmmdReadMeterData = 3,
  kServerCmmdWriteMeterData = 4,
  kServerCmmdFirmwareUpdate = 5,
  kServerCmmdISOUpdate = 6,
  kServerCmmdUnused7 = 7,
  kServerCmmdPrivData = 8,
  kServerCmmdLaunchSignon = 9,
  kServerCmmdSaveMalFile = 10,
  kServerCmmdLoadMalFile = 11,
  kServerCmmdDetachMalFile = 12,
  kServerCmmdSetAutoLaunch = 13,
};

// Messages the server sends to a client.
enum MalClientCmmd : uint16_t {
  kClientCmmdMeterAttach = 0x4001,
  kClientCmmdMeterDetach = 0x4002,
  kClientCmmdFirmwareProgress = 0x4003,
  kClientCmmdFirmwareDone = 0x4004,
  kClientCmmdISOProgress = 0x4005,
  kClientCmmdISODone = 0x4006,
  kClientCmmdSendMeterData = 0x4007,
  kClientCmmdPrivData = 0x4008,
  kClientCmmdNewServerState = 0x4009,
  kClientCmmdLoginRsp = 0x8001,
  kClientCmmdConnectRsp = 0x8002,
  kClientCmmdReadComplete = 0x8003,
  kClientCmmdWriteMeterRsp = 0x8004,
};

// A load of a MAL Binary file that the server refuses is answered at once, to the asking client
// only, with a kClientCmmdMeterDetach of this reference (no device came of it); a load that
// succeeds is answered by the kClientCmmdMeterAttach of its device.
constexpr uint16_t kMalRefusedLoadRef = 0;

// Private sub-codes inside kServerCmmdPrivData (client to server, for the meter's driver).
enum MalServerPrivCode : uint16_t {
  kServerPrivTermSend = 1,
  kServerPrivSetAutoLaunch = 2,
  kServerMeterStateUpdateRsp = 3,
};

// Private sub-codes inside kClientCmmdPrivData (server to client).
enum MalClientPrivCode : uint16_t {
  kClientPrivTermRsp = 0x4001,
  kClientPrivLaunchApp = 0x4002,
  kClientPrivMeterState = 0x4003,
};

// Access modes of kClientCmmdConnectRsp.
enum MalConnectMode : int16_t {
  kMalConnectWrite = 2,
  kMalConnectRead = 1,
  kMalConnectNoMeter = -2,
  kMalConnectKeyRefused = -3,
};

// Bytes before the payload: the length field and the command.
constexpr size_t kMalFrameHeadSize = 6;
// The length field counts the command and the payload.
constexpr size_t kMalLengthFieldSize = 4;

// Size limits of the two sides.
constexpr size_t kMalClientMaxPayload = 9993;       // a plain payload a client sends
constexpr size_t kMalClientMaxU16Payload = 9992;    // serverRef + payload in the fixed buffer
constexpr size_t kMalClientMaxPrivData = 9991;      // private data a client sends
constexpr uint32_t kMalClientMaxLength = 19996;     // the largest length field a client accepts
constexpr size_t kMalServerMaxPayload = 9993;       // a plain payload the server sends
constexpr size_t kMalServerMaxU16Payload = 9991;    // serverRef + payload in the fixed buffer
constexpr size_t kMalServerMax2U16Payload = 9989;   // serverRef + value + payload in the fixed buffer
constexpr uint32_t kMalServerRecvBufferLength = 1020;  // frames up to this fit the connection buffer

// The device server's id of one client connection: unique for the server's life (the index of
// its client-table entry goes to the next client once it has gone), never 0.
using MalClientId = uint32_t;
constexpr MalClientId kMalNoClient = 0;

// Login and connect keys: 8 bytes each (an installation's own, see malKeys.h).
constexpr size_t kMalKeyLength = 8;
struct MalKey {
  uint8_t bytes[kMalKeyLength];
  bool operator==(const MalKey& other) const;
};

// The login answer on success: status 0, the server's UUID text, auto-launch flag, reserved byte.
constexpr size_t kMalLoginRspUuidLength = 48;
constexpr size_t kMalLoginRspSize = 2 + kMalLoginRspUuidLength + 2;

// Little-endian access.
inline uint16_t malGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t malGetI16(const uint8_t* p) { return static_cast<int16_t>(malGetU16(p)); }
inline uint32_t malGetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void malPutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void malPutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One received frame.
struct MalFrame {
  uint16_t command = 0;
  std::vector<uint8_t> payload;
};

// Whole frames ready to send.
std::vector<uint8_t> malBuildFrame(uint16_t command, const void* payload, size_t length);
// serverRef, then the payload.
std::vector<uint8_t> malBuildFrameU16(uint16_t command, uint16_t serverRef, const void* payload,
                                      size_t length);
// serverRef, a second 16-bit value, then the payload.
std::vector<uint8_t> malBuildFrame2U16(uint16_t command, uint16_t serverRef, uint16_t value,
                                       const void* payload, size_t length);
// The same frames appended to `out`, for several frames that go out together.
void malAppendFrameU16(std::vector<uint8_t>& out, uint16_t command, uint16_t serverRef, const void* payload,
                       size_t length);
void malAppendFrame2U16(std::vector<uint8_t>& out, uint16_t command, uint16_t serverRef, uint16_t value,
                        const void* payload, size_t length);

// Cuts a byte stream into frames. Bytes are fed as they arrive; next() hands out each whole frame.
// A length field below 2 (no room for the command) or above the reader's limit is a broken
// stream: the reader stops and the connection must be closed.
class MalFrameReader {
 public:
  enum class Status { kNeedMore, kFrame, kTooLong, kTooShort };

  explicit MalFrameReader(uint32_t maxLength) : maxLength_(maxLength) {}
  // The largest length field accepted from now on.
  void setMaxLength(uint32_t maxLength) { maxLength_ = maxLength; }
  void feed(const uint8_t* bytes, size_t count);
  Status next(MalFrame& frame);
  // The length field of the frame that broke the stream (for the log).
  uint32_t badLength() const { return badLength_; }
  // Bytes a caller may read next without reading past the current frame.
  size_t wanted() const;

 private:
  uint32_t maxLength_;
  uint32_t badLength_ = 0;
  bool broken_ = false;
  std::vector<uint8_t> buffer_;
  size_t consumed_ = 0;
};

// Text of a NUL-terminated payload field, bounded by the payload (no terminator needed).
std::string malPayloadText(const uint8_t* bytes, size_t length);
