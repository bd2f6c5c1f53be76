/*
 * Builds outgoing frames and cuts an incoming byte stream back into frames. The build functions
 * reserve a new vector and the append functions extend the caller's, and both end in appendFrame,
 * which alone lays out the bytes. On the receiving side, feed() collects bytes and next() is
 * called until it stops returning kFrame, because one feed may complete several frames. A bad
 * length field stops the reader for good, since the start of the next frame can no longer be
 * found.
 */
#include "malProtocol.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

bool MalKey::operator==(const MalKey& other) const {
  return memcmp(bytes, other.bytes, kMalKeyLength) == 0;
}

namespace {
// Appends a frame: its head, its 16-bit values, then the payload (zeros when there is none).
void appendFrame(std::vector<uint8_t>& out, uint16_t command, std::initializer_list<uint16_t> values,
                 const void* payload, size_t length) {
  const size_t fields = 2 * values.size();
  const size_t start = out.size();
  // The head and values are written in place: no fixed buffer limits how many values there are.
  out.resize(start + kMalFrameHeadSize + fields);
  // Taken after the resize, which may move the storage. For the same reason the payload must not
  // point into `out`.
  uint8_t* p = out.data() + start;
  // One value and a 3-byte payload give a length of 2 + 2 + 3 = 7, in a frame of 11 bytes.
  malPutU32(p, static_cast<uint32_t>(2 + fields + length));
  malPutU16(p + 4, command);
  p += kMalFrameHeadSize;
  for (uint16_t value : values) {
    malPutU16(p, value);
    p += 2;
  }
  // Copied, not zeroed first: a full read's frames are half a megabyte.
  if (length > 0 && payload != nullptr) {
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    out.insert(out.end(), bytes, bytes + length);
  } else {
    out.resize(out.size() + length);
  }
}
}  // namespace

std::vector<uint8_t> malBuildFrame(uint16_t command, const void* payload, size_t length) {
  std::vector<uint8_t> frame;
  frame.reserve(kMalFrameHeadSize + length);
  appendFrame(frame, command, {}, payload, length);
  return frame;
}

std::vector<uint8_t> malBuildFrameU16(uint16_t command, uint16_t serverRef, const void* payload,
                                      size_t length) {
  std::vector<uint8_t> frame;
  frame.reserve(kMalFrameHeadSize + 2 + length);
  malAppendFrameU16(frame, command, serverRef, payload, length);
  return frame;
}

std::vector<uint8_t> malBuildFrame2U16(uint16_t command, uint16_t serverRef, uint16_t value,
                                       const void* payload, size_t length) {
  std::vector<uint8_t> frame;
  frame.reserve(kMalFrameHeadSize + 4 + length);
  malAppendFrame2U16(frame, command, serverRef, value, payload, length);
  return frame;
}

void malAppendFrameU16(std::vector<uint8_t>& out, uint16_t command, uint16_t serverRef, const void* payload,
                       size_t length) {
  appendFrame(out, command, {serverRef}, payload, length);
}

void malAppendFrame2U16(std::vector<uint8_t>& out, uint16_t command, uint16_t serverRef, uint16_t value,
                        const void* payload, size_t length) {
  appendFrame(out, command, {serverRef, value}, payload, length);
}

void MalFrameReader::feed(const uint8_t* bytes, size_t count) {
  if (broken_ || count == 0) return;
  // Drop what was handed out before growing the buffer again.
  if (consumed_ > 0) {
    // next() only advances consumed_, so the remaining bytes are moved once per feed, not once per
    // frame.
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
  // The stored length repeats the first verdict, even if setMaxLength() has changed the limit
  // since.
  if (broken_) return badLength_ < 2 ? Status::kTooShort : Status::kTooLong;
  size_t available = buffer_.size() - consumed_;
  if (available < kMalLengthFieldSize) return Status::kNeedMore;
  const uint8_t* head = buffer_.data() + consumed_;
  uint32_t length = malGetU32(head);
  // Checked before waiting for the body, so an oversized frame is refused on its first 4 bytes
  // instead of being buffered.
  if (length < 2 || length > maxLength_) {
    broken_ = true;
    badLength_ = length;
    buffer_.clear();
    consumed_ = 0;
    return length < 2 ? Status::kTooShort : Status::kTooLong;
  }
  // Nothing is consumed yet, so the next call reads the same length field again.
  if (available < kMalLengthFieldSize + length) return Status::kNeedMore;
  frame.command = malGetU16(head + kMalLengthFieldSize);
  frame.payload.assign(head + kMalFrameHeadSize, head + kMalLengthFieldSize + length);
  // A length of 5 makes a 3-byte payload and advances by 9.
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
  // The cap keeps a bad length from asking for more than the limit. With 6 bytes held and a length
  // of 10, the frame takes 14, so 8 are wanted. When a whole frame is already waiting, the answer
  // is the size of another length field, never 0.
  size_t whole = kMalLengthFieldSize + std::min<uint32_t>(length, maxLength_);
  return whole > available ? whole - available : kMalLengthFieldSize;
}

std::string malPayloadText(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr) return {};
  // The bytes "ab", NUL, "cd" give "ab".
  return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
}
