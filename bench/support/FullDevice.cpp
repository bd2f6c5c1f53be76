/*
 * Fills the shared device object with made-up meter records, six to a day counting back from
 * yesterday, so report code finds a store that differs only by date.
 */
#include "FullDevice.h"

#include <algorithm>

#include "MRXDate.h"
#include "stDeviceObject.h"

void fillFullDevice(int records) {
  const int kRecords = std::min(records, stDeviceObject::kMaxRecords);
  stDeviceObject& d = stDeviceObject::sharedDevObj();
  d.Reset();
  d.nGluUnits_$gunits = 1;
  d.nStatusInsulinCalculator_$insenbl = 2;
  d.nInsCalIconStatus_$inslock = 1;
  const CMRXDate today = CMRXDate::today();
  for (int i = 0; i < kRecords; ++i) {
    // Record 13 gives day 2 and kind 1, a dose three days before today.
    const int day = i / 6, kind = i % 6;
    int year = 0, month = 0, dayOfMonth = 0;
    CMRXDate::civilFromDays(CMRXDate::civilDays(today.m_iyear, today.m_imonth, today.m_iday) - 1 - day, year, month,
                            dayOfMonth);
    d.nYear_$result[i] = year - 2000;
    d.nMonth_$result[i] = month;
    d.nDate_$result[i] = dayOfMonth;
    // Hours fall from 22 for kind 0 to 7 for kind 5, which keeps each day newest first.
    d.nHour_$result[i] = 22 - kind * 3;
    d.nMinute_$result[i] = (i * 7) % 60;
    if (kind == 1) {
      d.nRecordType_$result[i] = 1;
      d.nInsulinResult_$result[i] = 12;
      d.nMealInsulin_$result[i] = 8;
      d.nCorrVal_$result[i] = 4;
      d.nGB_$result[i] = 45;
    } else if (kind == 5) {
      d.nRecordType_$result[i] = 2;
      d.nActingType[i] = 1;
      d.nInsulinBasal_$result[i] = 20;
    } else {
      // Values stay within 70 to 269; record 6 gets 70 + 222 % 200 = 92.
      d.nGlucoseResultVal_$result[i] = 70 + (i * 37) % 200;
      d.nMealTakenTime[i] = kind == 2 ? 1 : 0;
    }
  }
  d.nRecordCnt = kRecords;
}
