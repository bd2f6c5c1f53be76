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

bool lengthFits(uint8_t type, size_t length) {
  switch (type) {
    case kHello: return length >= kHelloFixedSize;
    case kInput:
    case kOutput: return length == kHidReportSize;
    case kReenumerate: return length == 0;
    default: return false;
  }
}
}  // namespace

std::vector<uint8_t> encodeFrame(FrameType type, const uint8_t* payload, size_t length) {
  if (length > kMaxPayload) length = kMaxPayload;
  std::vector<uint8_t> out;
  out.reserve(kHeadSize + length);
  out.push_back(type);
  out.push_back(0);
  putU16(out, static_cast<uint16_t>(length));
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
  hello.location = getU16(p + 10) | (static_cast<uint32_t>(getU16(p + 12)) << 16);
  hello.name.assign(payload.begin() + kHelloFixedSize, payload.end());
  return hello;
}

bool takeFrames(std::vector<uint8_t>& buffer, std::vector<Frame>& frames) {
  size_t at = 0;
  bool ok = true;
  while (buffer.size() - at >= kHeadSize) {
    uint8_t type = buffer[at];
    size_t length = getU16(&buffer[at + 2]);
    if (length > kMaxPayload || !lengthFits(type, length)) {
      ok = false;
      break;
    }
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
