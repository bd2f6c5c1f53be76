/*
 * Gathers the frames of one answer into a single byte buffer and their log lines into a per-thread
 * string. Each add call writes its log line first, then has the protocol helper append the frame;
 * finish writes the lines out in one go and gives up the buffer, so it comes last.
 */
#include "MalAnswerFrames.h"

#include <cstdio>

#include "fileio.h"
#include "malProtocol.h"

const char kSentU16Line[] = "%d: sendCmmdU16PayloadToClient cmmd %x  len %d\n";
const char kSentU16LongLine[] = "%d: sendCmmdU16PayloadToClient cmmd %x  len %d LG\n";
const char kSent2U16Line[] = "%d: sendCmmd2U16PayloadToClient cmmd %x  %x  len %d\n";
const char kSent2U16LongLine[] = "%d: sendCmmd2U16PayloadToClient cmmd %x  len %d LG\n";

namespace {
// Room for any of the lines above.
constexpr size_t kLineRoom = 96;
}  // namespace

namespace {
// One string per thread, emptied on each call but keeping its capacity. Two objects building on
// the same thread would share it, so one must finish before the next is made.
std::string& logText() {
  static thread_local std::string text;
  text.clear();
  return text;
}
}  // namespace

MalAnswerFrames::MalAnswerFrames(int clientIndex, std::vector<uint8_t> buffer, size_t expectedBytes)
    : clientIndex_(clientIndex), frames_(std::move(buffer)), log_(logText()) {
  // Clearing keeps the capacity of the buffer passed in, so the reserve allocates only when that
  // is too small.
  frames_.clear();
  frames_.reserve(expectedBytes);
}

void MalAnswerFrames::logU16(uint16_t command, size_t length) {
  // The first frame is formatted whatever its command, since lastLength_ starts at SIZE_MAX. After
  // that, 500 frames of equal command and length cost one snprintf and 500 appends.
  if (command != lastCommand_ || length != lastLength_) {
    char line[kLineRoom];
    int n = snprintf(line, sizeof line, length > kMalServerMaxU16Payload ? kSentU16LongLine : kSentU16Line,
                     clientIndex_, command, static_cast<int>(length));
    lastLine_.assign(line, static_cast<size_t>(n < 0 ? 0 : n));
    lastCommand_ = command;
    lastLength_ = length;
  }
  log_ += lastLine_;
}

void MalAnswerFrames::addU16(uint16_t command, uint16_t serverRef, const void* payload, size_t length) {
  logU16(command, length);
  malAppendFrameU16(frames_, command, serverRef, payload, length);
}

void MalAnswerFrames::add2U16(uint16_t command, uint16_t serverRef, uint16_t value, const void* payload,
                              size_t length) {
  char line[kLineRoom];
  // The long format has no place for the value, so each branch passes its own argument list.
  int n = length > kMalServerMax2U16Payload
              ? snprintf(line, sizeof line, kSent2U16LongLine, clientIndex_, command, static_cast<int>(length))
              : snprintf(line, sizeof line, kSent2U16Line, clientIndex_, command, value, static_cast<int>(length));
  log_.append(line, static_cast<size_t>(n < 0 ? 0 : n));
  malAppendFrame2U16(frames_, command, serverRef, value, payload, length);
}

std::vector<uint8_t> MalAnswerFrames::finish() {
  eprintLines(0, log_.data(), log_.size());
  log_.clear();
  return std::move(frames_);
}
