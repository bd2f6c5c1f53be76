#pragma once
// MAL Binary files (".mal"): one meter's records exactly as they are in memory and on the wire,
// back to back with no file header, in this order: the MeterTop, the MeterSecond (when the
// collection has one), then the held results, events, tags, reminders and tag tables.
//
// Files are written to "/Library/Logs/MRXMAL/<serial>.mal", or "<serial>.<n>.mal" with the first
// free n from 1 to 99 (99 is replaced when all exist), under vantrel::rootPath. A file is outside
// input: the reader checks every head against the bytes it has, tolerates and logs size, version
// and count differences, and builds a collection of its own (copies of the records), so no caller
// ever reads past what the file held.
#include <cstddef>
#include <string>
#include <string_view>

#include "MALMeterData.h"

// Largest MAL Binary file the reader accepts (a full standard collection is about 0.5 MB).
constexpr long kMaxMalBinFileSize = 16L * 1024 * 1024;

// The folder the files are written to, below the root: private to the server (0700, files 0600).
constexpr const char* kMalBinFolder = "/Library/Logs/MRXMAL/";

// The path saveMeterCollection would write next for the meter `name` (its serial number, made
// safe as a file name), or "" when the name is empty.
std::string nextMalBinFilePath(const char* name);

// Writes the held records of `collection` (each array up to the smaller of its count and its
// capacity) as a MAL Binary file named after `name`, the meter's NUL-terminated serial number.
// The file appears whole or not at all (temporary file and rename). False, with the reason
// logged, when the collection has no MeterTop, the name is empty, or the folder or file cannot
// be made or written.
bool saveMeterCollection(const MeterCollection* collection, const char* name);
// Writes `bytes` (a collection in file form) as saveMeterCollection does; `writtenPath`, when
// given, receives the file's path.
bool writeMalBinFile(const char* name, std::string_view bytes, std::string* writtenPath = nullptr);

// The records of `collection` in file form, as saveMeterCollection writes them.
std::string meterCollectionBytes(const MeterCollection* collection);

// Reads the regular file at `path` (at most kMaxMalBinFileSize bytes) and checks it with
// processBinFile(..., 1). Returns a new collection (free it with freeMeterCollection) or null.
MeterCollection* getBinFile(const char* path);
// getBinFile of a file the caller opened (non-blocking); closes `fd`. `path` names it in the log.
MeterCollection* getBinFileFromFd(int fd, const char* path);

// Builds a collection from MAL Binary bytes in memory, two passes:
// - every record must have a head of at least 6 bytes that fits in what remains; the first one
//   that does not ends the walk ("  record length error (%d)") and the records before it count;
// - a record type outside 1-7 makes the whole file unreadable (null);
// - a record whose size or version differs from its type's is logged and used all the same: its
//   common part is copied, a short one is padded with zeros;
// - the last MeterTop and the last MeterSecond count; each array takes the records of its type
//   in file order, at most the standard capacity (1024 results, 1024 events, 11 tags,
//   12 reminders, 1024 tag tables; the rest is logged and dropped);
// - counts in the MeterTop that differ from the records found are logged, and a count larger
//   than what was found is lowered to it.
// A file without a MeterTop gives null. Mode 1 logs a summary line for every record.
MeterCollection* processBinFile(const void* bytes, long size, int mode);
