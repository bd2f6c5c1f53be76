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
// A frame of another type, or one whose length does not fit its type, ends the connection.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::usb::socketbus {

enum FrameType : uint8_t { kHello = 1, kInput = 2, kOutput = 3, kReenumerate = 4 };

constexpr size_t kHeadSize = 4;
constexpr size_t kHelloFixedSize = 14;
constexpr size_t kMaxPayload = 512;
constexpr const char* kSuffix = ".hid";

struct Hello {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint32_t location = 0;
  std::string name;
};

struct Frame {
  FrameType type;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> encodeFrame(FrameType type, const uint8_t* payload, size_t length);
std::vector<uint8_t> encodeHello(const Hello& hello);
std::optional<Hello> decodeHello(const std::vector<uint8_t>& payload);

// Takes complete frames off the front of `buffer`. False when the buffer holds a frame that
// breaks the format (the connection is then to be closed).
bool takeFrames(std::vector<uint8_t>& buffer, std::vector<Frame>& frames);

}  // namespace vantrel::usb::socketbus
