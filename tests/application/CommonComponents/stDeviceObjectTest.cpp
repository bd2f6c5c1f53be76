/*
 * Checks the life of the large record that holds a meter's data: creation, the two ways of
 * clearing it, copying, and the shared copy used by the user interface. The clearing and copying
 * tests first call fill, so that a field left untouched can be told from one that was cleared.
 * Reset drops device data and keeps the status, while init clears the status as well, apart from
 * one mark. Further tests cover the firmware path, the stored form of ketone values and the
 * numbering of meter commands.
 */
#include "stDeviceObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Goes through raw bytes, which C++ allows for unsigned char, so padding between fields is looked
// at too.
bool allBytesZero(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Puts a recognisable value into the status fields and a spread of device fields.
void fill(stDeviceObject& object) {
  // The values from here to m_bSetDefaultNotes are the status that Reset must keep; those after it
  // are device data that Reset must clear.
  object.m_eFlag = kDevFlagFinished;
  object.m_iValidate = 7;
  object.m_nIsDeviceConnected = 1;
  object.m_bUpdateFirmware = kFirmwareUpdateRunning;
  object.setFirmwareFilePath("/tmp/Merinth/Vantrel_Obrixa/fw.bin");
  object.m_nUpdationPercent = 42;
  object.m_bUpdateFirmwareStatus = 3;
  object.m_bDevicePlugged = 1;
  object.m_bSetDefaultNotes = 1;
  object.nNumberOfCommands = 2;
  object.nCommandNumberToBeSent[1] = kMeterCmmdSetPatientID;
  object.nHour_$time = 13;
  std::strcpy(object.sz_SerialNumber, "ABC1234567890");
  std::strcpy(object.szNotes[21], "last note");
  // High indices in the arrays show that clearing and copying reach far into them and not just to
  // the first entries.
  object.nGlucoseResultVal_$result[1013] = 250;
  object.nRecordCnt = 1014;
  object.nCorFactorByTimeofDay_$event[5] = 9;
  std::strcpy(object.szGetAllNotes_$gettags[1023][10], "Exercise");
}

TEST(stDeviceObject, NewObjectHoldsTheEmptyValues) {
  // Lives on the heap because of its size: the tag notes alone have at least 1024 * 11 entries of
  // 9 bytes or more, over 100,000 bytes.
  auto object = std::make_unique<stDeviceObject>();
  EXPECT_EQ(object->m_eFlag, kDevFlagIdle);
  // Some empty values are not 0, so filling the memory with zeros is not enough to create or reset
  // an object.
  EXPECT_EQ(object->nLanguageID_$lang, -1);
  EXPECT_EQ(object->nLastIndexUsed, -1);
  EXPECT_EQ(object->nInsulinDuration_$insdur, 1);
  EXPECT_EQ(object->nbkLightStatus_$backlight, 1);

  // Everything else is zero: clear the five known values and look at every byte.
  object->m_eFlag = 0;
  object->nLanguageID_$lang = 0;
  object->nLastIndexUsed = 0;
  object->nInsulinDuration_$insdur = 0;
  object->nbkLightStatus_$backlight = 0;
  // Covers the whole size with padding, so a new field that starts with a value other than 0 fails
  // here until it is cleared above as well.
  EXPECT_TRUE(allBytesZero(object.get(), sizeof(stDeviceObject)));
}

TEST(stDeviceObject, ResetClearsDeviceFieldsAndKeepsTheStatus) {
  auto object = std::make_unique<stDeviceObject>();
  fill(*object);
  // Has to save the status, clear the rest and set the non-zero defaults again; the checks below
  // follow these three groups.
  object->Reset();

  EXPECT_EQ(object->m_eFlag, kDevFlagFinished);
  EXPECT_EQ(object->m_iValidate, 7);
  EXPECT_EQ(object->m_nIsDeviceConnected, 1);
  EXPECT_EQ(object->m_bUpdateFirmware, kFirmwareUpdateRunning);
  EXPECT_STREQ(object->m_szFirmwareFilePath, "/tmp/Merinth/Vantrel_Obrixa/fw.bin");
  EXPECT_EQ(object->m_nUpdationPercent, 42);
  EXPECT_EQ(object->m_bUpdateFirmwareStatus, 3);
  EXPECT_EQ(object->m_bDevicePlugged, 1);
  EXPECT_EQ(object->m_bSetDefaultNotes, 1);

  EXPECT_EQ(object->nNumberOfCommands, 0);
  EXPECT_EQ(object->nCommandNumberToBeSent[1], 0);
  EXPECT_EQ(object->sz_SerialNumber[0], 0);
  EXPECT_EQ(object->szNotes[21][0], 0);
  EXPECT_EQ(object->nGlucoseResultVal_$result[1013], 0);
  EXPECT_EQ(object->nRecordCnt, 0);
  EXPECT_EQ(object->nCorFactorByTimeofDay_$event[5], 0);
  EXPECT_EQ(object->szGetAllNotes_$gettags[1023][10][0], 0);
  // Would be 0 if the defaults were not set again after clearing.
  EXPECT_EQ(object->nLanguageID_$lang, -1);
  EXPECT_EQ(object->nLastIndexUsed, -1);
  EXPECT_EQ(object->nInsulinDuration_$insdur, 1);
  EXPECT_EQ(object->nbkLightStatus_$backlight, 1);
}

TEST(stDeviceObject, InitReturnsTheStatusToIdleButKeepsTheDefaultNotesMark) {
  auto object = std::make_unique<stDeviceObject>();
  fill(*object);
  // Goes further than Reset: flag, connection, firmware path and progress return to their start
  // values too.
  object->init();
  EXPECT_EQ(object->m_eFlag, kDevFlagIdle);
  EXPECT_EQ(object->m_iValidate, 0);
  EXPECT_EQ(object->m_nIsDeviceConnected, 0);
  EXPECT_EQ(object->m_bUpdateFirmware, kFirmwareUpdateNone);
  EXPECT_EQ(object->m_szFirmwareFilePath[0], 0);
  EXPECT_EQ(object->m_nUpdationPercent, 0);
  EXPECT_EQ(object->m_bDevicePlugged, 0);
  EXPECT_EQ(object->m_bSetDefaultNotes, 1);
  EXPECT_EQ(object->nHour_$time, 0);
}

TEST(stDeviceObject, ByteCopyMakesEqualObjects) {
  auto privateObject = std::make_unique<stDeviceObject>();
  auto uiCopy = std::make_unique<stDeviceObject>();
  fill(*privateObject);
  uiCopy->copyFrom(*privateObject);
  // Compares padding as well, so the copy must take the memory as a whole; assignment field by
  // field need not carry padding over.
  EXPECT_EQ(std::memcmp(privateObject.get(), uiCopy.get(), sizeof(stDeviceObject)), 0);
  EXPECT_EQ(uiCopy->m_eFlag, kDevFlagFinished);
  EXPECT_STREQ(uiCopy->szGetAllNotes_$gettags[1023][10], "Exercise");
}

// Data copied over the UI copy, and only there, are new data for what is worked out from it.
TEST(stDeviceObject, EveryCopyOverTheUiCopyAndNoOtherChangesItsDataGeneration) {
  auto read = std::make_unique<stDeviceObject>();
  auto other = std::make_unique<stDeviceObject>();
  fill(*read);
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // The generation is static and may have moved in earlier tests, so it is compared with this
  // start value and not with a fixed number.
  const uint64_t before = stDeviceObject::uiDataGeneration();
  other->copyFrom(*read);
  // Copying the shared object onto itself brings no new data and must not count.
  ui.copyFrom(ui);
  EXPECT_EQ(stDeviceObject::uiDataGeneration(), before);
  ui.copyFrom(*read);
  const uint64_t first = stDeviceObject::uiDataGeneration();
  EXPECT_NE(first, before);
  ui.copyFrom(*other);  // the same bytes again: a new read all the same
  EXPECT_NE(stDeviceObject::uiDataGeneration(), first);
  // Compared with the start value too, so a mark that merely flips between two states would fail.
  EXPECT_NE(stDeviceObject::uiDataGeneration(), before);
}

TEST(stDeviceObject, FirmwarePathIsCutToFitAndTerminated) {
  auto object = std::make_unique<stDeviceObject>();
  const std::string longPath(5000, 'x');
  object->setFirmwareFilePath(longPath.c_str());
  // One byte of the buffer stays for the terminator, so at most sizeof - 1 characters are kept.
  EXPECT_EQ(std::strlen(object->m_szFirmwareFilePath), sizeof object->m_szFirmwareFilePath - 1);
  // Null clears the path; the long one set before would show if the call were ignored.
  object->setFirmwareFilePath(nullptr);
  EXPECT_EQ(object->m_szFirmwareFilePath[0], 0);
}

// Cleared memory also holds 0, so a measured 0 is stored as a marker to keep the two apart. Other
// readings, negative ones included, pass unchanged, and ketoneReading turns the marker back into
// 0.
TEST(stDeviceObject, KetoneZeroIsStoredAsTheMarker) {
  struct Case {
    int32_t reading;
    int32_t stored;
  } cases[] = {{0, static_cast<int32_t>(0xFEDA7654u)}, {1, 1}, {85, 85}, {-3, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(stDeviceObject::storedKetoneValue(c.reading), c.stored) << c.reading;
    EXPECT_EQ(stDeviceObject::ketoneReading(c.stored), c.reading) << c.reading;
  }
  // The same bits as FEDA7654 read as a signed 32-bit number: 4275729... is avoided by the sign,
  // as 2^32 - 19237292 is the unsigned value.
  EXPECT_EQ(stDeviceObject::kKetoneZeroMarker, -19237292);
}

TEST(stDeviceObject, SharedObjectIsOneObjectCreatedInitialised) {
  stDeviceObject& first = stDeviceObject::sharedDevObj();
  EXPECT_EQ(&first, &stDeviceObject::sharedDevObj());
  // Holds even after the generation test has copied over this object, because fill leaves the
  // language at -1.
  EXPECT_EQ(first.nLanguageID_$lang, -1);
}

TEST(stDeviceObject, ReadAndWriteIdsPairUp) {
  struct Pair {
    MeterCommandId read, write;
  } pairs[] = {{kMeterCmmdGetTime, kMeterCmmdSetTime},           {kMeterCmmdGetDate, kMeterCmmdSetDate},
               {kMeterCmmdGetPatientName, kMeterCmmdSetPatientName}, {kMeterCmmdGetPatientID, kMeterCmmdSetPatientID},
               {kMeterCmmdGetLanguage, kMeterCmmdSetLanguage},   {kMeterCmmdGetClockType, kMeterCmmdSetClockType},
               {kMeterCmmdGetFirstStart, kMeterCmmdSetFirstStart}};
  // A write command is numbered directly after its read command, so nothing may be inserted
  // between the two.
  for (const Pair& p : pairs) EXPECT_EQ(p.read + 1, p.write);
  // Fixed numbers at three places reveal a shift that the pair checks miss, since moving a whole
  // pair keeps its distance of 1.
  EXPECT_EQ(kMeterCmmdSetWeeklyTrend, 34);
  EXPECT_EQ(kMeterCmmdSetDoseIncrement, 50);
  EXPECT_EQ(kMeterCmmdSetInsulinLog, 65);
}

}  // namespace
