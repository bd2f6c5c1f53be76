#pragma once
// Builders of meter collections with realistic, fully filled records for tests.
#include <cstdint>
#include <cstring>
#include <random>

#include "MALMeterData.h"
#include "malstring.h"

namespace vantrel::testing {

// Fills every byte after the head with pseudo-random bytes (the same for the same seed).
inline void fillRecordBody(MeterDataRecord* record, uint32_t seed) {
  std::mt19937 random(seed);
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  for (size_t i = sizeof(MeterDataRecord); i < record->size; ++i)
    bytes[i] = static_cast<uint8_t>(random());
}

// A collection of the given capacities, every array full and every record body filled, with a
// MeterTop whose counts match and serial number `serial`.
inline MeterCollection* makeFilledCollection(int32_t hasSecond, int32_t results, int32_t events,
                                             int32_t reminders, int32_t tags, int32_t tagTables,
                                             const char* serial = "DX1234567", uint32_t seed = 1) {
  MeterCollection* collection =
      allocMeterCollection(hasSecond, results, events, reminders, tags, tagTables);
  if (collection == nullptr) return nullptr;
  fillRecordBody(&collection->meterTop->head, seed);
  if (collection->meterSecond != nullptr) fillRecordBody(&collection->meterSecond->head, seed + 1);
  for (uint16_t type = kMeterResultRecord; type <= kMeterTagTableRecord; ++type) {
    int32_t capacity = meterRecordCapacity(collection, type);
    for (int32_t i = 0; i < capacity; ++i)
      fillRecordBody(meterRecordAt(collection, type, i), seed * 7919u + type * 1000003u + i);
  }
  MeterTop& top = *collection->meterTop;
  top.resultCount = static_cast<uint32_t>(results);
  top.eventCount = static_cast<uint32_t>(events);
  top.tagCount = static_cast<uint16_t>(tags);
  top.reminderCount = static_cast<uint16_t>(reminders);
  top.tagTableCount = static_cast<uint16_t>(tagTables);
  top.meterType = kMeterTypeDosalto;
  top.capabilities = kMeterCapabilitiesDosalto;
  malStringFromUTF8(serial, top.serialNumber);
  return collection;
}

// The standard collection (MeterSecond, 1024 results, 1024 events, 12 reminders, 11 tags,
// 1024 tag tables), all of it filled.
inline MeterCollection* makeFullStandardCollection(const char* serial = "DX1234567") {
  return makeFilledCollection(1, kStandardResults, kStandardEvents, kStandardReminders,
                              kStandardTags, kStandardTagTables, serial);
}

}  // namespace vantrel::testing
