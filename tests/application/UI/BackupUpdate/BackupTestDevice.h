/*
 * Gives tests a filled device object to start from and moves whole files between disk and strings
 * for byte comparison. Each call of meterDevice makes a separate object owned by the caller, so a
 * test may change its copy freely. The two file helpers use binary mode and report no errors, so a
 * test that cares about a missing file has to check for it separately.
 */
#pragma once
// What the tests of the backup share: a meter's device data (names, settings, notes, reminders,
// calculator values and a few results, all different from a new object's) and whole-file reads
// and writes.
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "stDeviceObject.h"

namespace backup_test {

inline std::unique_ptr<stDeviceObject> meterDevice() {
  auto d = std::make_unique<stDeviceObject>();
  std::strcpy(d->sz_SerialNumber, "DOS5550001");
  std::strcpy(d->szSoftwareVer_$swver, "01.02.03");
  d->nhardwareVer_$hwver = 7;
  std::strcpy(d->sz_FirstName_$ptname, "Anna");
  std::strcpy(d->sz_MiddleName_$ptname, "C");
  std::strcpy(d->sz_SecondName_$ptname, "Berg");
  std::strcpy(d->sz_PatientID_$ptid, "ID7");
  d->nMonth_$date = 5, d->nDate_$date = 14, d->nYear_$date = 13;
  d->nLanguageID_$lang = 1;
  d->nGluUnits_$gunits = 1;
  d->nClockType_$clktyp = 1;
  d->nReminderSoundStatus_$rmndrsnd = 1;
  d->nStatusBtnSound = 1;
  d->nStatus_$wktrend = 1, d->nTargetRangeLow_$wktrend = 80, d->nTargetRangeHigh_$wktrend = 150;
  d->nInsCalIconStatus_$inslock = 1;
  d->nStatusInsulinCalculator_$insenbl = 1;
  d->nCarbRatioPerGrams_$carbgm[0] = 12;
  d->nUnitsOfInsulin_$mlcalset[1] = 8;
  d->nInsulinDuration_$insdur = 16;
  d->nSmartTagNumber_$tagorder = 2;
  d->nSmartTagOrder_$tagorder[0] = 0, d->nSmartTagOrder_$tagorder[1] = 1;
  std::strcpy(d->szNotes[0], "Walk");
  std::strcpy(d->szNotes[1], "Party");
  d->nReminderCount$getrmndr = 1;
  d->nReminderType_$rmndr[0] = 1, d->nReminderStringIndex_$rmndr[0] = 1, d->nHH_$rmndr[0] = 7;
  std::strcpy(d->sz_str_$rmndrstr[0], "Test now");
  d->nRecordCnt = 3;
  // Record numbers start at 1 while the arrays start at 0: index 0 holds record 1 with 100, index
  // 2 holds record 3 with 102.
  for (int i = 0; i < 3; ++i) {
    d->nRecordNumber_$result[i] = i + 1;
    d->nGlucoseResultVal_$result[i] = 100 + i;
  }
  d->m_nIsDeviceConnected = 1;
  d->m_eFlag = kDevFlagFinished;
  return d;
}

// A file that can't be opened gives "", just as an empty file does.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so
// readFile can follow at once; a missing folder is not created.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace backup_test
