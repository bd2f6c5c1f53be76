/*
 * Turns the bytes of a backup file into a checked stBackupDeviceObject or a reason for refusing
 * it. read() loads the file and passes it to readFileBytes, where each stage relies on the one
 * before: size, checksum trailer, archive limits, decoding, then the ranges of the decoded values.
 * backup_ is filled after the last stage, so a caller sees either a fully checked backup or null.
 */
#include "BackupFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include "BackupChecksum.h"
#include "BinaryPlistLimits.h"
#include "KeyedUnarchiver.h"
#include "VantrelPath.h"
#include "fileio.h"
#include "stBackupDeviceObject.h"

namespace {

using Backup = stBackupDeviceObject;

// The largest archive plus the 4 bytes of its checksum trailer.
constexpr size_t kMaxFileSize = KeyedUnarchiver::kMaxArchiveSize + 4;

time_t fileCreationTime(const std::string& path) {
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return 0;
  // statx succeeds even where the file system keeps no birth time; the returned mask tells whether
  // the field was filled in.
  if (sx.stx_mask & STATX_BTIME) return static_cast<time_t>(sx.stx_btime.tv_sec);
  return static_cast<time_t>(sx.stx_mtime.tv_sec);
}

// The checks of one decoded backup: each names the field that failed.
class ContentCheck {
 public:
  explicit ContentCheck(const Backup& backup) : b_(backup) {}

  std::string run() {
    // Both bounds are inclusive, so a count may equal the capacity of its array.
    value("recordCount", b_.nRecordCnt, 0, Backup::kMaxRecords);
    value("numberOfCommands", b_.nNumberOfCommands, 0, Backup::kMaxCommands);
    value("reminderCount", b_.nReminderCount$getrmndr, 0, Backup::kReminderCount);
    value("reminderStringCount", b_.nReminderStrCount, 0, Backup::kReminderCount);
    value("reminderStringOrderCount", b_.nReminderStringOrderCount_$rmdstrorder, 0, Backup::kReminderCount);
    each("reminder string index", b_.nReminderStringIndex_$rmndr, 0, Backup::kReminderCount);
    each("reminder string order", b_.nReminderStringOrder_$rmdstrorder, 0, Backup::kReminderCount);
    value("smartTagNumberTagOrder", b_.nSmartTagNumber_$tagorder, 0, Backup::kTagOrderCount);
    // The notes in use name a note row; the rest of the order may also be empty (-1).
    for (int i = 0; i < Backup::kTagOrderCount; ++i) {
      // With a count of 3, entries 0 to 2 must name a row and may not be -1, while entries from 3
      // on may. The loop runs to the fixed array size, so a bad count cannot lead it out of the
      // array.
      const bool used = i < b_.nSmartTagNumber_$tagorder;
      value(used ? "note order" : "unused note order", b_.nSmartTagOrder_$tagorder[i], used ? 0 : -1,
            Backup::kNoteRows - 1);
    }
    each("modified note index", b_.nIndexModifiedArray, -1, Backup::kNoteRows - 1);
    value("nNumberTagsModified", b_.nNumberTagsModified, 0, Backup::kTagOrderCount);
    value("nLastIndexUsed", b_.nLastIndexUsed, -1, Backup::kNoteRows - 1);
    value("nCurrentSTTable", b_.nCurrentSTTable, 0, Backup::kTagTables);
    value("nCustomThemeSize_$custthm", b_.nCustomThemeSize_$custthm, 0, Backup::kCustomThemeSize);
    value("numberOfLangEnabled", b_.nNumOfLangEnabled_$alllang, 0, Backup::kMaxLanguages);
    value("themeNumber", b_.nThemeNumber_$rdthm, 0, Backup::kStoredThemes);
    return failure_;
  }

 private:
  void value(const char* name, int32_t v, int32_t low, int32_t high) {
    // Keeps the first failure; later checks still run but leave the message as it is.
    if (failure_.empty() && (v < low || v > high))
      failure_ = std::string(name) + " " + std::to_string(v) + " outside " + std::to_string(low) + ".." +
                 std::to_string(high);
  }
  // Taking the array by reference lets N be deduced, so the whole array is checked and not just
  // the entries its count covers.
  template <size_t N>
  void each(const char* name, const int32_t (&values)[N], int32_t low, int32_t high) {
    for (int32_t v : values) value(name, v, low, high);
  }

  const Backup& b_;
  std::string failure_;
};

}  // namespace

// Defined here, where stBackupDeviceObject is a complete type; the header just declares it, and
// unique_ptr needs the full type to delete it.
BackupFileReader::BackupFileReader() = default;
BackupFileReader::~BackupFileReader() = default;

// Afterwards backup() is null, although the read succeeded; the caller owns the object.
std::unique_ptr<stBackupDeviceObject> BackupFileReader::takeBackup() { return std::move(backup_); }

int BackupFileReader::refuse(const std::string& reason) {
  backup_.reset();
  refusal_ = reason;
  eprintf(1, "Backup file refused: %s\n", reason.c_str());
  return kRefused;
}

std::string BackupFileReader::contentRefusal(const stBackupDeviceObject& backup) { return ContentCheck(backup).run(); }

int BackupFileReader::read(const std::string& path) {
  std::string file;
  std::string reason;
  if (!vantrel::readSmallFile(path, file, kMaxFileSize, &reason)) return refuse("the file " + reason);
  const int result = readFileBytes(file);
  // Set after readFileBytes, which resets the time to 0 at its start.
  creationTime_ = result == kRead ? fileCreationTime(path) : 0;
  return result;
}

int BackupFileReader::readFileBytes(std::string_view file) {
  // Drops the previous result first, so no outcome of this call can be mixed with an older backup.
  backup_.reset();
  refusal_.clear();
  creationTime_ = 0;
  if (file.size() > kMaxFileSize) return refuse("larger than any backup");
  const size_t archiveLength = BackupChecksum::verifiedArchiveLength(file);
  if (archiveLength == 0) return refuse("the checksum trailer does not match");
  const std::string_view archive = file.substr(0, archiveLength);
  // Measured on the raw bytes, because open() below already works through the archive.
  const std::string tooLarge = KeyedUnarchiver::archiveLimits().refusal(archive);
  if (!tooLarge.empty()) return refuse(tooLarge);
  const std::unique_ptr<KeyedUnarchiver> coder = KeyedUnarchiver::open(archive, Backup::kRootKey);
  if (!coder) return refuse("not a backup archive");
  std::unique_ptr<Backup> backup = Backup::initWithCoderAsStored(*coder);
  // Has to come before sanitize(), so that the check judges the values as the archive held them.
  const std::string bad = contentRefusal(*backup);
  if (!bad.empty()) return refuse(bad);
  backup->sanitize();  // terminates the texts
  backup_ = std::move(backup);
  return kRead;
}
