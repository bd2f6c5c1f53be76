#pragma once
// Wire format of the socket bus: simulated USB HID devices as Unix stream sockets in one folder.
//
// The folder is named by the environment variable VANTREL_USB_BUS. Each device is one socket
// file in it whose name ends in ".hid". A device plugs in by binding and listening on a socket
// under a hidden name (starting with ".") and renaming it to its final name, so that the host
// never sees a socket that does not accept yet; it unplugs by removing the file and closing its
// connections. The host connects once per socket; the device accepts one host at a time.
//
// Both directions carry frames: a 4-byte head (type u8, flags u8 = 0, payload length u16
// little-endian) and the payload.
//
//   type 1 HELLO   device -> host, first frame after accept:
//                  vendor id u16, product id u16, release u16, usage page u16, usage u16,
//                  location u32 (0: the host picks one), then an optional device name (text)
//   type 2 INPUT   device -> host: one 64-byte input report. Reports the device writes in one
//                  go normally arrive together and are delivered to the host's reader as one batch
//   type 3 OUTPUT  host -> device: one 64-byte output report
//   type 4 REENUM  host -> device, no payload: leave the bus and come back (remove the socket,
//                  then plug in again)
//
// Serial-bridge chips plug in the same way under names ending in ".bridge" and speak these
// frames (the host never waits for an answer: requests are told, not asked):
//
//   type 5 BRIDGE_HELLO  device -> host, first frame after accept:
//                  vendor id u16, product id u16, release u16, boot u8 (1: the chip is in its
//                  boot mode, with configuration 1 only), location u32 (0: the host picks one),
//                  then an optional device name (text)
//   type 6 CONTROL host -> device: a vendor request to the device: bmRequestType u8,
//                  bRequest u8, wValue u16, wIndex u16, then the request's data
//   type 7 BULK_OUT host -> device: pipe u8, then the bytes written to that pipe (a longer
//                  write goes as several frames in order)
//   type 8 BULK_IN device -> host: pipe u8 (1 data, 3 port status), then the bytes the chip
//                  sends on that pipe; each frame completes one read of the host
//   type 4 REENUM  as above
//
// A frame of another type, or one whose length does not fit its type, ends the connection.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::usb::socketbus {

enum FrameType : uint8_t {
  kHello = 1,
  kInput = 2,
  kOutput = 3,
  kReenumerate = 4,
  kBridgeHello = 5,
  kControl = 6,
  kBulkOut = 7,
  kBulkIn = 8,
};

constexpr size_t kHeadSize = 4;
constexpr size_t kHelloFixedSize = 14;
constexpr size_t kMaxPayload = 512;
constexpr const char* kSuffix = ".hid";
constexpr const char* kBridgeSuffix = ".bridge";
constexpr size_t kBridgeHelloFixedSize = 11;
constexpr size_t kControlFixedSize = 6;
constexpr size_t kMaxPipeData = kMaxPayload - 1;

struct Hello {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint32_t location = 0;
  std::string name;
};

struct BridgeHello {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;
  bool bootMode = false;
  uint32_t location = 0;
  std::string name;
};

struct Control {
  uint8_t requestType = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  std::vector<uint8_t> data;
};

struct PipeData {
  uint8_t pipe = 0;
  std::vector<uint8_t> bytes;
};

struct Frame {
  FrameType type;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> encodeFrame(FrameType type, const uint8_t* payload, size_t length);
std::vector<uint8_t> encodeHello(const Hello& hello);
std::optional<Hello> decodeHello(const std::vector<uint8_t>& payload);
std::vector<uint8_t> encodeBridgeHello(const BridgeHello& hello);
std::optional<BridgeHello> decodeBridgeHello(const std::vector<uint8_t>& payload);
// A CONTROL frame; data beyond what a frame holds is cut.
std::vector<uint8_t> encodeControl(const Control& control);
std::optional<Control> decodeControl(const std::vector<uint8_t>& payload);
// BULK_OUT or BULK_IN frames for the bytes, as many as they need (none for no bytes).
std::vector<uint8_t> encodePipeData(FrameType type, uint8_t pipe, const uint8_t* bytes, size_t length);
std::optional<PipeData> decodePipeData(const std::vector<uint8_t>& payload);

// Takes complete frames off the front of `buffer`. False when the buffer holds a frame that
// breaks the format (the connection is then to be closed).
bool takeFrames(std::vector<uint8_t>& buffer, std::vector<Frame>& frames);

}  // namespace vantrel::usb::socketbus
