/*
 * Turns the wire format's structs into framed bytes and back, and cuts a received byte stream into
 * whole frames. The encoders build a body field by field and pass it to encodeFrame, which puts
 * the head in front; takeFrames strips heads again, and the decoders read the bare payload.
 * Nothing here keeps state between calls: the caller owns the receive buffer, and an unfinished
 * frame stays in it until more bytes arrive. Integers are assembled byte by byte, so the machine's
 * own byte order plays no part.
 */
#include "SocketBusProtocol.h"

#include <algorithm>

#include "HidBus.h"

namespace vantrel::usb::socketbus {
namespace {
void putU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Frames of fixed shape need their exact length, while those ending in text or data need only
// their fixed part. A bulk frame needs 2 bytes: the pipe and at least one byte for it. An unknown
// type fits no length, which is how takeFrames comes to refuse it.
bool lengthFits(uint8_t type, size_t length) {
  switch (type) {
    case kHello: return length >= kHelloFixedSize;
    case kInput:
    case kOutput: return length == kHidReportSize;
    case kReenumerate: return length == 0;
    case kBridgeHello: return length >= kBridgeHelloFixedSize;
    case kControl: return length >= kControlFixedSize;
    case kBulkOut:
    case kBulkIn: return length >= 2;
    default: return false;
  }
}
}  // namespace

std::vector<uint8_t> encodeFrame(FrameType type, const uint8_t* payload, size_t length) {
  // The cut keeps the length field in step with the bytes that follow; a mismatch would make the
  // reader lose its place in the stream.
  if (length > kMaxPayload) length = kMaxPayload;
  std::vector<uint8_t> out;
  out.reserve(kHeadSize + length);
  out.push_back(type);
  out.push_back(0);
  putU16(out, static_cast<uint16_t>(length));
  // With length 0 the payload pointer is not used, so it may be null, as for a REENUM frame.
  if (length > 0) out.insert(out.end(), payload, payload + length);
  return out;
}

std::vector<uint8_t> encodeHello(const Hello& hello) {
  std::vector<uint8_t> body;
  putU16(body, hello.vendorId);
  putU16(body, hello.productId);
  putU16(body, hello.release);
  putU16(body, hello.usagePage);
  putU16(body, hello.usage);
  putU16(body, static_cast<uint16_t>(hello.location));
  putU16(body, static_cast<uint16_t>(hello.location >> 16));
  // 512 - 14 leaves 498 bytes for the name; a longer one is cut and the fixed fields stay whole.
  size_t room = kMaxPayload - kHelloFixedSize;
  body.insert(body.end(), hello.name.begin(), hello.name.begin() + std::min(room, hello.name.size()));
  return encodeFrame(kHello, body.data(), body.size());
}

std::optional<Hello> decodeHello(const std::vector<uint8_t>& payload) {
  if (payload.size() < kHelloFixedSize) return std::nullopt;
  const uint8_t* p = payload.data();
  Hello hello;
  hello.vendorId = getU16(p);
  hello.productId = getU16(p + 2);
  hello.release = getU16(p + 4);
  hello.usagePage = getU16(p + 6);
  hello.usage = getU16(p + 8);
  // The cast comes before the shift because a 16-bit value is promoted to signed int, which a high
  // half of 0x8000 or more would overflow. Location 0x14100000 travels as 00 00 10 14.
  hello.location = getU16(p + 10) | (static_cast<uint32_t>(getU16(p + 12)) << 16);
  hello.name.assign(payload.begin() + kHelloFixedSize, payload.end());
  return hello;
}

std::vector<uint8_t> encodeBridgeHello(const BridgeHello& hello) {
  std::vector<uint8_t> body;
  putU16(body, hello.vendorId);
  putU16(body, hello.productId);
  putU16(body, hello.release);
  body.push_back(hello.bootMode ? 1 : 0);
  putU16(body, static_cast<uint16_t>(hello.location));
  putU16(body, static_cast<uint16_t>(hello.location >> 16));
  size_t room = kMaxPayload - kBridgeHelloFixedSize;
  body.insert(body.end(), hello.name.begin(), hello.name.begin() + std::min(room, hello.name.size()));
  return encodeFrame(kBridgeHello, body.data(), body.size());
}

std::optional<BridgeHello> decodeBridgeHello(const std::vector<uint8_t>& payload) {
  if (payload.size() < kBridgeHelloFixedSize) return std::nullopt;
  const uint8_t* p = payload.data();
  BridgeHello hello;
  hello.vendorId = getU16(p);
  hello.productId = getU16(p + 2);
  hello.release = getU16(p + 4);
  hello.bootMode = p[6] != 0;
  // The single boot byte at 6 puts the location at odd offsets, which getU16 can read because it
  // takes one byte at a time.
  hello.location = getU16(p + 7) | (static_cast<uint32_t>(getU16(p + 9)) << 16);
  hello.name.assign(payload.begin() + kBridgeHelloFixedSize, payload.end());
  return hello;
}

std::vector<uint8_t> encodeControl(const Control& control) {
  std::vector<uint8_t> body{control.requestType, control.request};
  putU16(body, control.value);
  putU16(body, control.index);
  size_t room = kMaxPayload - kControlFixedSize;
  body.insert(body.end(), control.data.begin(), control.data.begin() + std::min(room, control.data.size()));
  return encodeFrame(kControl, body.data(), body.size());
}

std::optional<Control> decodeControl(const std::vector<uint8_t>& payload) {
  if (payload.size() < kControlFixedSize) return std::nullopt;
  Control control;
  control.requestType = payload[0];
  control.request = payload[1];
  control.value = getU16(&payload[2]);
  control.index = getU16(&payload[4]);
  control.data.assign(payload.begin() + kControlFixedSize, payload.end());
  return control;
}

std::vector<uint8_t> encodePipeData(FrameType type, uint8_t pipe, const uint8_t* bytes, size_t length) {
  std::vector<uint8_t> out;
  // Each frame repeats the pipe byte, leaving 511 for data: 1000 bytes become frames of 511 and
  // 489.
  for (size_t at = 0; at < length; at += kMaxPipeData) {
    size_t piece = std::min(kMaxPipeData, length - at);
    std::vector<uint8_t> body{pipe};
    body.insert(body.end(), bytes + at, bytes + at + piece);
    auto frame = encodeFrame(type, body.data(), body.size());
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

std::optional<PipeData> decodePipeData(const std::vector<uint8_t>& payload) {
  if (payload.size() < 2) return std::nullopt;
  return PipeData{payload[0], std::vector<uint8_t>(payload.begin() + 1, payload.end())};
}

bool takeFrames(std::vector<uint8_t>& buffer, std::vector<Frame>& frames) {
  size_t at = 0;
  bool ok = true;
  while (buffer.size() - at >= kHeadSize) {
    uint8_t type = buffer[at];
    size_t length = getU16(&buffer[at + 2]);
    // Checked on the head alone, before its payload is complete, so a bad head ends the stream at
    // once. Good frames ahead of it are still handed out.
    if (length > kMaxPayload || !lengthFits(type, length)) {
      ok = false;
      break;
    }
    // The head stays in the buffer with its partial payload, and the next call reads both again.
    if (buffer.size() - at - kHeadSize < length) break;
    Frame frame{static_cast<FrameType>(type), {}};
    frame.payload.assign(buffer.begin() + at + kHeadSize, buffer.begin() + at + kHeadSize + length);
    frames.push_back(std::move(frame));
    at += kHeadSize + length;
  }
  buffer.erase(buffer.begin(), buffer.begin() + at);
  return ok;
}

}  // namespace vantrel::usb::socketbus
