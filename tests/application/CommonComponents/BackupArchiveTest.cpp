/*
 * Fills the shared device object with known values, archives it and reads the archive back, once
 * with the program's own decoder and once with Python's plist reader as an independent witness.
 * One macro list of keys drives filling, comparing and the key list for Python, so a key added
 * there is covered in all three. The other tests build archives by hand with wrong counts, sizes
 * and types and check that decoding refuses them, clamps them or leaves the field empty. Tests on
 * the shared object rely on the fixture to reset it before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArraySerialize.h"
#include "BackupArchiveKeys.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

// Stand for the last two kinds of entry in the key list, which have a key in the archive but no
// device field to fill or compare. They expand to nothing, so such entries drop out.
#define NO_STORED_INT(key, field)
#define NO_STORED_ARRAY(key, field, count)

// Every key of the archive in writing order.
std::vector<std::string> archiveKeys() {
  std::vector<std::string> keys;
#define KEY_INT(key, field) keys.push_back(key);
#define KEY_ARRAY(key, field, count) keys.push_back(key);
#define KEY_SERIAL(key) keys.push_back(key);
// The key is made from the field's name: nGlucoseResultVal_$result gives
// "objnGlucoseResultVal_$resultData".
#define KEY_RECORDS(field) keys.push_back("obj" #field "Data");
  BACKUP_ARCHIVE_KEYS(KEY_INT, KEY_ARRAY, KEY_SERIAL, KEY_RECORDS, KEY_INT, KEY_ARRAY)
  return keys;
}

// Puts a different, valid value into every archived field of the UI copy.
void fillDevice(stDeviceObject& device) {
  // Moves on with each field, so that neighbouring fields differ and a mix-up of two keys is
  // likely to show.
  int seed = 0;
  const auto fillInts = [&](int32_t* values, size_t count) {
    // Values stay between 0 and 8, below the limits that decoding applies to counts; with seed 7
    // the run is 7, 8, 0, 1. A larger value could be clamped and then no longer compare equal.
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<int32_t>((seed + i) % 9);
    ++seed;
  };
  const auto fillText = [&](char* text, size_t size, size_t rowWidth) {
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (seed + i) % 26);
    // Puts a NUL at the end of every row, since decoding terminates texts itself and an
    // unterminated row would come back changed. With rows of 20 in 40 bytes these are positions 19
    // and 39.
    for (size_t end = rowWidth - 1; end < size; end += rowWidth) text[end] = 0;  // each row terminated
    ++seed;
  };
#define FILL_INT(key, field) device.field = (seed++ % 9);
// Chooses by the size of the innermost element: 4 bytes are filled as integers, anything else as
// text. The row width is the last dimension, so char[12][20] has rows of 20. Outside a template
// both branches must compile for every field, which the casts make possible.
#define FILL_ARRAY(key, field, count)                                                           \
  {                                                                                              \
    using Field = decltype(device.field);                                                        \
    if constexpr (sizeof(std::remove_all_extents_t<Field>) == 4)                                 \
      fillInts(reinterpret_cast<int32_t*>(&device.field), count);                                \
    else                                                                                         \
      fillText(reinterpret_cast<char*>(&device.field), count, std::extent_v<Field, std::rank_v<Field> - 1>); \
  }
#define FILL_SERIAL(key) std::strcpy(device.sz_SerialNumber, "ABC1234567890");
#define FILL_RECORDS(field) FILL_ARRAY("", field, 1014)
  BACKUP_ARCHIVE_KEYS(FILL_INT, FILL_ARRAY, FILL_SERIAL, FILL_RECORDS, NO_STORED_INT, NO_STORED_ARRAY)
  // The theme image is binary: zeros and high bytes included.
  for (size_t i = 0; i < sizeof device.sz_CustomThemeData_$custthm; ++i)
    device.sz_CustomThemeData_$custthm[i] = static_cast<char>(i * 7);
  // These lines must follow the macro pass, which would otherwise overwrite them with small
  // values. They are chosen within the decoder's limits of 14336, 1014 and 21, so they come back
  // unchanged.
  device.nCustomThemeSize_$custthm = 13000;
  device.nRecordCnt = 1014;
  device.nLastIndexUsed = 5;
  device.nKetoneResultVal_$result[3] = stDeviceObject::kKetoneZeroMarker;
  device.nTargetRangeLow_$wktrend = -40;  // negative values survive
}

std::string runPython(const std::string& script, const std::string& archivePath, const std::string& keysPath) {
  // The shell gets the script and the paths in single quotes, so none of them may contain one.
  // Errors are sent to the same pipe, so that a failed Python assertion appears in the returned
  // text; if the command cannot be started the text is empty.
  const std::string command = "python3 -c '" + script + "' '" + archivePath + "' '" + keysPath + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

// Archives a freshly filled shared device for each test and resets the device afterwards, so that
// no later test sees these values.
class BackupArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    stDeviceObject& device = stDeviceObject::sharedDevObj();
    device.init();
    fillDevice(device);
    archive = stBackupDeviceObject::archiveSharedDevice();
    ASSERT_FALSE(archive.empty());
  }
  void TearDown() override { stDeviceObject::sharedDevObj().init(); }
  std::string archive;
};

TEST_F(BackupArchive, AFilledDeviceRoundTripsFieldByField) {
  const stDeviceObject& device = stDeviceObject::sharedDevObj();
  const std::unique_ptr<stBackupDeviceObject> decoded = stBackupDeviceObject::unarchive(archive);
  ASSERT_NE(decoded, nullptr);
#define SAME_INT(key, field) EXPECT_EQ(decoded->field, device.field) << key;
// Compares whole fields byte for byte, including what lies behind a text's terminator; this needs
// the same layout in both classes.
#define SAME_ARRAY(key, field, count) \
  EXPECT_EQ(std::memcmp(&decoded->field, &device.field, sizeof device.field), 0) << key;
#define SAME_SERIAL(key) EXPECT_STREQ(decoded->sz_SerialNumber, "ABC1234567890");
#define SAME_RECORDS(field) SAME_ARRAY(#field, field, 1014)
  BACKUP_ARCHIVE_KEYS(SAME_INT, SAME_ARRAY, SAME_SERIAL, SAME_RECORDS, NO_STORED_INT, NO_STORED_ARRAY)

  // Not archived: the status fields and the stored-theme sizes read 0; nLastIndexUsed is as archived.
  EXPECT_EQ(decoded->m_eFlag, 0);
  EXPECT_EQ(decoded->nLastIndexUsed, 5);
  // The archive does hold a key for the stored themes, but with zeros, so nothing of them may come
  // back.
  for (int32_t size : decoded->nThemeDataSize_$rdthm) EXPECT_EQ(size, 0);
  EXPECT_EQ(decoded->nThemeNumber_$rdthm, 0);

  // Into a fresh device object, every archived field arrives.
  auto restored = std::make_unique<stDeviceObject>();
  // Set beforehand to show that the copy leaves a field outside the backup alone instead of
  // clearing it.
  restored->nMealType_$mlcalset[1] = 2;
  decoded->copyToDevice(*restored);
  EXPECT_EQ(restored->nMealType_$mlcalset[1], 2);  // not part of the backup
  EXPECT_EQ(restored->nKetoneResultVal_$result[3], stDeviceObject::kKetoneZeroMarker);
  EXPECT_EQ(std::memcmp(restored->szGetAllNotes_$gettags, device.szGetAllNotes_$gettags, sizeof device.szGetAllNotes_$gettags), 0);
  EXPECT_EQ(restored->nTargetRangeLow_$wktrend, -40);
}

TEST_F(BackupArchive, PythonReadsTheArchiveAndItsKeys) {
  // The process id in the name keeps test runs at the same time out of each other's files.
  const auto folder = std::filesystem::temp_directory_path() / ("vantrel-backup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string archivePath = (folder / "backup.archive").string();
  const std::string keysPath = (folder / "keys.txt").string();
  // The temporary stream closes at the end of the statement, and the block below closes the key
  // file, so both are complete on disk before Python opens them.
  std::ofstream(archivePath, std::ios::binary) << archive;
  {
    std::ofstream keys(keysPath);
    for (const std::string& key : archiveKeys()) keys << key << "\n";
  }
  // Follows the archive's references from the top entry to the device object and compares its keys
  // as sets, so a missing key fails as well as an extra one. Array data begins with element size
  // and count, 4 bytes each: the serial is 8 + 32 = 40 bytes, 13 of them characters and 19 zeros.
  // The script uses double quotes only, because the shell command wraps it in single ones.
  const std::string script = R"(
import plistlib, struct, sys
root = plistlib.load(open(sys.argv[1], "rb"))
assert root["$archiver"] == "NSKeyedArchiver", root["$archiver"]
objects = root["$objects"]
obj = objects[root["$top"]["deviceObject"].data]
keys = [k.strip() for k in open(sys.argv[2]) if k.strip()]
assert len(keys) == 200, len(keys)
assert set(obj) == set(keys) | {"$class"}, sorted(set(obj) ^ (set(keys) | {"$class"}))
cls = objects[obj["$class"].data]
assert cls["$classname"] == "stBackupDeviceObject", cls
serial = objects[obj["serialNumber"].data]
size, count = struct.unpack("<II", serial[:8])
assert (size, count, len(serial)) == (1, 32, 40), (size, count, len(serial))
assert serial[8:21] == b"ABC1234567890" and serial[21:] == bytes(19)
themes = objects[obj["sz_ThemeData_$rdthm"].data]
assert struct.unpack("<II", themes[:8]) == (1, 243712) and themes[8:] == bytes(243712)
assert obj["themeNumber"] == 0 and obj["targetRangeLowWeeklyPattern"] == -40
theme = objects[obj["CustomThemeData_$custthm"].data]
assert theme == objects[obj["sz_CustomThemeData_$custthm"].data] and len(theme) == 8 + 14336
assert obj["nCustomThemeSize_$custthm"] == 13000 and obj["reminderCount"] == obj["nReminderCount$getrmndr"]
ints = sum(1 for k in keys if isinstance(obj[k], int))
assert ints == 70, ints
print("ok")
)";
  EXPECT_EQ(runPython(script, archivePath, keysPath), "ok\n");
  std::filesystem::remove_all(folder);
}

TEST_F(BackupArchive, TruncatedArchivesAreRefused) {
  // The cuts fall at telling places: nothing, within and just after the 8-byte "bplist00" header,
  // in the middle, and at the end. A binary plist ends in a 32-byte trailer, so 33 bytes less
  // takes the trailer and one byte more.
  for (size_t length : {size_t{0}, size_t{7}, size_t{8}, size_t{100}, archive.size() / 2, archive.size() - 33,
                        archive.size() - 1}) {
    EXPECT_EQ(stBackupDeviceObject::unarchive(std::string_view(archive).substr(0, length)), nullptr) << length;
  }
  std::string damaged = archive;
  // Replaces 6 bytes by 6, so that the offsets stay right and only the signature is wrong.
  damaged.replace(0, 6, "bplisX");
  EXPECT_EQ(stBackupDeviceObject::unarchive(damaged), nullptr);
  // The XML form of a plist is refused too, although it is well formed.
  EXPECT_EQ(stBackupDeviceObject::unarchive("<plist><dict/></plist>"), nullptr);
}

// An archive written by hand, as a damaged or crafted file could hold it.
std::unique_ptr<stBackupDeviceObject> decodeCrafted(const std::function<void(KeyedArchiver&)>& write,
                                                    const std::string& rootKey = "deviceObject") {
  // The object's class followed by its parents, as a genuine archive names them, so that what is
  // tested is the content and not the class.
  KeyedArchiver archiver({"stBackupDeviceObject", "stValidate", "NSObject"});
  write(archiver);
  return stBackupDeviceObject::unarchive(archiver.finishEncoding(rootKey));
}

std::string wrapper(uint32_t elementSize, uint32_t count, std::string elements) {
  std::string bytes;
  // Writes the head low byte first, so size 4 and count 3 give 04 00 00 00 03 00 00 00. The count
  // is not compared with the elements, which lets a test claim more or less than it supplies.
  for (uint32_t value : {elementSize, count})
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes + elements;
}

TEST(BackupArchiveInput, LyingCountsAreClampedAndTextsTerminated) {
  const auto decoded = decodeCrafted([](KeyedArchiver& a) {
    // Each count lies outside its range: 5000 records come down to 1014, -5 commands go up to 0,
    // 99 reminders become 12 and 40 languages 9. Taken as they are, they would lead loops past the
    // arrays.
    a.encodeInt32(5000, "recordCount");
    a.encodeInt32(-5, "numberOfCommands");
    a.encodeInt32(99, "reminderCount");
    a.encodeInt32(40, "numberOfLangEnabled");
    a.encodeInt32(100000, "nCustomThemeSize_$custthm");
    a.encodeInt32(77, "nLastIndexUsed");
    a.encodeInt32(5000, "nCurrentSTTable");
    a.encodeData(wrapper(1, 59, std::string(59, 'A')), "firstName_$ptname");  // no NUL
    a.encodeData(wrapper(1, 32, std::string(32, 'Z')), "serialNumber");
    // 44 bytes make 11 integers of 0x7f7f7f7f, far beyond the note rows, and each must become 21.
    a.encodeData(wrapper(4, 11, std::string(44, '\x7f')), "nSmartTagOrder_$tagorder");
  });
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->nRecordCnt, 1014);
  EXPECT_EQ(decoded->nNumberOfCommands, 0);
  EXPECT_EQ(decoded->nReminderCount$getrmndr, 12);
  EXPECT_EQ(decoded->nNumOfLangEnabled_$alllang, 9);
  EXPECT_EQ(decoded->nCustomThemeSize_$custthm, 14336);
  EXPECT_EQ(decoded->nLastIndexUsed, 21);
  EXPECT_EQ(decoded->nCurrentSTTable, 1024);
  // All 59 bytes were letters, so the last one gave way to the terminator.
  EXPECT_EQ(std::strlen(decoded->sz_FirstName_$ptname), 58u);
  // The 32 letters fill the serial's storage, but only its 13 characters are kept.
  EXPECT_EQ(std::string(decoded->sz_SerialNumber), std::string(13, 'Z'));
  for (int32_t entry : decoded->nSmartTagOrder_$tagorder) EXPECT_EQ(entry, 21);  // the last note row
}

TEST(BackupArchiveInput, WrappersOfTheWrongShapeLeaveTheFieldEmptyOrCut) {
  std::string many;
  // The length 4 is needed because a plain literal would end at its first zero byte.
  for (int i = 0; i < 2000; ++i) many += std::string("\x05\x00\x00\x00", 4);
  const auto decoded = decodeCrafted([&](KeyedArchiver& a) {
    a.encodeData(wrapper(4, 2000, many), "objnGlucoseResultVal_$resultData");          // longer than the field
    a.encodeData(wrapper(4, 3, std::string(12, '\x01')), "objnHH_$rmndrData");         // shorter than the field
    // Claims 4,000,000 bytes of elements but brings 16. Nothing of it is used, unlike the two
    // wrappers above, which are honest about their length and are copied as far as the field
    // reaches.
    a.encodeData(wrapper(4, 1000000, std::string(16, '\x01')), "objnMM_$rmndrData");   // count beyond its bytes
    a.encodeData(wrapper(2, 12, std::string(24, '\x01')), "objnReminderType_$rmndrData");  // element size 2
    a.encodeData(wrapper(1, 12, std::string(12, '\x01')), "objnStatusOfReminder_$rmndrData");  // chars for ints
    a.encodeData("\x01\x02", "objnLanguageID_$rmndrstrData");                           // not even a head
    a.encodeInt32(3, "objnDropRatio_$bgdropData");                                      // an int where data belongs
    // A good value among the bad ones, to show that a rejected entry does not end the decoding of
    // the others.
    a.encodeInt32(12, "hourTime");
  });
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->nGlucoseResultVal_$result[0], 5);
  // The last of the field's 1014 entries is filled and the other 986 values supplied are left out.
  EXPECT_EQ(decoded->nGlucoseResultVal_$result[1013], 5);
  EXPECT_EQ(decoded->nHH_$rmndr[2], 0x01010101);
  EXPECT_EQ(decoded->nHH_$rmndr[3], 0);
  for (int32_t value : decoded->nMM_$rmndr) EXPECT_EQ(value, 0);
  for (int32_t value : decoded->nReminderType_$rmndr) EXPECT_EQ(value, 0);
  for (int32_t value : decoded->nStatusOfReminder_$rmndr) EXPECT_EQ(value, 0);
  for (int32_t value : decoded->nLanguageID_$rmndrstr) EXPECT_EQ(value, 0);
  for (int32_t value : decoded->nDropRatio_$bgdrop) EXPECT_EQ(value, 0);
  EXPECT_EQ(decoded->nHour_$time, 12);
  EXPECT_EQ(decoded->nMinutes_$time, 0);  // missing key
}

TEST(BackupArchiveInput, AnArchiveWithoutTheDeviceObjectIsRefused) {
  // The object itself is sound but stored under another top key, so looking up "deviceObject"
  // finds nothing.
  EXPECT_EQ(decodeCrafted([](KeyedArchiver& a) { a.encodeInt32(1, "hourTime"); }, "somethingElse"), nullptr);
}

TEST(ArraySerialize, EncodesLittleEndianAndDecodesStrictly) {
  const int32_t values[3] = {1, -2, 0x01020304};
  const std::string bytes = ArraySerialize::over(values).encode();
  // In the bytes, -2 is fe ff ff ff and 0x01020304 is 04 03 02 01, whatever the byte order of the
  // machine. The explicit 12 keeps the zero bytes in the expected text.
  EXPECT_EQ(bytes, wrapper(4, 3, std::string("\x01\x00\x00\x00\xfe\xff\xff\xff\x04\x03\x02\x01", 12)));
  const auto decoded = ArraySerialize::decode(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->count(), 3);
  EXPECT_EQ(decoded->getIntArray()[1], -2);
  const auto copy = *decoded;  // a copy owns its own elements
  EXPECT_NE(copy.getIntArray(), decoded->getIntArray());
  EXPECT_EQ(copy.getIntArray()[2], 0x01020304);
  // 19 of the 20 bytes: the count promises more than is there, so the whole is refused and not
  // shortened.
  EXPECT_FALSE(ArraySerialize::decode(bytes.substr(0, bytes.size() - 1)).has_value());
  // Size 3 times count 2 matches the 6 bytes, so decoding succeeds, yet the elements are neither
  // integers nor characters and both getters give null. A caller must check the pointer even after
  // a successful decode.
  const auto odd = ArraySerialize::decode(wrapper(3, 2, "abcdef"));
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->getIntArray(), nullptr);
  EXPECT_EQ(odd->getCharArray(), nullptr);
}

TEST(stValidateCoding, StatusFieldsRoundTrip) {
  auto source = std::make_unique<stDeviceObject>();
  source->m_iValidate = 3;
  source->m_nIsDeviceConnected = 1;
  source->m_nUpdationPercent = 57;
  source->m_bUpdateFirmware = 1;
  // Set only to show that it is not carried over: the decoded object reads 0 at the end.
  source->m_bDevicePlugged = 1;
  source->setFirmwareFilePath("/tmp/Merinth/Vantrel_Obrixa/image.bin");
  KeyedArchiver archiver({"stValidate", "NSObject"});
  source->encodeWithCoder(archiver);
  const std::string bytes = archiver.finishEncoding("status");
  // Must name the same top key that finishEncoding was given, or the object is not found.
  const auto coder = KeyedUnarchiver::open(bytes, "status");
  ASSERT_NE(coder, nullptr);
  // Decoded into a second object, so that the values checked can only have come through the
  // archive.
  auto target = std::make_unique<stDeviceObject>();
  target->initWithCoder(*coder);
  EXPECT_EQ(target->m_iValidate, 3);
  EXPECT_EQ(target->m_nIsDeviceConnected, 1);
  EXPECT_EQ(target->m_nUpdationPercent, 57);
  EXPECT_EQ(target->m_bUpdateFirmware, 1);
  EXPECT_STREQ(target->m_szFirmwareFilePath, "/tmp/Merinth/Vantrel_Obrixa/image.bin");
  EXPECT_EQ(target->m_eFlag, 0);
  EXPECT_EQ(target->m_bDevicePlugged, 0);
}

}  // namespace
