/*
 * Lays out a meter's records in one memory block and gives bounded access to them. The block holds
 * the MeterCollection, the MeterTop, an optional MeterSecond and then the arrays, and each record
 * is stamped with a head that gives its size and type. Capacities are kept in the MeterCollection,
 * while the number of elements in use is kept in the MeterTop, so looking up an element checks the
 * first and counting the held ones checks both. Appending joins the two: it finds the element
 * after the last held one, copies the body and only then raises the count.
 */
#include "MALMeterData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "fileio.h"

namespace {

// The array types in block order, with where each keeps its capacity and first element.
struct ArraySlot {
  uint16_t type;
  int32_t MeterCollection::*capacity;
};
// allocCollection walks this table in step with its own capacities array, so the two must keep the
// same order.
constexpr ArraySlot kArraySlots[] = {
    {kMeterResultRecord, &MeterCollection::maxResults},
    {kMeterEventRecord, &MeterCollection::maxEvents},
    {kMeterTagRecord, &MeterCollection::maxTags},
    {kMeterReminderRecord, &MeterCollection::maxReminders},
    {kMeterTagTableRecord, &MeterCollection::maxTagTables},
};

// Null for the MeterTop and MeterSecond types, which are single records with pointers of their
// own, and for an array that was given no room.
uint8_t* arrayStart(const MeterCollection* collection, uint16_t type) {
  switch (type) {
    case kMeterResultRecord: return reinterpret_cast<uint8_t*>(collection->results);
    case kMeterEventRecord: return reinterpret_cast<uint8_t*>(collection->events);
    case kMeterTagRecord: return reinterpret_cast<uint8_t*>(collection->tags);
    case kMeterReminderRecord: return reinterpret_cast<uint8_t*>(collection->reminders);
    case kMeterTagTableRecord: return reinterpret_cast<uint8_t*>(collection->tagTables);
    default: return nullptr;
  }
}

void setArrayStart(MeterCollection* collection, uint16_t type, uint8_t* first) {
  switch (type) {
    case kMeterResultRecord: collection->results = reinterpret_cast<MeterResult*>(first); break;
    case kMeterEventRecord: collection->events = reinterpret_cast<MeterEvent*>(first); break;
    case kMeterTagRecord: collection->tags = reinterpret_cast<MeterTag*>(first); break;
    case kMeterReminderRecord: collection->reminders = reinterpret_cast<MeterReminder*>(first); break;
    case kMeterTagTableRecord: collection->tagTables = reinterpret_cast<MeterTagTable*>(first); break;
    default: break;
  }
}

// Zeroes `count` records of `type` from `at` and writes each one's head; returns the end.
// Writes the heads of `count` records from `at`; the rest of each record is left as it is.
uint8_t* layRecords(uint8_t* at, uint16_t type, int64_t count) {
  // An unknown type has size 0, so `at` would not advance and the heads would land on one another;
  // callers pass known types only.
  size_t size = meterRecordSize(type);
  for (int64_t i = 0; i < count; ++i, at += size)
    setMeterRecordHead(reinterpret_cast<MeterDataRecord*>(at), type);
  return at;
}

// The count field of the MeterTop that belongs to an array type.
uint32_t heldCount(const MeterTop& top, uint16_t type) {
  switch (type) {
    case kMeterResultRecord: return top.resultCount;
    case kMeterEventRecord: return top.eventCount;
    case kMeterTagRecord: return top.tagCount;
    case kMeterReminderRecord: return top.reminderCount;
    case kMeterTagTableRecord: return top.tagTableCount;
    default: return 0;
  }
}

// Tag, reminder and tag table counts are narrowed to 16 bits, so the capacities of these arrays
// have to stay within 65535 for the count to be true.
void setHeldCount(MeterTop& top, uint16_t type, uint32_t count) {
  switch (type) {
    case kMeterResultRecord: top.resultCount = count; break;
    case kMeterEventRecord: top.eventCount = count; break;
    case kMeterTagRecord: top.tagCount = static_cast<uint16_t>(count); break;
    case kMeterReminderRecord: top.reminderCount = static_cast<uint16_t>(count); break;
    case kMeterTagTableRecord: top.tagTableCount = static_cast<uint16_t>(count); break;
    default: break;
  }
}

}  // namespace

uint16_t meterRecordSize(uint16_t type) {
  switch (type) {
    case kMeterTopRecord: return kMeterTopSize;
    case kMeterSecondRecord: return kMeterSecondSize;
    case kMeterResultRecord: return kMeterResultSize;
    case kMeterEventRecord: return kMeterEventSize;
    case kMeterTagRecord: return kMeterTagSize;
    case kMeterReminderRecord: return kMeterReminderSize;
    case kMeterTagTableRecord: return kMeterTagTableSize;
    default: return 0;
  }
}

// An unknown type gets size 0, which copyMeterData later refuses with -4.
void setMeterRecordHead(MeterDataRecord* record, uint16_t type) {
  record->size = meterRecordSize(type);
  record->type = type;
  record->version = kMeterRecordVersion;
}

// Has to add up exactly the parts that allocCollection lays out. A negative capacity becomes a
// huge unsigned number here instead of an error, so it must be refused before the size is used.
size_t meterCollectionSize(int32_t hasSecond, int32_t results, int32_t events, int32_t reminders,
                           int32_t tags, int32_t tagTables) {
  // 64-bit arithmetic: int32 capacities times record sizes cannot overflow it.
  uint64_t size = sizeof(MeterCollection) + kMeterTopSize;
  if (hasSecond != 0) size += kMeterSecondSize;
  size += uint64_t{kMeterResultSize} * static_cast<uint32_t>(results) +
          uint64_t{kMeterEventSize} * static_cast<uint32_t>(events) +
          uint64_t{kMeterTagSize} * static_cast<uint32_t>(tags) +
          uint64_t{kMeterReminderSize} * static_cast<uint32_t>(reminders) +
          uint64_t{kMeterTagTableSize} * static_cast<uint32_t>(tagTables);
  return static_cast<size_t>(size);
}

namespace {

// A collection in a block of meterCollectionSize bytes from malloc or MalAlloc; `zeroed` tells
// whether the block came zeroed. Null (logged) when the block is null or a capacity negative.
MeterCollection* allocCollection(bool zeroed, int32_t hasSecond, int32_t results, int32_t events,
                                 int32_t reminders, int32_t tags, int32_t tagTables) {
  // The parameters arrive with reminders before tags; here they are put in the order of
  // kArraySlots, or tags would get the room meant for reminders.
  const int32_t capacities[] = {results, events, tags, reminders, tagTables};  // block order
  bool negative = std::any_of(std::begin(capacities), std::end(capacities),
                              [](int32_t c) { return c < 0; });
  size_t size = meterCollectionSize(hasSecond, results, events, reminders, tags, tagTables);
  uint8_t* block = nullptr;
  if (!negative) {
    block = static_cast<uint8_t*>(zeroed ? MalAlloc(static_cast<long>(size)) : std::malloc(size));
  }
  if (block == nullptr) {
    eprintf(1, "MalAlloc error MeterCollection\n");
    return nullptr;
  }
  auto* collection = reinterpret_cast<MeterCollection*>(block);
  *collection = MeterCollection{};
  uint8_t* at = block + sizeof(MeterCollection);
  collection->meterTop = reinterpret_cast<MeterTop*>(at);
  at = layRecords(at, kMeterTopRecord, 1);
  if (hasSecond != 0) {
    collection->meterSecond = reinterpret_cast<MeterSecond*>(at);
    at = layRecords(at, kMeterSecondRecord, 1);
  }
  for (size_t i = 0; i < std::size(kArraySlots); ++i) {
    collection->*kArraySlots[i].capacity = capacities[i];
    if (capacities[i] == 0) continue;
    setArrayStart(collection, kArraySlots[i].type, at);
    // Each array starts where the previous one ended. With 2 results, 0 events and 3 tags, the
    // first tag follows directly on the second result and the events pointer stays unset.
    at = layRecords(at, kArraySlots[i].type, capacities[i]);
  }
  // The walk above and meterCollectionSize add up the same parts separately; a record kind added
  // to only one of them shows here.
  if (static_cast<size_t>(at - block) != size) eprintf(1, "*** buffer size mismatch\n");
  return collection;
}

}  // namespace

MeterCollection* allocMeterCollection(int32_t hasSecond, int32_t results, int32_t events,
                                      int32_t reminders, int32_t tags, int32_t tagTables) {
  return allocCollection(true, hasSecond, results, events, reminders, tags, tagTables);
}

// Record bodies hold whatever malloc left, the counts in the MeterTop included. The caller must
// fill the MeterTop before meterRecordsHeld or appendMeterRecord can be used on the collection.
MeterCollection* allocMeterCollectionToFill(int32_t hasSecond, int32_t results, int32_t events,
                                            int32_t reminders, int32_t tags, int32_t tagTables) {
  return allocCollection(false, hasSecond, results, events, reminders, tags, tagTables);
}

// One call releases everything, since all records lie inside the block; pointers got from
// meterRecordAt end with it.
void freeMeterCollection(MeterCollection* collection) { MalFree(collection); }

// Copies the body only: the destination keeps its own head, and its type must already match. The
// shorter size decides, so a 40-byte source leaves the last 20 bytes of a 60-byte destination as
// they were.
int copyMeterData(MeterDataRecord* destination, const MeterDataRecord* source) {
  if (source == nullptr) return -3;
  if (destination == nullptr || destination->type != source->type) return -4;
  // Records are packed and may sit at odd addresses: read the sizes by value.
  uint16_t destinationSize = destination->size;
  uint16_t sourceSize = source->size;
  // A head claiming less than itself would make the body length negative.
  if (destinationSize < sizeof(MeterDataRecord) || sourceSize < sizeof(MeterDataRecord)) return -4;
  size_t body = std::min(destinationSize, sourceSize) - sizeof(MeterDataRecord);
  // memmove, because source and destination may overlap, as when a record is copied onto itself.
  std::memmove(reinterpret_cast<uint8_t*>(destination) + sizeof(MeterDataRecord),
               reinterpret_cast<const uint8_t*>(source) + sizeof(MeterDataRecord), body);
  return 0;
}

// 0 for the single record types too, which makes meterRecordAt refuse them at any index.
int32_t meterRecordCapacity(const MeterCollection* collection, uint16_t type) {
  if (collection == nullptr) return 0;
  for (const ArraySlot& slot : kArraySlots)
    if (slot.type == type) return collection->*slot.capacity;
  return 0;
}

int32_t meterRecordsHeld(const MeterCollection* collection, uint16_t type) {
  if (collection == nullptr || collection->meterTop == nullptr) return 0;
  int64_t capacity = std::max(meterRecordCapacity(collection, type), 0);
  // The count is data from a record and may exceed the room: a count of 15 with capacity 11 gives
  // 11. Comparing in 64 bits keeps a count above INT32_MAX from turning negative.
  return static_cast<int32_t>(std::min<int64_t>(heldCount(*collection->meterTop, type), capacity));
}

const MeterDataRecord* meterRecordAt(const MeterCollection* collection, uint16_t type,
                                     int32_t index) {
  // The bound is the capacity, not the held count, so that appendMeterRecord can reach the first
  // unused element. Callers that want held records only must limit the index with
  // meterRecordsHeld.
  if (collection == nullptr || index < 0 || index >= meterRecordCapacity(collection, type))
    return nullptr;
  const uint8_t* first = arrayStart(collection, type);
  if (first == nullptr) return nullptr;
  return reinterpret_cast<const MeterDataRecord*>(first + size_t{meterRecordSize(type)} *
                                                              static_cast<size_t>(index));
}

MeterDataRecord* meterRecordAt(MeterCollection* collection, uint16_t type, int32_t index) {
  return const_cast<MeterDataRecord*>(
      meterRecordAt(static_cast<const MeterCollection*>(collection), type, index));
}

// Returns 0, -3 for a null record, -4 for no collection or a type that is not an array, and -6
// when the array is full or has no room at all.
int appendMeterRecord(MeterCollection* collection, const MeterDataRecord* record) {
  if (record == nullptr) return -3;
  if (collection == nullptr || collection->meterTop == nullptr) return -4;
  uint16_t type = record->type;
  if (type < kMeterResultRecord || type > kMeterTagTableRecord) return -4;
  MeterTop& top = *collection->meterTop;
  uint32_t count = heldCount(top, type);
  // The count is the index of the next free element: with 3 held, index 3 is filled. A count too
  // big for int32 is cut to INT32_MAX, which no capacity exceeds, so it ends as -6.
  MeterDataRecord* slot = meterRecordAt(collection, type, static_cast<int32_t>(std::min<uint32_t>(
                                                              count, INT32_MAX)));
  if (slot == nullptr) return -6;
  int result = copyMeterData(slot, record);
  // The count rises only after a good copy, so a refused record leaves the list as it was.
  if (result == 0) setHeldCount(top, type, count + 1);
  return result;
}
