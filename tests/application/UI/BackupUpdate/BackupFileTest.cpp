// The meter backup file: its trailer, the save with its free-space check and one atomic write,
// the suggested names, and the reader that refuses damaged or made files before using them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "BackupChecksum.h"
#include "BackupFileReader.h"
#include "BackupTestDevice.h"
#include "CSaveBackup.h"
#include "KeyedArchiver.h"
#include "MeterRestore.h"
#include "TempRoot.h"
#include "VantrelPath.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

using backup_test::readFile;
using backup_test::writeFile;
using vantrel::testing::TempRoot;

// The loop variable is an unsigned char so that a byte such as 0xFF prints as "FF " and is not
// widened as a negative number. Each byte takes three characters, and the fourth place in the
// buffer holds the terminating zero. The blank after the last byte stays, so the expected strings
// end in one too.
std::string hex(const std::string& bytes) {
  std::string out;
  char two[4];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X ", c);
    out += two;
  }
  return out;
}

// Reports 2^40 bytes free for whatever folder is asked about, so the free-space check cannot be
// what decides a test that uses it.
CSaveBackup::FreeSpace plenty() {
  return [](const std::string&) { return std::optional<uint64_t>(1ull << 40); };
}

// Stands in for the save panel: it ignores the suggested folder and name and gives back the fixed
// path. The path is captured by value, so the chooser stays valid after the caller's string is
// gone.
SavePathChooser answer(const std::string& path) {
  return [path](const std::string&, const std::string&) { return std::optional<std::string>(path); };
}

TEST(BackupChecksum, TrailerVectorsAndVerification) {
  // The sum 97 + 98 + 99 = 294 is 0x126, stored with its lowest byte first as 26 01 00 00.
  EXPECT_EQ(hex(BackupChecksum::withTrailer("abc")), "61 62 63 26 01 00 00 ");  // sum 294
  // Bytes count as signed: each 0xFF adds -1, and -2 is stored as FE FF FF FF. Counted as unsigned
  // they would add up to 510 and give FE 01 00 00.
  EXPECT_EQ(hex(BackupChecksum::withTrailer("\xFF\xFF")), "FF FF FE FF FF FF ");  // sum -2
  EXPECT_EQ(hex(BackupChecksum::withTrailer("")), "00 00 00 00 ");
  // Enough bytes of 127 to wrap the 32-bit sum.
  const std::string big(17000000, '\x7f');
  // The product is 2159000000, above the largest int32_t of 2147483647, so the expected sum is
  // -2135967296. Multiplying as unsigned keeps the expected value itself free of signed overflow.
  EXPECT_EQ(BackupChecksum::sum(big), static_cast<int32_t>(17000000u * 127u));

  const std::string file = BackupChecksum::withTrailer("abc");
  EXPECT_EQ(BackupChecksum::verifiedArchiveLength(file), 3u);
  // Zero is the answer for "does not verify". Lengths 0 to 3 cannot hold a trailer, and at length
  // 4 the bytes 61 62 63 26 would have to be the sum of an empty archive, which is 0.
  for (size_t length = 0; length <= 4; ++length)
    EXPECT_EQ(BackupChecksum::verifiedArchiveLength(file.substr(0, length)), 0u) << length;
  std::string changed = file;
  // Only the stored sum changes here; the archive bytes before it stay as they were.
  changed.back() ^= 1;
  EXPECT_EQ(BackupChecksum::verifiedArchiveLength(changed), 0u);
  changed = file;
  // This time the trailer is untouched and the data changes: 'a' (97) becomes 96, so the bytes add
  // up to 293 against the stored 294.
  changed[0] ^= 1;
  EXPECT_EQ(BackupChecksum::verifiedArchiveLength(changed), 0u);
}

TEST(CSaveBackup, SuggestedNamesFromTheMetersNamesAndDate) {
  auto d = backup_test::meterDevice();
  // With a last name, all three name parts are joined even when empty, so "B" alone gives
  // "B___051413". Without it the first and middle names are used, then the patient ID, then the
  // serial number. Characters unfit for a file name become underscores: "../x" turns into "_._x",
  // and the degree sign in the ID is replaced while the letter after it is kept.
  struct Case {
    const char *last, *first, *middle, *id, *serial;
    const char* expected;
  } cases[] = {
      {"B", "A", "C", "", "S1", "B_A_C_051413.mrx"},
      {"B", "", "", "", "S1", "B___051413.mrx"},
      {"", "A", "C", "ID7", "S1", "A_C_051413.mrx"},
      {"", "", "", "ID7", "S1", "ID7_051413.mrx"},
      {"", "", "", "", "DOS123", "DOS123_051413.mrx"},
      {"../x", "A/B", "", "", "S1", "_._x_A_B__051413.mrx"},  // no folder can come from the meter
      // The meter's Windows-1252 letters stay letters, written in UTF-8.
      {"\xD6" "berg", "J\xF6rg", "", "", "S1", "\xC3\x96" "berg_J\xC3\xB6rg__051413.mrx"},
      {"", "", "", "N\xB0\xE9", "S1", "N_\xC3\xA9_051413.mrx"},
  };
  for (const Case& c : cases) {
    // One device serves all cases, so every field that can enter the name is written on each pass,
    // empty ones included. A field left out would carry its value over from the case before.
    std::strcpy(d->sz_SecondName_$ptname, c.last);
    std::strcpy(d->sz_FirstName_$ptname, c.first);
    std::strcpy(d->sz_MiddleName_$ptname, c.middle);
    std::strcpy(d->sz_PatientID_$ptid, c.id);
    std::strcpy(d->sz_SerialNumber, c.serial);
    EXPECT_EQ(CSaveBackup::GetFileNameSuggestion(*d), c.expected);
  }
}

TEST(CSaveBackup, SaveWritesTheArchiveWithItsTrailerInOneFileForItsOwnerOnly) {
  TempRoot root;
  // SaveBackup takes no device argument; it archives the shared device object, which therefore has
  // to be filled before the save.
  stDeviceObject::sharedDevObj().copyFrom(*backup_test::meterDevice());
  std::string askedFolder, askedName;
  const std::string path = root / "/b.mrx";
  // The lambda stores what the save suggests before it answers, so the suggested folder and name
  // can be checked apart from the path really used.
  CSaveBackup save([&](const std::string& folder, const std::string& name) {
    askedFolder = folder;
    askedName = name;
    return std::optional<std::string>(path);
  }, plenty());
  ASSERT_EQ(save.SaveBackup(), CSaveBackup::kSaved) << save.failureReason();
  EXPECT_EQ(askedFolder, root / "/Applications/Vantrel Obrixa/Backup Files/");
  // The suggested folder did not exist in the fresh root; the save creates it, although the file
  // itself goes elsewhere.
  EXPECT_TRUE(std::filesystem::is_directory(askedFolder));
  EXPECT_EQ(askedName, "Berg_Anna_C_051413.mrx");
  EXPECT_EQ(save.backupFilePath(), path);

  const std::string file = readFile(path);
  const size_t archive = BackupChecksum::verifiedArchiveLength(file);
  ASSERT_EQ(archive, file.size() - 4);
  // Equal device data gives equal bytes.
  EXPECT_TRUE(file.substr(0, archive) == stBackupDeviceObject::archiveSharedDevice());
  // Both sides come out of unarchive, because memcmp also compares any padding bytes and a device
  // form filled by another route could differ there. The assertion on both pointers keeps a failed
  // decode from being dereferenced.
  const auto saved = stBackupDeviceObject::unarchive(file.substr(0, archive));
  const auto expected = stBackupDeviceObject::unarchive(stBackupDeviceObject::archiveSharedDevice());
  ASSERT_TRUE(saved && expected);
  EXPECT_EQ(std::memcmp(saved.get(), expected.get(), sizeof(stBackupDeviceObject)), 0);
  EXPECT_EQ(saved->getFirstName_$ptname(), "Anna");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode, leaving the permissions: read and write for the
  // owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the file itself is left: no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), {}), 2);  // b.mrx, Applications
}

TEST(CSaveBackup, FreeSpaceEqualToTheArchiveIsEnoughOneByteLessIsNot) {
  TempRoot root;
  stDeviceObject::sharedDevObj().copyFrom(*backup_test::meterDevice());
  // The limit under test is the length of the archive without its trailer, so it is measured from
  // the same shared device that the save will archive.
  const uint64_t archive = stBackupDeviceObject::archiveSharedDevice().size();
  std::string askedFolder;
  for (uint64_t free : {archive, archive - 1}) {
    // Each amount of free space gets its own file name; with a shared one, the file from the
    // successful save would still exist when the refused save is checked.
    const std::string path = root / ("/free" + std::to_string(free) + ".mrx");
    CSaveBackup save(answer(path), [&](const std::string& folder) {
      askedFolder = folder;
      return std::optional<uint64_t>(free);
    });
    const int result = save.SaveBackup();
    // Free space is asked for the folder of the chosen path, not for the folder that was
    // suggested.
    EXPECT_EQ(askedFolder, root.path());
    EXPECT_EQ(result, free == archive ? CSaveBackup::kSaved : CSaveBackup::kFailed) << free;
    EXPECT_EQ(std::filesystem::exists(path), free == archive) << free;
  }
  // Free space that cannot be read counts as none.
  CSaveBackup unknown(answer(root / "/unknown.mrx"), [](const std::string&) { return std::optional<uint64_t>(); });
  EXPECT_EQ(unknown.SaveBackup(), CSaveBackup::kFailed);
  EXPECT_FALSE(std::filesystem::exists(root / "/unknown.mrx"));
}

TEST(CSaveBackup, CancelWritesNothingAndAFailedWriteIsReportedAndKeepsTheOldFile) {
  TempRoot root;
  stDeviceObject::sharedDevObj().copyFrom(*backup_test::meterDevice());
  CSaveBackup cancelled([](const std::string&, const std::string&) { return std::optional<std::string>(); }, plenty());
  EXPECT_EQ(cancelled.SaveBackup(), CSaveBackup::kCancelled);
  // The two entries below Applications are the nested folders made for the suggestion, so any file
  // written despite the cancel would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(root / "/Applications"), {}), 2);  // folders only

  // Only the suggested folder is created by a save. A missing folder in the chosen path is a
  // failure, not something the save makes good.
  CSaveBackup noFolder(answer(root / "/missing/b.mrx"), plenty());
  EXPECT_EQ(noFolder.SaveBackup(), CSaveBackup::kFailed);
  EXPECT_NE(noFolder.failureReason().find("could not be written"), std::string::npos) << noFolder.failureReason();

  // A folder that takes no new files: the earlier backup in it stays whole.
  const std::string folder = root / "/locked";
  std::filesystem::create_directory(folder);
  writeFile(folder + "/old.mrx", BackupChecksum::withTrailer("earlier"));
  // Mode 0500 lets the folder be listed and entered but takes no new entries. It does not by
  // itself stop writing into the existing old.mrx, so a save that overwrote the file in place
  // could succeed and lose the earlier content.
  chmod(folder.c_str(), 0500);
  CSaveBackup locked(answer(folder + "/old.mrx"), plenty());
  const int result = locked.SaveBackup();
  // The permissions come back before any expectation is checked, so the folder can be removed
  // again whatever the result was.
  chmod(folder.c_str(), 0700);
  if (geteuid() != 0) {  // the superuser writes anywhere
    EXPECT_EQ(result, CSaveBackup::kFailed);
    EXPECT_EQ(readFile(folder + "/old.mrx"), BackupChecksum::withTrailer("earlier"));
  }
}

TEST(CSaveBackup, SaveErrorAlertNamesTheFileAndTheVolume) {
  // In these cases the volume is the second component of the path, "X" or "anna", and is empty
  // when the file lies directly under the root. A file name that is not plain ASCII or is too long
  // is left empty, while the volume is still given.
  struct Case {
    const char* path;
    const char* file;
    const char* volume;
  } cases[] = {
      {"/Volumes/X/b.mrx", "b.mrx", "X"},
      {"/b.mrx", "b.mrx", ""},
      {"/home/anna/backups/b.mrx", "b.mrx", "anna"},
      {"/Volumes/X/\xC3\xA9t\xC3\xA9.mrx", "", "X"},  // not plain ASCII
      {"/Volumes/X/0123456789012345678901234567890123456789012345678901234567890123.mrx", "", "X"},
  };
  for (const Case& c : cases) {
    const CSaveBackup::SaveErrorNames names = CSaveBackup::saveErrorNames(c.path);
    EXPECT_EQ(names.fileName, c.file) << c.path;
    EXPECT_EQ(names.volumeName, c.volume) << c.path;
  }
}

// A backup file of `device` with `change` made to its backup form before archiving.
std::string craftedBackup(const stDeviceObject& device, const std::function<void(stBackupDeviceObject&)>& change) {
  auto backup = std::make_unique<stBackupDeviceObject>();
  backup->copyFromDevice(device);
  // The change goes in after the copy and before encoding, so the trailer is computed over the
  // altered archive. The file then passes the checksum, and a refusal has to come from the checks
  // on the fields.
  change(*backup);
  KeyedArchiver archiver({"stBackupDeviceObject", "stValidate", "NSObject"});
  backup->encodeFieldsWithCoder(archiver);
  return BackupChecksum::withTrailer(archiver.finishEncoding(stBackupDeviceObject::kRootKey));
}

TEST(BackupFileReader, MadeCountsAndIndexesAreRefusedBeforeAnythingIsUsed) {
  TempRoot root;
  auto device = backup_test::meterDevice();
  struct Case {
    const char* name;
    std::function<void(stBackupDeviceObject&)> change;
    const char* field;  // named in the refusal
  } cases[] = {
      {"13 reminders", [](stBackupDeviceObject& b) { b.nReminderCount$getrmndr = 13; }, "reminderCount"},
      {"negative reminder count", [](stBackupDeviceObject& b) { b.nReminderCount$getrmndr = -1; }, "reminderCount"},
      {"tag number 12", [](stBackupDeviceObject& b) { b.nSmartTagNumber_$tagorder = 12; }, "smartTagNumberTagOrder"},
      {"note index 30", [](stBackupDeviceObject& b) { b.nSmartTagOrder_$tagorder[1] = 30; }, "note order 30"},
      {"note index -1 in use", [](stBackupDeviceObject& b) { b.nSmartTagOrder_$tagorder[0] = -1; }, "note order -1"},
      {"unused note index 22", [](stBackupDeviceObject& b) { b.nSmartTagOrder_$tagorder[10] = 22; }, "unused note order"},
      {"reminder text 13", [](stBackupDeviceObject& b) { b.nReminderStringIndex_$rmndr[0] = 13; }, "reminder string index"},
      {"reminder text order 40", [](stBackupDeviceObject& b) { b.nReminderStringOrder_$rmdstrorder[3] = 40; },
       "reminder string order"},
      {"5000 records", [](stBackupDeviceObject& b) { b.nRecordCnt = 5000; }, "recordCount"},
      {"theme of 20000 bytes", [](stBackupDeviceObject& b) { b.nCustomThemeSize_$custthm = 20000; }, "nCustomThemeSize"},
      {"modified note 25", [](stBackupDeviceObject& b) { b.nIndexModifiedArray[2] = 25; }, "modified note index"},
      {"200 commands", [](stBackupDeviceObject& b) { b.nNumberOfCommands = 200; }, "numberOfCommands"},
      {"tag table 2000", [](stBackupDeviceObject& b) { b.nCurrentSTTable = 2000; }, "nCurrentSTTable"},
      {"10 languages", [](stBackupDeviceObject& b) { b.nNumOfLangEnabled_$alllang = 10; }, "numberOfLangEnabled"},
  };
  const std::string path = root / "/crafted.mrx";
  for (const Case& c : cases) {
    writeFile(path, craftedBackup(*device, c.change));
    // A new reader for each case keeps a backup or refusal text of an earlier case from satisfying
    // the checks below.
    BackupFileReader reader;
    EXPECT_EQ(reader.read(path), BackupFileReader::kRefused) << c.name;
    EXPECT_EQ(reader.backup(), nullptr) << c.name;
    // Looking for the field's name shows that the intended check refused the file, not another one
    // that happened to fail first.
    EXPECT_NE(reader.refusal().find(c.field), std::string::npos) << c.name << ": " << reader.refusal();
  }
  // The same file without the change is read.
  writeFile(path, craftedBackup(*device, [](stBackupDeviceObject&) {}));
  BackupFileReader reader;
  // This is the control for the table above: if craftedBackup itself made files the reader
  // rejects, every refusal there would prove nothing.
  ASSERT_EQ(reader.read(path), BackupFileReader::kRead) << reader.refusal();
  EXPECT_EQ(reader.backup()->getFirstName_$ptname(), "Anna");
  EXPECT_GT(reader.creationTime(), 0);
}

TEST(BackupFileReader, DamagedAndForeignFilesAreRefused) {
  TempRoot root;
  const std::string good = craftedBackup(*backup_test::meterDevice(), [](stBackupDeviceObject&) {});
  std::string lastByte = good;
  lastByte.back() ^= 0x40;
  std::string inside = good;
  // Flipping the lowest bit of one byte moves the sum by exactly 1, the smallest change the
  // trailer has to notice.
  inside[inside.size() / 2] ^= 0x01;
  // A well-formed archive of another class under another root key. With a valid trailer added it
  // gets past the checksum and the property-list check, and is refused for what it contains.
  KeyedArchiver other({"SomethingElse"});
  other.encodeInt32(1, "x");
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"last byte changed", lastByte, "checksum"},
      {"a byte inside changed", inside, "checksum"},
      {"four bytes", std::string(4, '\0'), "checksum"},
      {"empty", "", "checksum"},
      {"whole but not a property list", BackupChecksum::withTrailer(std::string(100, 'x')), "not a binary property list"},
      {"another archive", BackupChecksum::withTrailer(other.finishEncoding("root")), "not a backup archive"},
  };
  const std::string path = root / "/damaged.mrx";
  for (const Case& c : cases) {
    writeFile(path, c.bytes);
    BackupFileReader reader;
    EXPECT_EQ(reader.read(path), BackupFileReader::kRefused) << c.name;
    EXPECT_NE(reader.refusal().find(c.reason), std::string::npos) << c.name << ": " << reader.refusal();
  }
  BackupFileReader reader;
  EXPECT_EQ(reader.read(root / "/none.mrx"), BackupFileReader::kRefused);
  // Larger than any backup: refused without being read.
  std::filesystem::resize_file(path, 9u << 20);
  // The file was just grown to 9437184 bytes, and its refusal names the size. The checksum would
  // not have matched either, so the text is what shows which limit applied.
  EXPECT_EQ(reader.read(path), BackupFileReader::kRefused);
  EXPECT_NE(reader.refusal().find("the file is larger than"), std::string::npos) << reader.refusal();
}

TEST(BackupRoundTrip, ASavedBackupRestoresTheSettingsAndKeepsTheAttachedMetersIdentity) {
  TempRoot root;
  auto meter = backup_test::meterDevice();
  stDeviceObject::sharedDevObj().copyFrom(*meter);
  const std::string path = root / "/round.mrx";
  CSaveBackup save(answer(path), plenty());
  ASSERT_EQ(save.SaveBackup(), CSaveBackup::kSaved);

  // The meter changes afterwards, and another meter of the same kind reads the file.
  auto attached = backup_test::meterDevice();
  // Every value set here differs from the saved meter's, so after the restore each field shows
  // whether it came from the file or stayed with the attached meter.
  std::strcpy(attached->sz_FirstName_$ptname, "Changed");
  std::strcpy(attached->sz_SerialNumber, "DOS5550002");
  std::strcpy(attached->szSoftwareVer_$swver, "02.00.00");
  attached->nhardwareVer_$hwver = 9;
  attached->nRecordCnt = 2;
  attached->nTargetRangeLow_$wktrend = 90;
  attached->nGlucoseResultVal_$result[0] = 222;

  BackupFileReader reader;
  ASSERT_EQ(reader.read(path), BackupFileReader::kRead) << reader.refusal();
  bool calcLock = false;
  // check has to run before applyBackup: it compares the backup with the attached meter and also
  // fills calcLock, which applyBackup then takes as input.
  ASSERT_EQ(MeterRestore::check(*reader.backup(), *attached, calcLock), MeterRestore::kSucceeded);
  EXPECT_TRUE(calcLock);
  MeterRestore::applyBackup(*reader.backup(), calcLock, *attached);
  EXPECT_STREQ(attached->sz_FirstName_$ptname, "Anna");
  EXPECT_STREQ(attached->sz_SecondName_$ptname, "Berg");
  EXPECT_EQ(attached->nTargetRangeLow_$wktrend, 80);
  EXPECT_EQ(attached->nCarbRatioPerGrams_$carbgm[0], 12);
  EXPECT_STREQ(attached->szNotes[1], "Party");
  EXPECT_STREQ(attached->sz_str_$rmndrstr[0], "Test now");
  // Not settings: the attached meter's own identity, versions, records and count stay.
  EXPECT_STREQ(attached->sz_SerialNumber, "DOS5550002");
  EXPECT_STREQ(attached->szSoftwareVer_$swver, "02.00.00");
  EXPECT_EQ(attached->nhardwareVer_$hwver, 9);
  EXPECT_EQ(attached->nRecordCnt, 2);
  EXPECT_EQ(attached->nGlucoseResultVal_$result[0], 222);
  // With calcLock true, the insulin calculator's status is 0 after the restore.
  EXPECT_EQ(attached->nStatusInsulinCalculator_$insenbl, 0);
}

}  // namespace
