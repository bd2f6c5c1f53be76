/*
 * Checks how meter record collections are sized, allocated, filled and copied, down to single byte
 * offsets. The layout test walks a block with expectArray, which takes a position and returns the
 * one behind the array, so its calls must follow the order of the arrays in memory. The other
 * tests build records, many with makeResult, and check counts, refusal codes and copied bytes.
 * Record sizes appear as plain numbers in the expectations, so a changed struct fails here instead
 * of changing both sides of the comparison.
 */
#include <cstring>
#include <ostream>
#include <gtest/gtest.h>
#include <vector>

#include "MALMeterData.h"

namespace {

// The counts stand in the parameter order of allocMeterCollection; hasSecond is a flag, 0 or 1.
struct Capacities {
  const char* name;
  int32_t hasSecond, results, events, reminders, tags, tagTables;
};

// googletest finds this overload by the argument's type and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const Capacities& c, std::ostream* os) { *os << c.name; }

class AllocMeterCollectionTest : public ::testing::TestWithParam<Capacities> {};

// Checks every element of one array: it lies at `at`, carries its head and is otherwise zero.
const uint8_t* expectArray(const uint8_t* at, const void* first, uint16_t type, int32_t count) {
  // An array without capacity must have a null pointer and take no room, so the position does not
  // move.
  if (count == 0) {
    EXPECT_EQ(first, nullptr) << "type " << type;
    return at;
  }
  // The ASSERT macros need a function returning void, so this one uses EXPECT and carries on after
  // a mismatch.
  EXPECT_EQ(first, at) << "type " << type;
  size_t size = meterRecordSize(type);
  for (int32_t i = 0; i < count; ++i, at += size) {
    // Copied out because at is only a byte pointer; reading through a cast would assume the
    // record's type and alignment.
    MeterDataRecord head;
    std::memcpy(&head, at, sizeof head);
    EXPECT_EQ(head.size, size);
    EXPECT_EQ(head.type, type);
    EXPECT_EQ(head.version, 1);
    for (size_t b = sizeof head; b < size; ++b)
      if (at[b] != 0) {
        ADD_FAILURE() << "type " << type << " element " << i << " byte " << b << " not zero";
        // One message per element is enough; a stray fill of a second record could otherwise
        // report over 14000 bytes.
        break;
      }
  }
  return at;
}

TEST_P(AllocMeterCollectionTest, LaysOutOneZeroedBlockWithEveryHeadWritten) {
  const Capacities& c = GetParam();
  MeterCollection* collection =
      allocMeterCollection(c.hasSecond, c.results, c.events, c.reminders, c.tags, c.tagTables);
  ASSERT_NE(collection, nullptr);
  // The top record's 288 bytes are always there. For the legacy row, 288 + 14240 + 118 * 1024
  // makes 135360 bytes behind the collection struct.
  size_t expectedSize = sizeof(MeterCollection) + 288 + (c.hasSecond ? 14240 : 0) +
                        118 * size_t(c.results + c.events) + 34 * size_t(c.tags) +
                        38 * size_t(c.reminders) + 254 * size_t(c.tagTables);
  EXPECT_EQ(meterCollectionSize(c.hasSecond, c.results, c.events, c.reminders, c.tags,
                                c.tagTables),
            expectedSize);

  const auto* block = reinterpret_cast<const uint8_t*>(collection);
  const uint8_t* at = block + sizeof(MeterCollection);
  at = expectArray(at, collection->meterTop, kMeterTopRecord, 1);
  at = expectArray(at, collection->meterSecond, kMeterSecondRecord, c.hasSecond ? 1 : 0);
  at = expectArray(at, collection->results, kMeterResultRecord, c.results);
  at = expectArray(at, collection->events, kMeterEventRecord, c.events);
  at = expectArray(at, collection->tags, kMeterTagRecord, c.tags);
  at = expectArray(at, collection->reminders, kMeterReminderRecord, c.reminders);
  at = expectArray(at, collection->tagTables, kMeterTagTableRecord, c.tagTables);
  // The walk has to end exactly at the computed size, which rules out a gap between arrays or
  // spare bytes at the end.
  EXPECT_EQ(size_t(at - block), expectedSize);

  EXPECT_EQ(collection->maxResults, c.results);
  EXPECT_EQ(collection->maxEvents, c.events);
  EXPECT_EQ(collection->maxTags, c.tags);
  EXPECT_EQ(collection->maxReminders, c.reminders);
  EXPECT_EQ(collection->maxTagTables, c.tagTables);
  // Counts on the type numbers from result to tag table being consecutive. A fresh block has room
  // but holds no records.
  for (uint16_t type = kMeterResultRecord; type <= kMeterTagTableRecord; ++type)
    EXPECT_EQ(meterRecordsHeld(collection, type), 0);
  freeMeterCollection(collection);
}

INSTANTIATE_TEST_SUITE_P(
    SizesInUse, AllocMeterCollectionTest,
    ::testing::Values(Capacities{"standard", 1, 1024, 1024, 12, 11, 1024},
                      Capacities{"standardWithoutSecond", 0, 1024, 1024, 12, 11, 1024},
                      Capacities{"legacy", 1, 1024, 0, 0, 0, 0},
                      Capacities{"sensorTester", 0, 0, 0, 0, 0, 0},
                      // Reminders and tags are passed in the other order than they are laid out.
                      Capacities{"remindersBeforeTags", 0, 1, 2, 3, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterCollectionTest, WithoutSecondIsSmallerByOneSecondRecord) {
  EXPECT_EQ(meterCollectionSize(1, 1024, 1024, 12, 11, 1024) -
                meterCollectionSize(0, 1024, 1024, 12, 11, 1024),
            size_t{14240});
}

TEST(MeterCollectionTest, NegativeCapacityIsRefused) {
  // One negative count is enough for a refusal, whether it is the first or the last, and even when
  // the other counts are zero.
  EXPECT_EQ(allocMeterCollection(1, -1, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(allocMeterCollection(1, 0, 0, 0, 0, INT32_MIN), nullptr);
}

MeterResult makeResult(uint16_t recordNumber, uint16_t value) {
  // The empty braces zero the whole record, so fields that a test does not set compare as 0.
  MeterResult result{};
  setMeterRecordHead(&result.head, kMeterResultRecord);
  result.recordNumber = recordNumber;
  result.kind = kResultKindTest;
  result.data.test.value = value;
  return result;
}

TEST(MeterCollectionTest, AppendStopsAtCapacityAndCountsInTheTop) {
  MeterCollection* collection = allocMeterCollection(1, 3, 0, 12, 11, 0);
  ASSERT_NE(collection, nullptr);
  for (uint16_t i = 0; i < 3; ++i) {
    MeterResult result = makeResult(i + 1, 100 + i);
    EXPECT_EQ(appendMeterRecord(collection, &result.head), 0);
  }
  MeterResult extra = makeResult(4, 200);
  // -6 is the answer for a full array. The count stays at 3 and the last slot keeps record 3 with
  // value 102, so the refused record has overwritten nothing.
  EXPECT_EQ(appendMeterRecord(collection, &extra.head), -6);
  EXPECT_EQ(collection->meterTop->resultCount, 3u);
  EXPECT_EQ(collection->results[2].recordNumber, 3);
  EXPECT_EQ(collection->results[2].data.test.value, 102);

  // Types without an array and records copyMeterData refuses are not taken.
  EXPECT_EQ(appendMeterRecord(collection, &collection->meterSecond->head), -4);
  MeterTag shortTag{};
  // A length of 4 is less than the 6-byte head itself, so the tag is refused and the tag count
  // stays 0.
  shortTag.head = {4, kMeterTagRecord, 1};
  EXPECT_EQ(appendMeterRecord(collection, &shortTag.head), -4);
  EXPECT_EQ(collection->meterTop->tagCount, 0);
  // A null record has its own code, -3, apart from the -4 for an unusable type or length.
  EXPECT_EQ(appendMeterRecord(collection, nullptr), -3);
  freeMeterCollection(collection);
}

TEST(MeterCollectionTest, HeldRecordsNeverExceedTheCapacity) {
  MeterCollection* collection = allocMeterCollection(1, 1024, 0, 12, 11, 0);
  ASSERT_NE(collection, nullptr);
  collection->meterTop->resultCount = 5000;  // a count copied in from outside
  collection->meterTop->eventCount = 7;
  collection->meterTop->tagCount = 4;
  // The stored counts are limited by the capacities: 5000 becomes 1024, 7 events become 0 because
  // no event array exists, and 4 tags fit within 11.
  EXPECT_EQ(meterRecordsHeld(collection, kMeterResultRecord), 1024);
  EXPECT_EQ(meterRecordsHeld(collection, kMeterEventRecord), 0);
  EXPECT_EQ(meterRecordsHeld(collection, kMeterTagRecord), 4);
  EXPECT_EQ(meterRecordsHeld(collection, kMeterSecondRecord), 0);
  // Index 1024 is one past the end although the stored count is 5000; 1023 is the last that gives
  // a record.
  EXPECT_EQ(meterRecordAt(collection, kMeterResultRecord, 1024), nullptr);
  EXPECT_EQ(meterRecordAt(collection, kMeterEventRecord, 0), nullptr);
  EXPECT_EQ(meterRecordAt(collection, kMeterResultRecord, 1023),
            &collection->results[1023].head);
  MeterResult extra = makeResult(1, 1);
  // With a stored count beyond the capacity, appending must report a full array and not write at
  // index 5000.
  EXPECT_EQ(appendMeterRecord(collection, &extra.head), -6);
  freeMeterCollection(collection);
}

TEST(CopyMeterDataTest, RefusesMissingRecordsAndOtherTypes) {
  MeterResult result = makeResult(9, 120);
  MeterEvent event{};
  setMeterRecordHead(&event.head, kMeterEventRecord);
  struct Case {
    const char* name;
    MeterDataRecord* destination;
    const MeterDataRecord* source;
    int expected;
  } cases[] = {
      {"resultIntoEventOfSameSize", &event.head, &result.head, -4},
      {"nullSource", &event.head, nullptr, -3},
      {"nullDestination", nullptr, &result.head, -4},
  };
  // Results and events are both 118 bytes, so the first case can only be refused for its type. The
  // event is checked after each case, since a partial copy would show in its record number.
  for (const Case& c : cases) {
    EXPECT_EQ(copyMeterData(c.destination, c.source), c.expected) << c.name;
    EXPECT_EQ(event.recordNumber, 0) << c.name << ": nothing may be copied";
  }
}

TEST(CopyMeterDataTest, CopiesTheCommonBodyAndKeepsTheDestinationHead) {
  // A record whose head claims 200 bytes into a standard MeterTop: 194 body bytes move.
  std::vector<uint8_t> source(288, 0xAB);
  MeterDataRecord shortHead{200, kMeterTopRecord, 1};
  std::memcpy(source.data(), &shortHead, sizeof shortHead);
  MeterTop top{};
  setMeterRecordHead(&top.head, kMeterTopRecord);
  ASSERT_EQ(copyMeterData(&top.head, reinterpret_cast<MeterDataRecord*>(source.data())), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&top);
  // The destination keeps its own length of 288 and does not take over the 200 claimed by the
  // source. Byte 199 is then the last one copied and byte 200 the first left at zero.
  EXPECT_EQ(top.head.size, 288);
  EXPECT_EQ(bytes[199], 0xAB);
  EXPECT_EQ(bytes[200], 0x00);

  // A longer source into a shorter destination copies only what the destination holds.
  std::vector<uint8_t> small(40, 0);
  MeterDataRecord smallHead{40, kMeterTopRecord, 1};
  std::memcpy(small.data(), &smallHead, sizeof smallHead);
  std::memset(top.serialNumber, 'S', sizeof top.serialNumber);
  // The limit is now the destination's 40 bytes, so 34 body bytes move, from offset 6 to 39. The
  // 0xAB expected at 39 is left in top from the first copy, so the two halves of this test must
  // run in this order.
  ASSERT_EQ(copyMeterData(reinterpret_cast<MeterDataRecord*>(small.data()), &top.head), 0);
  EXPECT_EQ(small[6], 'S');
  EXPECT_EQ(small[39], 0xAB);
  EXPECT_EQ(reinterpret_cast<MeterDataRecord*>(small.data())->size, 40);
}

TEST(CopyMeterDataTest, HeadSmallerThanItselfIsRefused) {
  MeterTop destination{};
  setMeterRecordHead(&destination.head, kMeterTopRecord);
  // All three lengths are below the 6-byte head, where subtracting the head would give a negative
  // body length; 5 is the nearest miss. Each is tried as source and as destination, since either
  // head can be the short one.
  for (uint16_t size : {0, 3, 5}) {
    MeterTop source{};
    source.head = {size, kMeterTopRecord, 1};
    source.serialNumber[0] = 'X';
    EXPECT_EQ(copyMeterData(&destination.head, &source.head), -4) << size;
    EXPECT_EQ(copyMeterData(&source.head, &destination.head), -4) << size;
    EXPECT_EQ(destination.serialNumber[0], 0);
  }
}

// The byte image of a record is what goes to the socket and the file: check a filled result.
TEST(MeterRecordLayoutTest, ResultBytesAreLittleEndianAtTheirOffsets) {
  // Each byte of 0x1234 differs, so swapped bytes would show: 0x34 belongs at offset 6 and 0x12 at
  // 7. In the same way, the tag mask 0x0401 is expected as 01 04 from offset 26.
  MeterResult result = makeResult(0x1234, kGlucoseHighValue);
  result.year = 13;
  result.month = 7;
  result.day = 31;
  result.hour = 23;
  result.minute = 59;
  result.data.test.tagMask = 0x0401;
  result.data.test.tagTable = 0x0102;
  uint8_t bytes[sizeof result];
  std::memcpy(bytes, &result, sizeof result);
  const std::vector<std::pair<size_t, uint8_t>> expected = {
      {0, 118}, {1, 0},  {2, 3},    {3, 0},    {4, 1},    {5, 0},    {6, 0x34}, {7, 0x12},
      {10, 23}, {11, 59}, {12, 13}, {13, 0},   {14, 7},   {15, 31},  {24, 0xF5}, {25, 0x01},
      {26, 0x01}, {27, 0x04}, {28, 0x02}, {29, 0x01}};
  for (auto [offset, value] : expected) EXPECT_EQ(bytes[offset], value) << "offset " << offset;
}

TEST(MeterRecordLayoutTest, EveryTypeHasItsSizeAndUnknownTypesNone) {
  // The index is the type number. Types 0 and 8 lie just outside the known range of 1 to 7 and
  // must give size 0.
  const uint16_t sizes[] = {0, 288, 14240, 118, 118, 34, 38, 254, 0};
  for (uint16_t type = 0; type <= 8; ++type) EXPECT_EQ(meterRecordSize(type), sizes[type]);
}

}  // namespace
