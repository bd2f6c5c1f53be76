/*
 * Builds a meter collection in memory from a small shape, flattens its records into the bytes of a
 * MAL Binary file, and puts that file or a login key file on disk for tests. writeMalFile chains
 * the steps: makeCollection allocates and fills, collectionFileBytes copies the records out, and
 * the collection is freed before the file is opened. The key functions stand apart from this and
 * share only the habit of making the target's folder first.
 */
#include "MalFixtures.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "VantrelPath.h"

namespace vantrel_test {

MeterCollection* makeCollection(const CollectionSpec& shape) {
  // The room asked for is the standard one whatever `shape` holds, and the loops below index
  // without checking it, so each count in `shape` must stay within its kStandard constant.
  MeterCollection* c = allocMeterCollection(1, kStandardResults, kStandardEvents, kStandardReminders,
                                            kStandardTags, kStandardTagTables);
  if (c == nullptr) return nullptr;
  MeterTop* top = c->meterTop;
  // At most kMeterSerialNumberLength - 1 characters are copied: a longer serial is cut, and the
  // byte after them stays as the allocation left it.
  strncpy(top->serialNumber, shape.serial.c_str(), kMeterSerialNumberLength - 1);
  top->meterType = shape.meterType;
  top->resultCount = static_cast<uint32_t>(shape.results);
  top->eventCount = static_cast<uint32_t>(shape.events);
  top->tagCount = static_cast<uint16_t>(shape.tags);
  top->reminderCount = static_cast<uint16_t>(shape.reminders);
  top->tagTableCount = static_cast<uint16_t>(shape.tagTables);
  top->year = 24;
  top->month = 5;
  top->day = 17;
  strncpy(c->meterSecond->firstName, "Ada", sizeof c->meterSecond->firstName - 1);
  for (int i = 0; i < shape.results; ++i) {
    c->results[i].recordNumber = static_cast<uint16_t>(i + 1);
    c->results[i].data.test.value = static_cast<uint16_t>(100 + i);
  }
  for (int i = 0; i < shape.events; ++i) c->events[i].recordNumber = static_cast<uint16_t>(i + 1);
  for (int i = 0; i < shape.tags; ++i) snprintf(c->tags[i].text, kMeterTextLength, "tag%d", i + 1);
  for (int i = 0; i < shape.reminders; ++i) {
    snprintf(c->reminders[i].text, kMeterTextLength, "rem%d", i + 1);
  }
  for (int i = 0; i < shape.tagTables; ++i) c->tagTables[i].tableNumber = static_cast<uint16_t>(i + 1);
  return c;
}

CollectionSpec fullCollectionSpec(const std::string& serial) {
  CollectionSpec shape;
  shape.serial = serial;
  shape.results = kStandardResults;
  shape.events = kStandardEvents;
  shape.tags = kStandardTags;
  shape.reminders = kStandardReminders;
  shape.tagTables = kStandardTagTables;
  return shape;
}

std::vector<uint8_t> collectionFileBytes(const MeterCollection* c) {
  std::vector<uint8_t> bytes;
  auto append = [&bytes](const MeterDataRecord* record) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(record);
    // The head's address serves as the start of the whole record and its `size` as the number of
    // bytes to copy, so one lambda handles records of every type.
    bytes.insert(bytes.end(), p, p + record->size);
  };
  append(&c->meterTop->head);
  if (c->meterSecond != nullptr) append(&c->meterSecond->head);
  // The order of this list is the order in the file: after the top and the optional second record
  // come results, events, tags, reminders and tag tables.
  for (uint16_t type : {kMeterResultRecord, kMeterEventRecord, kMeterTagRecord,
                        kMeterReminderRecord, kMeterTagTableRecord}) {
    int32_t held = meterRecordsHeld(c, type);
    for (int32_t i = 0; i < held; ++i) append(meterRecordAt(c, type, i));
  }
  return bytes;
}

bool writeMalFile(const std::string& path, const CollectionSpec& shape) {
  MeterCollection* c = makeCollection(shape);
  if (c == nullptr) return false;
  std::vector<uint8_t> bytes = collectionFileBytes(c);
  freeMeterCollection(c);
  // A folder that could not be made is not reported here; the stream then fails to open and the
  // function returns false.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

const MalLoginKeys& testLoginKeys() {
  // Built once and kept for the life of the program, so the returned reference stays valid. The
  // keys differ in their first two bytes and share the other six.
  static const MalLoginKeys keys = {{{0x52, 0x57, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
                                    {{0x52, 0x4F, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
                                    {{0x4C, 0x43, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}};
  return keys;
}

bool writeTestKeyFile(const MalLoginKeys& keys, unsigned mode, int group) {
  std::string path = malKeyFilePath();
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  return vantrel::writeFileAtomically(path, malLoginKeysText(keys), mode, group);
}

}  // namespace vantrel_test
