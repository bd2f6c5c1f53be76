/*
 * Moves device data between the live object, a backup object and a keyed archive. Two lists drive
 * the work: stDeviceFields.def expands into the copies between objects, and BACKUP_ARCHIVE_KEYS
 * into both the writing and the reading of the archive. Writing refreshes the shared backup object
 * from the device data and then encodes it. Reading fills a new, zeroed object and then brings
 * texts and counts within bounds, a step that callers of the as-stored variant must run themselves
 * before using the values as bounds.
 */
#include "stBackupDeviceObject.h"

#include <algorithm>
#include <cstring>

#include "ArraySerialize.h"
#include "BackupArchiveKeys.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "fileio.h"

namespace {

constexpr int kArchivedSerialSize = 32;

// Every element count an ARRAY key names is the whole field.
template <typename Field>
constexpr int elementsOf() {
  // Arrays of several dimensions count as one flat run: int32_t[2][3] is 24 bytes of 4-byte
  // elements, so 6.
  return static_cast<int>(sizeof(Field) / sizeof(std::remove_all_extents_t<Field>));
}

// Copies the elements of a decoded wrapper into `field`: only a wrapper of the field's element
// size counts, at most the field's own number of elements, and the rest of the field becomes 0.
// A missing or unusable value leaves the field as it is (two keys carry the same field).
template <typename Field>
void copyDecoded(const KeyedUnarchiver& coder, const char* key, Field& field) {
  using Element = std::remove_all_extents_t<Field>;
  const std::optional<std::string> bytes = coder.decodeData(key);
  if (!bytes) return;
  const std::optional<ArraySerialize> wrapper = ArraySerialize::decode(*bytes);
  // The element size decides how the bytes are read, so a wrapper of another size is refused
  // whole. Empty data is skipped without a log line.
  if (!wrapper || wrapper->elementSize() != static_cast<int32_t>(sizeof(Element))) {
    if (wrapper || !bytes->empty()) eprintf(1, "Backup key %s: unusable array, left empty\n", key);
    return;
  }
  // A longer array loses its tail and a shorter one leaves zeros: 3 stored elements for a field of
  // 5 fill the first 3. Both cases are logged and neither fails the read.
  const size_t count = std::min<size_t>(static_cast<size_t>(wrapper->count()), static_cast<size_t>(elementsOf<Field>()));
  if (wrapper->count() != elementsOf<Field>())
    eprintf(1, "Backup key %s: %d elements for a field of %d\n", key, wrapper->count(), elementsOf<Field>());
  // Elements of four bytes come from the wrapper's int array, all others from its char array.
  const void* source = sizeof(Element) == 4 ? static_cast<const void*>(wrapper->getIntArray())
                                            : static_cast<const void*>(wrapper->getCharArray());
  // Clearing waits until the wrapper has been accepted, so a refused one cannot wipe a value read
  // earlier under another key.
  std::memset(&field, 0, sizeof field);
  if (source && count) std::memcpy(&field, source, count * sizeof(Element));
}

template <typename Text>
void terminate(Text& text) {
  // `text` must be a real array, since sizeof on a pointer would give the pointer's size. A text
  // that fills its array loses its last character.
  text[sizeof text - 1] = 0;
}

int32_t clampTo(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

template <typename Field>
void copyField(Field& to, const Field& from) {
  // Both sides have the same type, so the sizes agree, and memcpy also handles arrays, which
  // cannot be assigned.
  std::memcpy(&to, &from, sizeof to);
}

// What a restore copies beyond the fields it always copies.
struct RestoreScope {
  bool withCalculator;
  int remindersInUse;  // 0-12
};

// The rule is chosen at compile time for each field. Kept has no branch, so the device keeps its
// own value.
template <stBackupDeviceObject::RestoreRule rule, typename Field>
void restoreField(Field& to, const Field& from, const RestoreScope& scope) {
  using Rule = stBackupDeviceObject::RestoreRule;
  if constexpr (rule == Rule::Copied) {
    copyField(to, from);
  } else if constexpr (rule == Rule::WithCalculator) {
    if (scope.withCalculator) copyField(to, from);
  } else if constexpr (rule == Rule::WithReminders) {
    // One reminder in use is enough to copy the whole field, including the entries of unused
    // reminders.
    if (scope.remindersInUse > 0) copyField(to, from);
  } else if constexpr (rule == Rule::EachReminder) {
    static_assert(std::extent_v<Field> == stDeviceObject::kReminderCount, "one entry per reminder");
    // With 3 reminders in use, entries 0 to 2 are copied and the device keeps the rest. This needs
    // entries that can be assigned, so a table of texts cannot take this rule.
    std::copy_n(from, scope.remindersInUse, to);
  }
}

template <size_t N>
void clampEach(int32_t (&values)[N], int32_t low, int32_t high) {
  for (int32_t& value : values) value = clampTo(value, low, high);
}

// strnlen stops at the field's width, so a field without a NUL is still read within its bounds.
std::string fieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Stores `text` as ASCII (anything else becomes '?'), cut to leave room for the NUL.
void storeAscii(char* field, size_t width, std::string_view text) {
  // The whole field is cleared first, so nothing of a longer earlier text stays behind the new
  // one, and the last byte is the NUL.
  std::memset(field, 0, width);
  size_t out = 0;
  for (size_t i = 0; i < text.size() && out + 1 < width; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte alone writes the '?', so the two bytes of "é" (C3 A9) take one place in the
    // field.
    if (c >= 0x80 && (c & 0xC0) == 0x80) continue;  // continuation bytes of one UTF-8 character
    field[out++] = c < 0x80 ? static_cast<char>(c) : '?';
  }
}

}  // namespace

stBackupDeviceObject::stBackupDeviceObject() {
  // This must come before init, which sets only a few values and relies on the rest being 0.
  // Calling init later on a used object does not clear its other fields.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  init();
}

void stBackupDeviceObject::init() {
  stValidate::init();
  nLastIndexUsed = -1;
  nInsulinDuration_$insdur = 1;
  nbkLightStatus_$backlight = 1;
}

stBackupDeviceObject& stBackupDeviceObject::sharedDevObj() {
  // Allocated on first use because of its size, and kept until the program ends.
  static stBackupDeviceObject* backup = new stBackupDeviceObject;
  return *backup;
}

void stBackupDeviceObject::copyFromDevice(const stDeviceObject& device) {
// Each entry of the list becomes one copy statement, so both objects need a member of that name
// and type.
#define ST_FIELD(type, name, extents, restore) copyField(name, device.name);
#include "stDeviceFields.def"
}

void stBackupDeviceObject::copyToDevice(stDeviceObject& device) const {
#define ST_FIELD(type, name, extents, restore) copyField(device.name, name);
#include "stDeviceFields.def"
}

void stBackupDeviceObject::copyRestorableTo(stDeviceObject& device, bool withCalculator) const {
  // The count becomes a copy length below, so it is limited here too: the object may hold values
  // exactly as an archive stored them, and a negative count must copy nothing.
  const RestoreScope scope{withCalculator, clampTo(nReminderCount$getrmndr, 0, kReminderCount)};
#define ST_FIELD(type, name, extents, restore) restoreField<RestoreRule::restore>(device.name, name, scope);
#include "stDeviceFields.def"
}

void stBackupDeviceObject::encodeWithCoder(KeyedArchiver& coder) {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  // Values set on this object beforehand are overwritten in the shared fields. To archive an
  // object's own values, call encodeFieldsWithCoder directly.
  copyFromDevice(device);
  eprintf(0, "range low %d\n", nTargetRangeLow_$wktrend);
  eprintf(0, "breakFast %d lunch %d dinner %d\n", nUnitsOfInsulin_$mlcalset[0], nUnitsOfInsulin_$mlcalset[1],
          nUnitsOfInsulin_$mlcalset[2]);
  encodeFieldsWithCoder(coder);
}

void stBackupDeviceObject::encodeFieldsWithCoder(KeyedArchiver& coder) const {
  // The serial number travels as 32 characters: its 14 bytes and zeros.
  char serial[kArchivedSerialSize] = {};
  std::memcpy(serial, sz_SerialNumber, sizeof sz_SerialNumber);
#define ENCODE_INT(key, field) coder.encodeInt32(field, key);
// The assertion stops the build when a key's count and its field drift apart, for example after an
// array is resized.
#define ENCODE_ARRAY(key, field, count)                                      \
  static_assert(elementsOf<decltype(field)>() == (count), "a key names a whole field"); \
  coder.encodeData(ArraySerialize::over(field).encode(), key);
#define ENCODE_SERIAL(key) coder.encodeData(ArraySerialize::over(serial).encode(), key);
#define ENCODE_RECORDS(field) ENCODE_ARRAY("obj" #field "Data", field, kMaxRecords)
  // Reading expands the same list with its own macros in the same positions, so a key added to the
  // list is both written and read.
  BACKUP_ARCHIVE_KEYS(ENCODE_INT, ENCODE_ARRAY, ENCODE_SERIAL, ENCODE_RECORDS, ENCODE_INT, ENCODE_ARRAY)
#undef ENCODE_INT
#undef ENCODE_ARRAY
#undef ENCODE_SERIAL
#undef ENCODE_RECORDS
}

std::unique_ptr<stBackupDeviceObject> stBackupDeviceObject::initWithCoder(const KeyedUnarchiver& coder) {
  std::unique_ptr<stBackupDeviceObject> object = initWithCoderAsStored(coder);
  object->sanitize();
  return object;
}

std::unique_ptr<stBackupDeviceObject> stBackupDeviceObject::initWithCoderAsStored(const KeyedUnarchiver& coder) {
  // No init: what the archive does not hold stays 0.
  auto object = std::make_unique<stBackupDeviceObject>();
  // make_unique has run the constructor, which sets nLastIndexUsed to -1 and two settings to 1.
  // Clearing again keeps those defaults from passing for archived values.
  std::memset(static_cast<void*>(object.get()), 0, sizeof(stBackupDeviceObject));
  stBackupDeviceObject& o = *object;
  char serial[kArchivedSerialSize] = {};
// A missing key is skipped, so the field keeps what it held.
#define DECODE_INT(key, field) \
  if (coder.containsValueForKey(key)) o.field = coder.decodeInt32(key);
#define DECODE_ARRAY(key, field, count) copyDecoded(coder, key, o.field);
// The first 14 of the 32 characters are kept. The buffer starts as zeros, so an archive without a
// serial number gives an empty one.
#define DECODE_SERIAL(key) \
  copyDecoded(coder, key, serial); \
  std::memcpy(o.sz_SerialNumber, serial, sizeof o.sz_SerialNumber);
#define DECODE_RECORDS(field) DECODE_ARRAY("obj" #field "Data", field, kMaxRecords)
  BACKUP_ARCHIVE_KEYS(DECODE_INT, DECODE_ARRAY, DECODE_SERIAL, DECODE_RECORDS, DECODE_INT, DECODE_ARRAY)
#undef DECODE_INT
#undef DECODE_ARRAY
#undef DECODE_SERIAL
#undef DECODE_RECORDS
  return object;
}

// Changes are silent and keep the object usable: a negative count becomes 0 and one above its
// limit becomes the limit. A reader that wants to refuse such a file must compare the values
// before this call.
void stBackupDeviceObject::sanitize() {
  terminate(sz_SerialNumber);
  terminate(sz_FirstName_$ptname);
  terminate(sz_SecondName_$ptname);
  terminate(sz_MiddleName_$ptname);
  terminate(sz_PatientID_$ptid);
  terminate(szSoftwareVer_$swver);
  for (auto& note : szNotes) terminate(note);
  for (auto& text : sz_str_$rmndrstr) terminate(text);
  for (auto& tableRow : szGetAllNotes_$gettags)
    for (auto& tag : tableRow) terminate(tag);

  // Counts and indexes that readers use as bounds.
  nNumberOfCommands = clampTo(nNumberOfCommands, 0, kMaxCommands);
  nRecordCnt = clampTo(nRecordCnt, 0, kMaxRecords);
  nCustomThemeSize_$custthm = clampTo(nCustomThemeSize_$custthm, 0, kCustomThemeSize);
  nSmartTagNumber_$tagorder = clampTo(nSmartTagNumber_$tagorder, 0, kTagOrderCount);
  // -1 stays allowed as an entry that names no note, so readers must test for it before indexing.
  clampEach(nSmartTagOrder_$tagorder, -1, kNoteRows - 1);  // each entry names one of the notes
  nLastIndexUsed = clampTo(nLastIndexUsed, -1, kNoteRows - 1);
  nNumberTagsModified = clampTo(nNumberTagsModified, 0, kTagOrderCount);
  clampEach(nIndexModifiedArray, -1, kNoteRows - 1);
  nCurrentSTTable = clampTo(nCurrentSTTable, 0, kTagTables);
  nReminderStrCount = clampTo(nReminderStrCount, 0, kReminderCount);
  nReminderCount$getrmndr = clampTo(nReminderCount$getrmndr, 0, kReminderCount);
  clampEach(nReminderStringIndex_$rmndr, 0, kReminderCount);
  nReminderStringOrderCount_$rmdstrorder = clampTo(nReminderStringOrderCount_$rmdstrorder, 0, kReminderCount);
  clampEach(nReminderStringOrder_$rmdstrorder, 0, kReminderCount);
  nNumOfLangEnabled_$alllang = clampTo(nNumOfLangEnabled_$alllang, 0, kMaxLanguages);
  nThemeNumber_$rdthm = clampTo(nThemeNumber_$rdthm, 0, kStoredThemes);
}

std::string stBackupDeviceObject::archiveSharedDevice() {
  // The class comes first and its bases follow, nearest first.
  KeyedArchiver archiver({"stBackupDeviceObject", "stValidate", "NSObject"});
  // This refreshes the shared backup object from the device data, so the archive shows the state
  // at this call.
  sharedDevObj().encodeWithCoder(archiver);
  return archiver.finishEncoding(kRootKey);
}

std::unique_ptr<stBackupDeviceObject> stBackupDeviceObject::unarchive(std::string_view bytes) {
  const std::unique_ptr<KeyedUnarchiver> coder = KeyedUnarchiver::open(bytes, kRootKey);
  // Null means that the archive could not be opened. Single missing or unusable keys do not fail
  // the read, so a result may still have fields left at 0.
  if (!coder) return nullptr;
  return initWithCoder(*coder);
}

std::string stBackupDeviceObject::getFirstName_$ptname() const { return fieldText(sz_FirstName_$ptname, kNameSize); }
std::string stBackupDeviceObject::getSecondName_$ptname() const { return fieldText(sz_SecondName_$ptname, kNameSize); }
std::string stBackupDeviceObject::getMiddleName_$ptname() const {
  return fieldText(sz_MiddleName_$ptname, kMiddleNameSize);
}
std::string stBackupDeviceObject::getPatientID_$ptname() const { return fieldText(sz_PatientID_$ptid, kPatientIdSize); }

void stBackupDeviceObject::setFirstName_$ptname(std::string_view text) {
  storeAscii(sz_FirstName_$ptname, kNameSize, text);
}
void stBackupDeviceObject::setSecondName_$ptname(std::string_view text) {
  storeAscii(sz_SecondName_$ptname, kNameSize, text);
}
void stBackupDeviceObject::setMiddleName_$ptname(std::string_view text) {
  storeAscii(sz_MiddleName_$ptname, kMiddleNameSize, text);
}
void stBackupDeviceObject::setPatientID_$ptname(std::string_view text) {
  storeAscii(sz_PatientID_$ptid, kPatientIdSize, text);
}

void stBackupDeviceObject::setCarbRatioPerGrams_$carbgm(const int32_t* values) {
  // The whole field is copied, so `values` must point to at least as many elements as it has. Null
  // leaves the ratios unchanged.
  if (values) std::memcpy(nCarbRatioPerGrams_$carbgm, values, sizeof nCarbRatioPerGrams_$carbgm);
}
