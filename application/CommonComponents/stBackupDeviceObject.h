#pragma once
// The backup form of the device data: the fields of stDeviceObject (clock type and language
// moved up, without the meal numbers of the meal calculator) plus room for 17 stored themes.
// A meter backup file holds one as a keyed archive under the root key "deviceObject"; writing
// copies the UI copy of the device data in first, reading makes a new object from the file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "stDeviceObject.h"
#include "stValidate.h"

class KeyedArchiver;
class KeyedUnarchiver;

class stBackupDeviceObject : public stValidate {
 public:
  static constexpr int kMaxCommands = stDeviceObject::kMaxCommands;
  static constexpr int kMaxRecords = stDeviceObject::kMaxRecords;
  static constexpr int kSerialNumberSize = stDeviceObject::kSerialNumberSize;
  static constexpr int kNameSize = stDeviceObject::kNameSize;
  static constexpr int kMiddleNameSize = stDeviceObject::kMiddleNameSize;
  static constexpr int kPatientIdSize = stDeviceObject::kPatientIdSize;
  static constexpr int kCustomThemeSize = stDeviceObject::kCustomThemeSize;
  static constexpr int kTagOrderCount = stDeviceObject::kTagOrderCount;
  static constexpr int kNoteRows = stDeviceObject::kNoteRows;
  static constexpr int kNoteSize = stDeviceObject::kNoteSize;
  static constexpr int kReminderCount = stDeviceObject::kReminderCount;
  static constexpr int kTimeSlots = stDeviceObject::kTimeSlots;
  static constexpr int kMealCount = stDeviceObject::kMealCount;
  static constexpr int kSoftwareVersionSize = stDeviceObject::kSoftwareVersionSize;
  static constexpr int kMaxLanguages = stDeviceObject::kMaxLanguages;
  static constexpr int kTagTables = stDeviceObject::kTagTables;
  static constexpr int kStoredThemes = 17;
  static constexpr const char* kRootKey = "deviceObject";

  // Command bookkeeping of the current save.
  int32_t nNumberOfCommands;
  int32_t nCommandNumberToBeSent[kMaxCommands];
  int32_t nErrorValuesAgainstEachCommand[kMaxCommands];  // 0 no error, -1 the save failed

  // Clock and identity.
  int32_t nHour_$time;
  int32_t nMinutes_$time;
  int32_t nMonth_$date;
  int32_t nDate_$date;
  int32_t nYear_$date;
  int32_t nDateFmt_$datefmt;
  int32_t nClockType_$clktyp;
  int32_t nLanguageID_$lang;
  char sz_SerialNumber[kSerialNumberSize];  // the first three characters name the model
  char sz_FirstName_$ptname[kNameSize];
  char sz_SecondName_$ptname[kNameSize];
  char sz_MiddleName_$ptname[kMiddleNameSize];
  char sz_PatientID_$ptid[kPatientIdSize];

  // Theme.
  int32_t nActiveThemeNumber_$actthm;  // 0 = the custom image
  int32_t nCustomThemeSize_$custthm;
  char sz_CustomThemeData_$custthm[kCustomThemeSize];  // BMP file bytes
  // Stored themes: nothing fills them; they travel in the archive as zeros.
  int32_t nThemeNumber_$rdthm;
  int32_t nThemeDataSize_$rdthm[kStoredThemes];
  char sz_ThemeData_$rdthm[kStoredThemes][kCustomThemeSize];

  // Notes (smart tags).
  int32_t nSmartTagNumber_$tagorder;
  int32_t nSmartTagOrder_$tagorder[kTagOrderCount];  // note indexes in display order, -1 empty
  int32_t nRestoreSettings;
  char szNotes[kNoteRows][kNoteSize];
  int32_t nLastIndexUsed;
  int32_t nNumberTagsModified;
  int32_t nIndexModifiedArray[kTagOrderCount];
  int32_t nCurrentSTTable;  // 1-1024
  int32_t nLangIDCurrent_$taglang;

  // Reminders.
  int32_t inputVal_$getrmndrst;
  int32_t nReminderStrCount;
  int32_t nLanguageID_$rmndrstr[kReminderCount];
  char sz_str_$rmndrstr[kReminderCount][kNoteSize];  // text n (1-12) is entry n-1
  int32_t inputVal_$rmndr;
  int32_t nReminderCount$getrmndr;
  int32_t nReminderType_$rmndr[kReminderCount];
  int32_t nReminderStringIndex_$rmndr[kReminderCount];  // text number 1-12, 0 none
  int32_t nStatusOfReminder_$rmndr[kReminderCount];
  int32_t nHH_$rmndr[kReminderCount];
  int32_t nMM_$rmndr[kReminderCount];
  int32_t nReminderSoundStatus_$rmndrsnd;

  // Weekly pattern.
  int32_t nStatus_$wktrend;
  int32_t nTargetRangeLow_$wktrend;   // mg/dL
  int32_t nTargetRangeHigh_$wktrend;  // mg/dL
  int32_t nMonth_$wktrend;
  int32_t nDate_$wktrend;
  int32_t nYear_$wktrend;
  int32_t nHour_$wktrend;
  int32_t nMinute_$wktrend;
  int32_t nSecond_$wktrend;

  // Insulin calculator; five-element arrays are indexed by time-of-day slot.
  int32_t nCalculateFoodEnter_$calfdent;
  int32_t nSetCarbRatioByTimeDay_$carbgm;
  int32_t nCarbRatioPerGrams_$carbgm[kTimeSlots];
  int32_t nSetCarbRatioByTimeDay_$carbsrv;
  int32_t nInsulinUnit_$carbsrv[kTimeSlots];
  int32_t nCorrectionSetUpStatus_$corsetup;
  int32_t nUnitsOfInsulin_$mlcalset[kMealCount];
  int32_t nDoseIncRate_$insdose;
  int32_t nLockStatus_$inslock;
  int32_t nInsCalIconStatus_$inslock;
  int32_t nGluUnits_$gunits;  // 0 = the meter shows mmol/L, other = mg/dL
  int32_t nCorrEntry_$corentry;
  int32_t nSetBGDropByTimeDay_$bgdrop;
  int32_t nDropRatio_$bgdrop[kTimeSlots];
  int32_t nSettrgtTypeByTimeDay_$bgtrgt;
  int32_t nTargetRatio_$bgtrgt[kTimeSlots];
  int32_t nSettrgtTypeByTimeDay_$bgtgrng;
  int32_t nTargetRatioLowRange_$bgtgrng[kTimeSlots];
  int32_t nTargetRatioHighRange_$bgtgrng[kTimeSlots];

  // Results: element i of each array describes result i.
#define ST_BACKUP_DECLARE_ARRAY(field) int32_t field[kMaxRecords];
  ST_DEVICE_RESULT_ARRAYS(ST_BACKUP_DECLARE_ARRAY)

  int32_t nRecordCnt;  // results held, 0-1014
  int32_t nCheckSumVal;
  int32_t nEmptyLogStatus;

  // Further settings.
  int32_t nStatusOfLogInsulinButton$inslog;
  int32_t nLogLongActingInsulin$inslog;
  int32_t nStatusInsulinCalculator_$insenbl;
  int32_t nGramOfCarbs_$crbsrv;
  int32_t nReminderStringOrderCount_$rmdstrorder;
  int32_t nReminderStringOrder_$rmdstrorder[kReminderCount];
  int32_t nEnableDisableInsulinInBody_$insdur;
  int32_t nInsulinDuration_$insdur;
  int32_t nStatusBtnSound;
  int32_t nbkLightStatus_$backlight;
  char szSoftwareVer_$swver[kSoftwareVersionSize];
  int32_t nRcvryNeeded_$swver;
  int32_t nhardwareVer_$hwver;
  int32_t nFrstStrtUpSeq_$frststrt;  // 0 = the first start-up sequence was never completed
  int32_t nInsType_$instype;
  int32_t nNumOfLangEnabled_$alllang;  // at most 9
  int32_t nLangSupported_$alllang[kMaxLanguages];
  int32_t nLangStatus_$alllang[kMaxLanguages];
  int32_t nInsCal_$inscalsetup;
  int32_t nInscalSetupStatus_$inscalsetup;
  int32_t nTagStatus_$tagsenbl;
  int32_t nHour_$ioblog;
  int32_t nMinute_$ioblog;
  int32_t nUnitInsTkn_$ioblog;

  // Events: never filled by the meter link; kept for the backup archive.
  ST_DEVICE_EVENT_ARRAYS(ST_BACKUP_DECLARE_ARRAY)
#undef ST_BACKUP_DECLARE_ARRAY
  int32_t nEventLogStatus;
  int32_t nTotalEvent_$event;

  // Tag names of every tag table: table t (1-1024) is row t-1, tag n (1-11) column n-1.
  char szGetAllNotes_$gettags[kTagTables][kTagOrderCount][kNoteSize];


  // A new object: status idle, every field 0 except nLastIndexUsed -1, nInsulinDuration_$insdur
  // 1 and nbkLightStatus_$backlight 1. Large (about 900 KB): allocate it on the heap.
  stBackupDeviceObject();
  void init();

  // The one backup object used for writing (main thread).
  static stBackupDeviceObject& sharedDevObj();

  // Copies every archived field from the device data.
  void copyFromDevice(const stDeviceObject& device);
  // Copies every archived field into the device data (the status fields and the meal numbers
  // of the device data stay as they are).
  void copyToDevice(stDeviceObject& device) const;

  // Writes the archived fields under their keys (copying the UI copy of the device data in
  // first, as a backup does).
  void encodeWithCoder(KeyedArchiver& coder);
  // Writes the archived fields as they stand in this object.
  void encodeFieldsWithCoder(KeyedArchiver& coder) const;
  // A new object from an archive; the archive is outside input, so every text comes back
  // terminated and every count within its array. Fields the archive lacks are 0.
  static std::unique_ptr<stBackupDeviceObject> initWithCoder(const KeyedUnarchiver& coder);
  // The same object with its values exactly as the archive holds them (texts may lack their
  // NUL, counts may exceed their arrays), for a reader that refuses such a file instead of
  // mending it; sanitize() afterwards makes it safe to use.
  static std::unique_ptr<stBackupDeviceObject> initWithCoderAsStored(const KeyedUnarchiver& coder);
  // Terminates every text and brings every count and index back within its array.
  void sanitize();

  // The whole backup archive of the UI copy of the device data, and its reverse (nothing when
  // the bytes are not a backup archive).
  static std::string archiveSharedDevice();
  static std::unique_ptr<stBackupDeviceObject> unarchive(std::string_view bytes);

  // Texts of the patient fields, and setters that store ASCII, cut to the field.
  std::string getFirstName_$ptname() const;
  std::string getSecondName_$ptname() const;
  std::string getMiddleName_$ptname() const;
  std::string getPatientID_$ptname() const;
  void setFirstName_$ptname(std::string_view text);
  void setSecondName_$ptname(std::string_view text);
  void setMiddleName_$ptname(std::string_view text);
  void setPatientID_$ptname(std::string_view text);
  int32_t getAtWhatTime_$carbgm() const { return 0; }
  void setCarbRatioPerGrams_$carbgm(const int32_t* values);

  // Plain accessors of single fields.
  int32_t getClockType_$clktyp() const { return nClockType_$clktyp; }
  void setClockType_$clktyp(int32_t value) { nClockType_$clktyp = value; }
  int32_t getLanguageID_$clktyp() const { return nLanguageID_$lang; }
  void setLanguageID_$clktyp(int32_t value) { nLanguageID_$lang = value; }
  int32_t getReminderSoundStatus_$rmndrsnd() const { return nReminderSoundStatus_$rmndrsnd; }
  void setReminderSoundStatus_$rmndrsnd(int32_t value) { nReminderSoundStatus_$rmndrsnd = value; }
  int32_t getStatusBtnSound() const { return nStatusBtnSound; }
  void setStatusBtnSound(int32_t value) { nStatusBtnSound = value; }
  int32_t getbkLightStatus_$backlight() const { return nbkLightStatus_$backlight; }
  void setbkLightStatus_$backlight(int32_t value) { nbkLightStatus_$backlight = value; }
  int32_t getStatusOfLogInsulinButton$inslog() const { return nStatusOfLogInsulinButton$inslog; }
  void setStatusOfLogInsulinButton$inslog(int32_t value) { nStatusOfLogInsulinButton$inslog = value; }
  int32_t getLogLongActingInsulin$inslog() const { return nLogLongActingInsulin$inslog; }
  void setLogLongActingInsulin$inslog(int32_t value) { nLogLongActingInsulin$inslog = value; }
  int32_t getStatus_$wktrend() const { return nStatus_$wktrend; }
  void setStatus_$wktrend(int32_t value) { nStatus_$wktrend = value; }
  int32_t getTargetRangeLow_$wktrend() const { return nTargetRangeLow_$wktrend; }
  void setTargetRangeLow_$wktrend(int32_t value) { nTargetRangeLow_$wktrend = value; }
  int32_t getTargetRangeHigh_$wktrend() const { return nTargetRangeHigh_$wktrend; }
  void setTargetRangeHigh_$wktrend(int32_t value) { nTargetRangeHigh_$wktrend = value; }
  int32_t getStatusInsulinCalculator_$insenbl() const { return nStatusInsulinCalculator_$insenbl; }
  void setStatusInsulinCalculator_$insenbl(int32_t value) { nStatusInsulinCalculator_$insenbl = value; }
  int32_t getCalculateFoodEnter_$calfdent() const { return nCalculateFoodEnter_$calfdent; }
  void setCalculateFoodEnter_$calfdent(int32_t value) { nCalculateFoodEnter_$calfdent = value; }

};

static_assert(std::is_trivially_copyable_v<stBackupDeviceObject>);
