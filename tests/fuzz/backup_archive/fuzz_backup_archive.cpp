// Feeds arbitrary bytes to the meter backup reader: as a whole backup file (the bytes with a
// matching checksum trailer, so that they reach the archive decoder), as they stand, to the
// property-list measure and to the array wrapper decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "ArraySerialize.h"
#include "BackupChecksum.h"
#include "BackupFileReader.h"
#include "BinaryPlistLimits.h"
#include "KeyedUnarchiver.h"
#include "stBackupDeviceObject.h"

namespace {

// Whatever came in, an accepted backup has terminated texts and counts within their arrays.
void checkAccepted(const stBackupDeviceObject& backup) {
  if (std::strlen(backup.sz_SerialNumber) >= sizeof backup.sz_SerialNumber) __builtin_trap();
  if (backup.nRecordCnt < 0 || backup.nRecordCnt > stBackupDeviceObject::kMaxRecords) __builtin_trap();
  if (backup.nReminderCount$getrmndr < 0 || backup.nReminderCount$getrmndr > stBackupDeviceObject::kReminderCount)
    __builtin_trap();
  for (int i = 0; i < backup.nSmartTagNumber_$tagorder; ++i) {
    const int note = backup.nSmartTagOrder_$tagorder[i];
    volatile char first = backup.szNotes[note][0];
    (void)first;
  }
  volatile int32_t last = backup.nGlucoseResultVal_$result[backup.nRecordCnt ? backup.nRecordCnt - 1 : 0];
  (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  BackupFileReader reader;
  if (reader.readFileBytes(BackupChecksum::withTrailer(bytes)) == BackupFileReader::kRead) checkAccepted(*reader.backup());
  if (reader.readFileBytes(bytes) == BackupFileReader::kRead) checkAccepted(*reader.backup());
  KeyedUnarchiver::archiveLimits().refusal(bytes);
  if (const auto decoded = stBackupDeviceObject::unarchive(bytes)) checkAccepted(*decoded);
  if (const auto wrapper = ArraySerialize::decode(bytes)) {
    if (wrapper->elementSize() == 4 && wrapper->count() > 0) {
      volatile int32_t last = wrapper->getIntArray()[wrapper->count() - 1];
      (void)last;
    }
  }
  return 0;
}
