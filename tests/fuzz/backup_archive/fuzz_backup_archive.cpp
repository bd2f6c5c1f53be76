// Feeds arbitrary bytes to the meter backup archive reader and to the array wrapper decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "ArraySerialize.h"
#include "stBackupDeviceObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = stBackupDeviceObject::unarchive(bytes)) {
    // Whatever came in, the decoded texts are terminated and the counts are within their arrays.
    if (std::strlen(decoded->sz_SerialNumber) >= sizeof decoded->sz_SerialNumber) __builtin_trap();
    if (decoded->nRecordCnt < 0 || decoded->nRecordCnt > stBackupDeviceObject::kMaxRecords) __builtin_trap();
    volatile int32_t last = decoded->nGlucoseResultVal_$result[decoded->nRecordCnt ? decoded->nRecordCnt - 1 : 0];
    (void)last;
  }
  if (const auto wrapper = ArraySerialize::decode(bytes)) {
    if (wrapper->elementSize() == 4 && wrapper->count() > 0) {
      volatile int32_t last = wrapper->getIntArray()[wrapper->count() - 1];
      (void)last;
    }
  }
  return 0;
}
