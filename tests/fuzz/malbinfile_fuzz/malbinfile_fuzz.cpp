// The MAL Binary reader on arbitrary bytes. Whatever it accepts must be a collection whose held
// records can be walked, and written out and read again to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MALMeterData.h"
#include "fileio.h"
#include "malprocessbinfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eprintfDebugLevel = 2;  // keep the log quiet
  MeterCollection* collection = processBinFile(data, static_cast<long>(size), 1);
  if (collection == nullptr) return 0;
  if (collection->meterTop == nullptr) abort();
  std::string bytes = meterCollectionBytes(collection);
  MeterCollection* again = processBinFile(bytes.data(), static_cast<long>(bytes.size()), 0);
  if (again == nullptr || meterCollectionBytes(again) != bytes) abort();
  freeMeterCollection(again);
  freeMeterCollection(collection);
  return 0;
}
