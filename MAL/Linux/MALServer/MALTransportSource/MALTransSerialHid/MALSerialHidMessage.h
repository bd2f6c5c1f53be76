#pragma once
// The 64-byte HID report of the meters, in both directions: command byte (bits 0-5 the code,
// bits 6-7 the channel on outgoing text), payload length 0-62, payload.
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kHidPayloadMax = 62;

#pragma pack(push, 1)
struct MALSerialHidMessage {
  uint8_t command = 0;
  uint8_t length = 0;
  uint8_t payload[kHidPayloadMax] = {};

  uint8_t code() const { return command & 0x3F; }
  // The payload length, cut to what the report can hold.
  int payloadLength() const { return length > kHidPayloadMax ? kHidPayloadMax : length; }
};
#pragma pack(pop)
static_assert(sizeof(MALSerialHidMessage) == 64, "a HID report is 64 bytes");
static_assert(offsetof(MALSerialHidMessage, payload) == 2, "payload follows the command and length bytes");

// Commands to the meter.
enum : uint8_t {
  kCmdOpen = 0x01,
  kCmdClose = 0x02,
  kCmdAfterVersion = 0x04,
  kCmdTakeOn = 0x05,
  kCmdUserPartStart = 0x10,
  kCmdUserPartRecord = 0x11,
  kCmdLastUserPartRecord = 0x12,
  kCmdReboot = 0x13,
  kCmdTakeOn2 = 0x15,
  kCmdFWStart = 0x17,
  kCmdFWRecord = 0x18,
  kCmdLastFWRecord = 0x19,
  kCmdImageStart = 0x1A,
  kCmdImageBlock = 0x1B,
  kCmdTextOut = 0x21,
};

// Replies and reports of the meter.
enum : uint8_t {
  kCmdRspSerial = 0x06,
  kCmdRspData = 0x20,
  kCmdRspCredit = 0x22,
  kCmdRspUserStart = 0x23,
  kCmdRspUserRecord = 0x24,
  kCmdRspUserLast = 0x25,
  kCmdRspError = 0x30,
  kCmdOpenRsp = 0x31,
  kCmdRspCreditMax = 0x34,
  kCmdRspVersion = 0x35,
  kCmdRspFWStart = 0x37,
  kCmdRspFWRecord = 0x38,
  kCmdRspFWLast = 0x39,
  kCmdRspImageStart = 0x3A,
};

// Product ids of meters that must reboot when taken on.
constexpr uint16_t kPidRebootA = 0x3460;
constexpr uint16_t kPidRebootB = 0x3560;
