#include "MalFullRead.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "MALMeterData.h"
#include "fileio.h"
#include "malProtocol.h"

const char kSentU16Line[] = "%d: sendCmmdU16PayloadToClient cmmd %x  len %d\n";
const char kSentU16LongLine[] = "%d: sendCmmdU16PayloadToClient cmmd %x  len %d LG\n";
const char kSent2U16Line[] = "%d: sendCmmd2U16PayloadToClient cmmd %x  %x  len %d\n";
const char kSent2U16LongLine[] = "%d: sendCmmd2U16PayloadToClient cmmd %x  len %d LG\n";

namespace {
// Arrays of a full read, in the order they go out (after MeterTop and MeterSecond).
constexpr uint16_t kArrays[] = {kMeterResultRecord, kMeterEventRecord, kMeterTagRecord, kMeterReminderRecord,
                                kMeterTagTableRecord};
// What a record frame adds to its record: the frame's head and the serverRef.
constexpr size_t kRecordFrameHead = kMalFrameHeadSize + 2;
// The completion: the frame's head, the serverRef and 0.
constexpr size_t kCompletionFrame = kMalFrameHeadSize + 4;
// Room for any of the log lines.
constexpr size_t kLineRoom = 96;

void appendRecord(std::vector<uint8_t>& buffer, const void* record, size_t bytes) {
  const uint8_t* at = static_cast<const uint8_t*>(record);
  buffer.insert(buffer.end(), at, at + bytes);
}
}  // namespace

void MalFullRead::copyRecords(const MeterCollection* collection, std::vector<uint8_t>& buffer) {
  runCount_ = 0;
  // A client must not take a write in progress for a clock update.
  MeterTop top = *collection->meterTop;
  top.changeMask = 0;
  runs_[runCount_++] = {kMeterTopRecord, 1};
  if (collection->meterSecond != nullptr) runs_[runCount_++] = {kMeterSecondRecord, 1};
  for (uint16_t type : kArrays) {
    runs_[runCount_++] = {type, static_cast<uint32_t>(meterRecordsHeld(collection, type))};
  }
  buffer.clear();
  buffer.reserve(frameBytes());
  appendRecord(buffer, &top, sizeof top);
  if (collection->meterSecond != nullptr) appendRecord(buffer, collection->meterSecond, sizeof(MeterSecond));
  for (uint16_t type : kArrays) {
    int32_t held = meterRecordsHeld(collection, type);
    // Each array lies in one piece.
    if (held > 0) appendRecord(buffer, meterRecordAt(collection, type, 0), size_t{meterRecordSize(type)} * held);
  }
}

size_t MalFullRead::frameBytes() const {
  size_t bytes = kCompletionFrame;
  for (size_t i = 0; i < runCount_; ++i) bytes += runs_[i].count * (kRecordFrameHead + meterRecordSize(runs_[i].type));
  return bytes;
}

void MalFullRead::makeFrames(std::vector<uint8_t>& bytes) const {
  size_t from = bytes.size();
  bytes.resize(frameBytes());
  uint8_t* base = bytes.data();
  size_t to = bytes.size() - kCompletionFrame;
  uint8_t* done = base + to;
  malPutU32(done, 6);
  malPutU16(done + 4, kClientCmmdReadComplete);
  malPutU16(done + 6, serverRef_);
  malPutU16(done + 8, 0);
  // Back to front, each record moves towards the end to make room for the heads before it,
  // never onto a record not yet moved.
  for (size_t i = runCount_; i-- > 0;) {
    size_t size = meterRecordSize(runs_[i].type);
    for (uint32_t k = 0; k < runs_[i].count; ++k) {
      from -= size;
      to -= size;
      memmove(base + to, base + from, size);
      to -= kRecordFrameHead;
      malPutU32(base + to, static_cast<uint32_t>(4 + size));
      malPutU16(base + to + 4, kClientCmmdSendMeterData);
      malPutU16(base + to + 6, serverRef_);
    }
  }
  logFrames();
}

void MalFullRead::logFrames() const {
  // The frames' lines are the debug level's: at the default level they are not even made.
  if (!eprintfWrites(0)) return;
  // Thousands of lines that repeat by record type: each is formatted once and copied.
  static thread_local std::string lines;
  lines.clear();
  char line[kLineRoom];
  for (size_t i = 0; i < runCount_; ++i) {
    size_t size = meterRecordSize(runs_[i].type);
    int n = snprintf(line, sizeof line, size > kMalServerMaxU16Payload ? kSentU16LongLine : kSentU16Line,
                     clientIndex_, kClientCmmdSendMeterData, static_cast<int>(size));
    for (uint32_t k = 0; k < runs_[i].count && n > 0; ++k) lines.append(line, static_cast<size_t>(n));
  }
  int n = snprintf(line, sizeof line, kSent2U16Line, clientIndex_, kClientCmmdReadComplete, 0, 0);
  if (n > 0) lines.append(line, static_cast<size_t>(n));
  eprintLines(0, lines.data(), lines.size());
}
