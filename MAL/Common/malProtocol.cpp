#include "malProtocol.h"

#include <algorithm>
#include <cstring>

bool MalKey::operator==(const MalKey& other) const {
  return memcmp(bytes, other.bytes, kMalKeyLength) == 0;
}

namespace {
std::vector<uint8_t> frameWithHead(uint16_t command, size_t payloadLength) {
  std::vector<uint8_t> frame(kMalFrameHeadSize + payloadLength);
  malPutU32(frame.data(), static_cast<uint32_t>(2 + payloadLength));
  malPutU16(frame.data() + 4, command);
  return frame;
}

void copyPayload(std::vector<uint8_t>& frame, size_t offset, const void* payload, size_t length) {
  if (length > 0 && payload != nullptr) memcpy(frame.data() + offset, payload, length);
}
}  // namespace

std::vector<uint8_t> malBuildFrame(uint16_t command, const void* payload, size_t length) {
  std::vector<uint8_t> frame = frameWithHead(command, length);
  copyPayload(frame, kMalFrameHeadSize, payload, length);
  return frame;
}

std::vector<uint8_t> malBuildFrameU16(uint16_t command, uint16_t serverRef, const void* payload,
                                      size_t length) {
  std::vector<uint8_t> frame = frameWithHead(command, 2 + length);
  malPutU16(frame.data() + kMalFrameHeadSize, serverRef);
  copyPayload(frame, kMalFrameHeadSize + 2, payload, length);
  return frame;
}

std::vector<uint8_t> malBuildFrame2U16(uint16_t command, uint16_t serverRef, uint16_t value,
                                       const void* payload, size_t length) {
  std::vector<uint8_t> frame = frameWithHead(command, 4 + length);
  malPutU16(frame.data() + kMalFrameHeadSize, serverRef);
  malPutU16(frame.data() + kMalFrameHeadSize + 2, value);
  copyPayload(frame, kMalFrameHeadSize + 4, payload, length);
  return frame;
}

void MalFrameReader::feed(const uint8_t* bytes, size_t count) {
  if (broken_ || count == 0) return;
  // Drop what was handed out before growing the buffer again.
  if (consumed_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
    consumed_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

namespace {
// Bytes of buffer a reader keeps between frames.
constexpr size_t kKeptCapacity = 64 * 1024;
}  // namespace

MalFrameReader::Status MalFrameReader::next(MalFrame& frame) {
  if (broken_) return badLength_ < 2 ? Status::kTooShort : Status::kTooLong;
  size_t available = buffer_.size() - consumed_;
  if (available < kMalLengthFieldSize) return Status::kNeedMore;
  const uint8_t* head = buffer_.data() + consumed_;
  uint32_t length = malGetU32(head);
  if (length < 2 || length > maxLength_) {
    broken_ = true;
    badLength_ = length;
    buffer_.clear();
    consumed_ = 0;
    return length < 2 ? Status::kTooShort : Status::kTooLong;
  }
  if (available < kMalLengthFieldSize + length) return Status::kNeedMore;
  frame.command = malGetU16(head + kMalLengthFieldSize);
  frame.payload.assign(head + kMalFrameHeadSize, head + kMalLengthFieldSize + length);
  consumed_ += kMalLengthFieldSize + length;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
    // A large frame's room goes back once it has been handed out.
    if (buffer_.capacity() > kKeptCapacity) buffer_.shrink_to_fit();
  }
  return Status::kFrame;
}

size_t MalFrameReader::wanted() const {
  size_t available = buffer_.size() - consumed_;
  if (available < kMalLengthFieldSize) return kMalLengthFieldSize - available;
  uint32_t length = malGetU32(buffer_.data() + consumed_);
  size_t whole = kMalLengthFieldSize + std::min<uint32_t>(length, maxLength_);
  return whole > available ? whole - available : kMalLengthFieldSize;
}

std::string malPayloadText(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
}
