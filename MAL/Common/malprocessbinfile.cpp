#include "malprocessbinfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "VantrelPath.h"
#include "fileio.h"
#include "malstring.h"

namespace {

// Longest serial-number part of a file name (meters send at most 13 characters).
constexpr size_t kMaxNameLength = 200;
constexpr int kMaxFileNumber = 99;

// ---------------------------------------------------------------- writing

void appendRecord(std::string& out, const MeterDataRecord* record, uint16_t type) {
  // The element always holds the type's full size; its head is written as the type's, so the
  // file can be read back whatever a caller left in the head.
  size_t start = out.size();
  out.append(reinterpret_cast<const char*>(record), meterRecordSize(type));
  MeterDataRecord head;
  setMeterRecordHead(&head, type);
  std::memcpy(out.data() + start, &head, sizeof head);
}

// ---------------------------------------------------------------- reading

// One record of the bytes, after its head was checked against what remains.
struct RecordView {
  const uint8_t* at;
  size_t offset;
  MeterDataRecord head;
};

// A file that ends inside a record (or inside its head): how much it held, and where it was
// cut, so that a file served in part is never taken for a whole one.
void logCut(size_t recordsRead, size_t offset, size_t size, size_t needed) {
  eprintf(1,
          "  record length error (%d): the file ends inside a record; records read: %zu; the next one, "
          "at byte %zu, needs %zu bytes; the file ends at byte %zu\n",
          static_cast<int>(size - offset) - static_cast<int>(needed), recordsRead, offset, needed, size);
}

// Calls `visit(record)` for each record whose head fits; stops early when `visit` returns false.
// A head that is too small or runs past the end ends the walk; unless `quiet`, it is logged with
// the records read and where the file was cut.
template <typename Visit>
void walkRecords(const uint8_t* bytes, size_t size, bool quiet, Visit visit) {
  size_t offset = 0, read = 0;
  while (offset < size) {
    size_t remaining = size - offset;
    RecordView record{bytes + offset, offset, {}};
    if (remaining < sizeof(MeterDataRecord)) {
      if (!quiet) logCut(read, offset, size, sizeof(MeterDataRecord));
      return;
    }
    std::memcpy(&record.head, record.at, sizeof record.head);
    if (record.head.size < sizeof(MeterDataRecord)) {
      if (!quiet)
        eprintf(1, "  record length error (%d): the record at byte %zu gives its length as %u bytes; records read: %zu\n",
                static_cast<int>(remaining) - static_cast<int>(record.head.size), offset, static_cast<unsigned>(record.head.size), read);
      return;
    }
    if (record.head.size > remaining) {
      if (!quiet) logCut(read, offset, size, record.head.size);
      return;
    }
    if (!visit(record)) return;
    offset += record.head.size;
    ++read;
  }
}

bool isKnownType(uint16_t type) { return type >= kMeterTopRecord && type <= kMeterTagTableRecord; }

// Most records of each array type a file may bring in: what a meter driver ever holds.
int32_t standardCapacity(uint16_t type) {
  switch (type) {
    case kMeterResultRecord: return kStandardResults;
    case kMeterEventRecord: return kStandardEvents;
    case kMeterTagRecord: return kStandardTags;
    case kMeterReminderRecord: return kStandardReminders;
    case kMeterTagTableRecord: return kStandardTagTables;
    default: return 1;
  }
}

const char* recordName(uint16_t type) {
  static const char* const names[] = {"", "MeterTop", "MeterSecond", "MeterResult", "MeterEvent",
                                      "MeterTag", "MeterReminder", "MeterTag"};
  return isKnownType(type) ? names[type] : "";
}

// A text field for the log: UTF-8, bounded by the field, control characters shown as '?'.
template <size_t N>
std::string logText(const char (&field)[N]) {
  std::string text = malStringToUTF8(field);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

struct Summary {
  int secondBytes = 0;  // running total of MeterTop and MeterSecond bytes
};

void logResult(const MeterResult& r) {
  char line[160];
  int n = snprintf(line, sizeof line, "--MeterResult (Y %d M %d D %d Time %d:%d)  ", r.year,
                   r.month, r.day, r.hour, r.minute);
  size_t used = static_cast<size_t>(std::max(n, 0));
  if (r.kind != kResultKindTest) {
    snprintf(line + used, sizeof line - used, "Type %d  Value %d\n", r.kind, r.data.test.value);
  } else {
    snprintf(line + used, sizeof line - used, "%s %d%s\n", r.data.test.ketoneFlag ? "K" : "G",
             r.data.test.value, r.data.test.controlSolution ? " Ctrl" : "");
  }
  eprintf(0, "%s", line);
}

// The per-record summary of mode 1; `record` is a full-size, zero-padded copy.
void logRecord(const uint8_t* record, uint16_t type, Summary& summary) {
  switch (type) {
    case kMeterTopRecord: {
      const auto& top = *reinterpret_cast<const MeterTop*>(record);
      summary.secondBytes += kMeterTopSize;
      eprintf(0, "--MeterTop (%d %d)\n", kMeterTopSize, summary.secondBytes);
      eprintf(0, "MeterTop  type %d  capabilities %x\n", top.meterType, top.capabilities);
      eprintf(0, "    Results %u  Events %u  Tags %d  Reminders %d\n", top.resultCount,
              top.eventCount, top.tagCount, top.reminderCount);
      break;
    }
    case kMeterSecondRecord:
      summary.secondBytes += kMeterSecondSize;
      eprintf(0, "--MeterSecond (%d %d)\n", kMeterSecondSize, summary.secondBytes);
      break;
    case kMeterResultRecord:
      logResult(*reinterpret_cast<const MeterResult*>(record));
      break;
    case kMeterEventRecord:
      eprintf(0, "--MeterEvent\n");
      break;
    case kMeterTagRecord: {
      const auto& tag = *reinterpret_cast<const MeterTag*>(record);
      eprintf(0, "--MeterTag  table  %d  No %d  [%s]\n", tag.tagTable, tag.reserved10,
              logText(tag.text).c_str());
      break;
    }
    case kMeterReminderRecord: {
      const auto& rem = *reinterpret_cast<const MeterReminder*>(record);
      eprintf(0, "--MeterReminder\n");
      eprintf(0, "Rem: Order %d Type %d Index %d Status %d  [%s]\n", rem.reserved6,
              rem.reminderType, rem.stringIndex, rem.status, logText(rem.text).c_str());
      break;
    }
    case kMeterTagTableRecord:
      eprintf(0, "--Tag Table %d\n", reinterpret_cast<const MeterTagTable*>(record)->tableNumber);
      break;
    default:
      break;
  }
}

// What the first pass finds: the number of records of each type.
struct Census {
  int32_t found[kMeterTagTableRecord + 1] = {};
};

// The destination of the next record of `type`, or null when its array is full.
MeterDataRecord* destinationFor(MeterCollection* collection, uint16_t type, int32_t index) {
  if (type == kMeterTopRecord) return &collection->meterTop->head;
  if (type == kMeterSecondRecord) return &collection->meterSecond->head;
  return meterRecordAt(collection, type, index);
}

void reportCount(const char* what, uint32_t reported, int32_t actual) {
  if (reported != static_cast<uint32_t>(actual))
    eprintf(1, "  %s count mismatch (Rep %u  Act %d)\n", what, reported, actual);
}

// Compares the MeterTop's counts with the records found, then lowers a count that promises
// more than the collection holds.
void settleCounts(MeterCollection* collection, const Census& census) {
  MeterTop& top = *collection->meterTop;
  reportCount("Result", top.resultCount, census.found[kMeterResultRecord]);
  reportCount("Event", top.eventCount, census.found[kMeterEventRecord]);
  reportCount("Tag", top.tagCount, census.found[kMeterTagRecord]);
  reportCount("Reminder", top.reminderCount, census.found[kMeterReminderRecord]);
  auto clamp = [](auto& count, int32_t held) {
    using Count = std::remove_reference_t<decltype(count)>;
    if (count > static_cast<uint32_t>(held)) count = static_cast<Count>(held);
  };
  clamp(top.resultCount, collection->maxResults);
  clamp(top.eventCount, collection->maxEvents);
  clamp(top.tagCount, collection->maxTags);
  clamp(top.reminderCount, collection->maxReminders);
  clamp(top.tagTableCount, collection->maxTagTables);
}

MeterCollection* allocFor(const Census& census) {
  auto capacity = [&](uint16_t type) {
    int32_t found = census.found[type];
    if (found > standardCapacity(type))
      eprintf(1, "  %d records of type %d, keeping the first %d\n", found, type,
              standardCapacity(type));
    return std::min(found, standardCapacity(type));
  };
  // Every record of these capacities is copied in by the second pass: no need to zero them first.
  return allocMeterCollectionToFill(census.found[kMeterSecondRecord] > 0 ? 1 : 0,
                                    capacity(kMeterResultRecord), capacity(kMeterEventRecord),
                                    capacity(kMeterReminderRecord), capacity(kMeterTagRecord),
                                    capacity(kMeterTagTableRecord));
}

// Second pass: checks, copies and (mode 1) logs every record. False for an unknown type.
bool copyRecords(const uint8_t* bytes, size_t size, int mode, MeterCollection* collection) {
  int32_t next[kMeterTagTableRecord + 1] = {};
  Summary summary;
  alignas(8) static thread_local uint8_t scratch[kMeterSecondSize];
  bool known = true;
  walkRecords(bytes, size, false, [&](const RecordView& record) {
    uint16_t type = record.head.type;
    if (!isKnownType(type)) {
      eprintf(1, "unknown record type %d  Size %d\n", type, record.head.size);
      eprintf(1, "  at %d\n", static_cast<int>(record.offset));
      known = false;
      return false;
    }
    uint16_t expected = meterRecordSize(type);
    if (record.head.size != expected || record.head.version != kMeterRecordVersion)
      eprintf(1, "%s size (%d %d) or version (%d %d) mismatch\n", recordName(type),
              record.head.size, expected, record.head.version, kMeterRecordVersion);
    // A full-size, zero-padded copy: a short record never lends bytes of the next one.
    std::memset(scratch, 0, expected);
    auto* padded = reinterpret_cast<MeterDataRecord*>(scratch);
    setMeterRecordHead(padded, type);
    copyMeterData(padded, reinterpret_cast<const MeterDataRecord*>(record.at));
    if (mode == 1 && eprintfDebugLevel <= 0) logRecord(scratch, type, summary);
    if (MeterDataRecord* destination = destinationFor(collection, type, next[type]))
      std::memcpy(destination, scratch, expected);
    ++next[type];
    return true;
  });
  return known;
}

// The file bytes of the reads of one thread, kept between reads (not zeroed: a read fills them);
// one of an unusually large file is given back after its read.
struct FileBuffer {
  static constexpr size_t kKeptSize = 2 * 1024 * 1024;
  ~FileBuffer() { std::free(bytes); }
  uint8_t* bytes = nullptr;
  size_t capacity = 0;
};
thread_local FileBuffer tFileBuffer;

uint8_t* fileBuffer(size_t size) {
  if (size > tFileBuffer.capacity) {
    std::free(tFileBuffer.bytes);
    tFileBuffer.bytes = static_cast<uint8_t*>(std::malloc(size));
    tFileBuffer.capacity = tFileBuffer.bytes != nullptr ? size : 0;
  }
  return tFileBuffer.bytes;
}

void releaseFileBuffer() {
  if (tFileBuffer.capacity > FileBuffer::kKeptSize) {
    std::free(tFileBuffer.bytes);
    tFileBuffer.bytes = nullptr;
    tFileBuffer.capacity = 0;
  }
}

}  // namespace

std::string nextMalBinFilePath(const char* name) {
  if (name == nullptr || name[0] == '\0') return {};
  std::string base = vantrel::rootPath(kMalBinFolder) +
                     vantrel::sanitizeFileName(std::string_view(name, strnlen(name, kMaxNameLength)));
  std::string path = base + ".mal";
  for (int number = 1; number <= kMaxFileNumber && fileExists(path.c_str()); ++number)
    path = base + "." + std::to_string(number) + ".mal";
  return path;
}

std::string meterCollectionBytes(const MeterCollection* collection) {
  std::string out;
  if (collection == nullptr || collection->meterTop == nullptr) return out;
  size_t size = kMeterTopSize + (collection->meterSecond != nullptr ? kMeterSecondSize : 0);
  for (uint16_t type = kMeterResultRecord; type <= kMeterTagTableRecord; ++type)
    size += size_t{meterRecordSize(type)} * static_cast<size_t>(meterRecordsHeld(collection, type));
  out.reserve(size);  // one allocation: fresh pages are costly to touch
  appendRecord(out, &collection->meterTop->head, kMeterTopRecord);
  if (collection->meterSecond != nullptr)
    appendRecord(out, &collection->meterSecond->head, kMeterSecondRecord);
  for (uint16_t type = kMeterResultRecord; type <= kMeterTagTableRecord; ++type) {
    int32_t held = meterRecordsHeld(collection, type);
    for (int32_t i = 0; i < held; ++i) appendRecord(out, meterRecordAt(collection, type, i), type);
  }
  return out;
}

bool saveMeterCollection(const MeterCollection* collection, const char* name) {
  if (collection == nullptr || collection->meterTop == nullptr) return false;
  return writeMalBinFile(name, meterCollectionBytes(collection));
}

bool writeMalBinFile(const char* name, std::string_view bytes, std::string* writtenPath) {
  std::string path = nextMalBinFilePath(name);
  if (path.empty()) {
    eprintf(1, "writeMalBinFile: no serial number to name the file\n");
    return false;
  }
  eprintf(0, "Writing MAL data to [%s]\n", path.c_str());
  // Patient data: a private folder of the server's own, files only its user reads.
  std::string folder = vantrel::rootPath(kMalBinFolder);
  std::string reason;
  if (!vantrel::trustedFolder(folder, true, &reason)) {
    eprintf(1, "Unable to Create [%s] (%s)\n", folder.c_str(), reason.c_str());
    return false;
  }
  if (!vantrel::writeFileAtomically(path, bytes, 0600)) {
    eprintf(1, "Unable to open [%s] (errno %d)\n", path.c_str(), errno);
    return false;
  }
  if (writtenPath != nullptr) *writtenPath = path;
  return true;
}

MeterCollection* getBinFile(const char* path) {
  if (path == nullptr) return nullptr;
  eprintf(1, "reading [%s] as MAL Binary file\n", path);
  // Non-blocking open: a FIFO or device named here must not stall the caller.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    eprintf(1, "Unable to open [%s]\n", path);
    return nullptr;
  }
  return getBinFileFromFd(fd, path);
}

MeterCollection* getBinFileFromFd(int fd, const char* path) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxMalBinFileSize) {
    eprintf(1, "[%s] is not a regular file of at most %ld bytes\n", path, kMaxMalBinFileSize);
    close(fd);
    return nullptr;
  }
  long size = static_cast<long>(st.st_size);
  uint8_t* buffer = fileBuffer(static_cast<size_t>(size) + 1);
  if (buffer == nullptr) {
    eprintf(1, "malloc(%ld) failed\n", size + 1);
    close(fd);
    return nullptr;
  }
  long done = 0;
  while (done < size) {
    ssize_t n = read(fd, buffer + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  close(fd);
  MeterCollection* collection = nullptr;
  if (done != size)
    eprintf(1, "read len error\n");
  else
    collection = processBinFile(buffer, size, 1);
  releaseFileBuffer();
  return collection;
}

MeterCollection* processBinFile(const void* bytes, long size, int mode) {
  if (bytes == nullptr || size <= 0) return nullptr;
  const auto* data = static_cast<const uint8_t*>(bytes);
  size_t length = static_cast<size_t>(size);
  Census census;
  walkRecords(data, length, true, [&](const RecordView& record) {
    if (isKnownType(record.head.type)) ++census.found[record.head.type];
    return true;
  });
  if (census.found[kMeterTopRecord] == 0) {
    eprintf(1, "  no MeterTop in the MAL Binary data\n");
    return nullptr;
  }
  MeterCollection* collection = allocFor(census);
  if (collection == nullptr) return nullptr;
  if (!copyRecords(data, length, mode, collection)) {
    freeMeterCollection(collection);
    return nullptr;
  }
  settleCounts(collection, census);
  return collection;
}
