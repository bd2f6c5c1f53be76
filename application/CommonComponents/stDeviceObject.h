#pragma once
// Everything the application knows about the attached meter, in one flat record. The meter link
// adapter fills a private instance on its network thread (always under the device-data mutex);
// the screens, editors, reports and the backup read the UI copy, sharedDevObj(). Because the
// record holds no pointers, handing data from one thread to the other is a byte copy.
//
// Field names carry the meter command word after "_$"; n = signed 32-bit, sz = fixed-width
// Windows-1252 text, NUL-terminated within its width. Years hold the year minus 2000.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "stValidate.h"

// The numbers a save records in nCommandNumberToBeSent, one per setting it changes. The meter
// link uses only how many there are; the screens read the matching error slots afterwards.
// For 1-34 an odd id reads a setting and the next even id writes it.
enum MeterCommandId : int32_t {
  kMeterCmmdGetTime = 1,
  kMeterCmmdSetTime = 2,
  kMeterCmmdGetDate = 3,
  kMeterCmmdSetDate = 4,
  kMeterCmmdSetDateFormat = 6,
  kMeterCmmdGetPatientName = 9,
  kMeterCmmdSetPatientName = 10,
  kMeterCmmdGetPatientID = 11,
  kMeterCmmdSetPatientID = 12,
  kMeterCmmdGetLanguage = 13,
  kMeterCmmdSetLanguage = 14,
  kMeterCmmdGetClockType = 15,
  kMeterCmmdSetClockType = 16,
  kMeterCmmdSetActiveTheme = 18,
  kMeterCmmdSetCustomTheme = 20,
  kMeterCmmdDefaultNotes = 23,  // recorded by the default-notes save (with 25, 88 and 14)
  kMeterCmmdSetNotes = 25,      // notes; always recorded together with kMeterCmmdSetNotesTable
  kMeterCmmdSetReminderStrings = 28,
  kMeterCmmdSetReminders = 30,
  kMeterCmmdSetNoteSound = 32,
  kMeterCmmdSetWeeklyTrend = 34,
  // Insulin-calculator settings written by a restore when the calculator is shown.
  kMeterCmmdSetInsCalc38 = 38,
  kMeterCmmdSetInsCalc40 = 40,
  kMeterCmmdSetInsCalc42 = 42,
  kMeterCmmdSetInsCalc44 = 44,
  kMeterCmmdSetInsCalc46 = 46,
  kMeterCmmdSetInsCalc48 = 48,
  kMeterCmmdSetDoseIncrement = 50,
  kMeterCmmdSetInsCalc56 = 56,
  kMeterCmmdSetInsCalc58 = 58,
  kMeterCmmdSetInsCalc60 = 60,
  kMeterCmmdSetInsCalc62 = 62,
  kMeterCmmdSetInsulinLog = 65,
  kMeterCmmdRestore = 66,  // first entry of every restore
  kMeterCmmdSetInsCalc69 = 69,
  kMeterCmmdSetButtonSound = 71,
  kMeterCmmdSetReminderStringOrder = 75,
  kMeterCmmdGetFirstStart = 78,
  kMeterCmmdSetFirstStart = 79,
  kMeterCmmdSetInsCalcSetupState = 85,  // restore, when the backup's set-up state is cleared
  kMeterCmmdSetNotesTable = 88,         // notes; recorded together with kMeterCmmdSetNotes
};

// The 50 parallel result arrays, in declaration order: X(field).
#define ST_DEVICE_RESULT_ARRAYS(X)                                                                  \
  X(nRecordType_$result) X(nRecordNumber_$result) X(nMonth_$result) X(nDate_$result)               \
  X(nYear_$result) X(nHour_$result) X(nMinute_$result) X(nDateTimeVldty_$result) X(nK_$result)     \
  X(nTempRangeInOrOut_$result) X(nBatteryLevel_$result) X(nMealTakenTime) X(nCtrlSolTst_$result)   \
  X(nGlucoseResultVal_$result) X(nKetoneResultVal_$result) X(nSmartTagNumber_$result)              \
  X(nTableNumber_$result) X(nInsulinStyle_$result) X(nInsulinStyleData) X(nCorrVal_$result)        \
  X(nOverRideVal_$result) X(nInsulinResult_$result) X(nMealInsulin_$result) X(nIOB_$result)        \
  X(nGB_$result) X(nActingType) X(nInsulinBasal_$result) X(nInsulinBolus_$result)                  \
  X(nEfectMnth_$result) X(nEfectDay_$result) X(nEfectYear_$result) X(nEfectHour_$result)           \
  X(nEfectMinute_$result) X(nInsUnits_$result) X(nMsgData_$result) X(nWklyPtrnRcrdCnt_$result)     \
  X(nLowBGTrgtRng_$result) X(nHighBGTrgtRng_$result) X(nGlcoseTestRsltTrgtRng_$result)             \
  X(nGluTstRslt_LowBGTrgtRng_$result) X(nGluTstRslt_HighBGTrgtRng_$result) X(nKRslt_$result)       \
  X(nTemp_$result) X(nBatryLevel_$result) X(nTestResult_$result) X(nMnthBforeStng_$result)         \
  X(nDayBforeStng_$result) X(nYearBforeStng_$result) X(nHourBforeStng_$result)                     \
  X(nMinuteBforeStng_$result)

// The 48 parallel event arrays, in declaration order: X(field).
#define ST_DEVICE_EVENT_ARRAYS(X)                                                                   \
  X(nValidityError_$event) X(nErrorEvent_$event) X(nMonth_$event) X(nDate_$event) X(nYear_$event)  \
  X(nHour_$event) X(nMinute_$event) X(nValidDateTime_$event) X(nOldMonth_$event)                   \
  X(nOldDate_$event) X(nOldYear_$event) X(nOldHour_$event) X(nOldMinute_$event)                    \
  X(nRTCCount_$event) X(nHighCorTrgt_$event) X(nLowCorTrgt_$event) X(nCorrFactor_$event)           \
  X(nInsActionDuration_$event) X(nFxdDoseInsBrkFast_$event) X(nFxdDoseInsLunch_$event)             \
  X(nFxdDoseInsDinner_$event) X(nMrngInsUnitSrvngRatio_$event) X(nMidDayInsUnitSrvngRatio_$event)  \
  X(nEvengInsUnitSrvngRatio_$event) X(nNightInsUnitSrvngRatio_$event) X(nMrngCarbInsRatio_$event)  \
  X(nMidDayCarbInsRatio_$event) X(nEvengCarbInsRatio_$event) X(nNightCarbInsRatio_$event)          \
  X(nGrmPerServing_$event) X(nCarbByTimeDay_$event) X(nSrvngByTimeDay_$event)                      \
  X(nBySrvngOrGrmsofCarbs_$event) X(nMrngHighCorTrgt_$event) X(nMrngLowCorTrgt_$event)             \
  X(nMiddayHighCorTrgt_$event) X(nMiddayLowCorTrgt_$event) X(nEvengHighCorTrgt_$event)             \
  X(nEvengLowCorTrgt_$event) X(nNightHighCorTrgt_$event) X(nCortrgtByTimeofDay_$event)             \
  X(nNightLowCorTrgt_$event) X(nInsulinActionDur_$event) X(nMrngCorFactor_$event)                  \
  X(nMiddayCorFactor_$event) X(nEvengCorFactor_$event) X(nNightCorFactor_$event)                   \
  X(nCorFactorByTimeofDay_$event)

class stDeviceObject : public stValidate {
 public:
  // Capacities of the arrays.
  static constexpr int kMaxCommands = 128;
  static constexpr int kMaxRecords = 1014;
  static constexpr int kSerialNumberSize = 14;
  static constexpr int kNameSize = 59;
  static constexpr int kMiddleNameSize = 9;
  static constexpr int kPatientIdSize = 129;
  static constexpr int kCustomThemeSize = 14336;
  static constexpr int kTagOrderCount = 11;
  static constexpr int kNoteRows = 22;
  static constexpr int kNoteSize = 21;  // 20 characters and the NUL
  static constexpr int kReminderCount = 12;
  static constexpr int kTimeSlots = 5;
  static constexpr int kMealCount = 3;
  static constexpr int kSoftwareVersionSize = 32;
  static constexpr int kMaxLanguages = 9;
  static constexpr int kTagTables = 1024;

  // A ketone reading of 0 is stored as this marker so that it differs from an empty element;
  // readers treat the marker as a valid reading of 0.
  static constexpr int32_t kKetoneZeroMarker = static_cast<int32_t>(0xFEDA7654u);

  // The device fields, from the one list of them.
#define ST_FIELD(type, name, extents, restore) type name extents;
#define ST_DEVICE_ONLY_FIELD ST_FIELD
#include "stDeviceFields.def"

  // A new object is zero-filled, then init() runs. The object is large (about 650 KB):
  // allocate it on the heap, never on a thread's stack.
  stDeviceObject();

  // stValidate's init, then Reset().
  void init();

  // Every device field to its empty value; the status fields of stValidate stay as they are.
  void Reset();

  // Copies the whole of `other` over this object byte for byte, status fields included. A copy
  // over the UI copy is how new meter data reach the screens: it counts in uiDataGeneration.
  void copyFrom(const stDeviceObject& other);

  // The UI copy, created on the first call. Main thread only.
  static stDeviceObject& sharedDevObj();
  // How many times data were copied over the UI copy: what was worked out from the UI copy's
  // data under another number may come from another meter's or an earlier read. Main thread only.
  static uint64_t uiDataGeneration();

  // The stored form of a ketone reading, and the reading from its stored form.
  static int32_t storedKetoneValue(int32_t reading) { return reading == 0 ? kKetoneZeroMarker : reading; }
  static int32_t ketoneReading(int32_t stored) { return stored == kKetoneZeroMarker ? 0 : stored; }
};

static_assert(std::is_trivially_copyable_v<stDeviceObject>, "the device data must copy as bytes");
