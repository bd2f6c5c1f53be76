/*
 * Lists the backup archive's keys once, as a macro that applies the caller's own macros to each
 * entry, so that code writing and code reading an archive can be made from the same list. The
 * including code passes six macros, expands the list and gets one piece of code per key, in list
 * order. The key texts are part of the archive format: a changed spelling no longer matches
 * archives already written. Two fields appear under two keys each, sz_CustomThemeData_$custthm and
 * nReminderCount$getrmndr, so code that assigns in list order ends with the later key's value.
 */
#pragma once
// The keys of the meter backup archive, in the order they are written, with the field each one
// carries (the field has the same name in stDeviceObject and stBackupDeviceObject):
//   INT(key, field)            a 32-bit integer
//   ARRAY(key, field, count)   an array wrapper of `count` elements (the whole field)
//   SERIAL(key)                the 14-byte serial number as a 32-character wrapper
//   RECORDS(field)             one of the result and event arrays, key "obj" + field + "Data"
//   STORED_INT, STORED_ARRAY   as INT and ARRAY, for the stored-theme fields that only the
//                              backup form has
#include "stDeviceObject.h"

// Builds the key from the field's own name: with nHH_$rmndr and 12 it gives ARRAY("obj"
// "nHH_$rmndr" "Data", nHH_$rmndr, 12), and the compiler joins the literals to
// "objnHH_$rmndrData". Renaming such a field therefore changes its key in the archive. The first
// parameter is the caller's ARRAY macro, handed on by the list. The list below is a single logical
// line: each line but the last needs its backslash, and a // comment inside would swallow all the
// entries after it.
#define BACKUP_OBJ_ARRAY(ARRAY, field, count) ARRAY("obj" #field "Data", field, count)

// clang-format off
#define BACKUP_ARCHIVE_KEYS(INT, ARRAY, SERIAL, RECORDS, STORED_INT, STORED_ARRAY)                                \
  ARRAY("commandNumberToBeSent", nCommandNumberToBeSent, 128)                     \
  ARRAY("errorValueAgainstEachCommand", nErrorValuesAgainstEachCommand, 128)      \
  INT("numberOfCommands", nNumberOfCommands)                                      \
  INT("hourTime", nHour_$time)                                                    \
  INT("minutesTime", nMinutes_$time)                                              \
  INT("monthDate", nMonth_$date)                                                  \
  INT("dateDate", nDate_$date)                                                    \
  INT("yearDate", nYear_$date)                                                    \
  INT("dateFromatDateFormat", nDateFmt_$datefmt)                                  \
  SERIAL("serialNumber")                                                          \
  ARRAY("firstName_$ptname", sz_FirstName_$ptname, 59)                            \
  ARRAY("secondName_$ptname", sz_SecondName_$ptname, 59)                          \
  ARRAY("MiddleName_$ptname", sz_MiddleName_$ptname, 9)                           \
  ARRAY("PatientID_$ptid", sz_PatientID_$ptid, 129)                               \
  ARRAY("CustomThemeData_$custthm", sz_CustomThemeData_$custthm, 14336)           \
  INT("languageIdLang", nLanguageID_$lang)                                        \
  INT("clockTypeClockType", nClockType_$clktyp)                                   \
  INT("activeThemeNumber", nActiveThemeNumber_$actthm)                            \
  STORED_INT("themeNumber", nThemeNumber_$rdthm)                                   \
  INT("smartTagNumberTagOrder", nSmartTagNumber_$tagorder)                        \
  ARRAY("nSmartTagOrder_$tagorder", nSmartTagOrder_$tagorder, 11)                 \
  ARRAY("objszNotesData", szNotes, 462)                                           \
  INT("inputValGetReminder", inputVal_$getrmndrst)                                \
  INT("reminderStringCount", nReminderStrCount)                                   \
  INT("inputValReminder", inputVal_$rmndr)                                        \
  INT("reminderCount", nReminderCount$getrmndr)                                   \
  INT("reminderSoundStatus", nReminderSoundStatus_$rmndrsnd)                      \
  ARRAY("objsz_str_$rmndrstrData", sz_str_$rmndrstr, 252)                         \
  INT("statusWeeklyPattern", nStatus_$wktrend)                                    \
  INT("targetRangeLowWeeklyPattern", nTargetRangeLow_$wktrend)                    \
  INT("targetRangeHighWeeklyPattern", nTargetRangeHigh_$wktrend)                  \
  INT("calculateFoodEnter", nCalculateFoodEnter_$calfdent)                        \
  INT("correctionSetupStatus", nCorrectionSetUpStatus_$corsetup)                  \
  ARRAY("UnitsOfInsulin_$mlcalsetData", nUnitsOfInsulin_$mlcalset, 3)            \
  INT("doseIncrementRate", nDoseIncRate_$insdose)                                 \
  INT("lockStatusInClock", nLockStatus_$inslock)                                  \
  INT("lockStatusCalcIcon", nInsCalIconStatus_$inslock)                           \
  INT("glucoseUnit", nGluUnits_$gunits)                                           \
  INT("corrEntry", nCorrEntry_$corentry)                                          \
  INT("recordCount", nRecordCnt)                                                  \
  INT("checkSumValue", nCheckSumVal)                                              \
  INT("emptyLogStatus", nEmptyLogStatus)                                          \
  INT("statusOfLogInsulin", nStatusOfLogInsulinButton$inslog)                     \
  INT("logLongActingInsulinInsLog", nLogLongActingInsulin$inslog)                 \
  INT("statusInsulinCalculatorInsEnable", nStatusInsulinCalculator_$insenbl)      \
  INT("reminderStringOrderCount", nReminderStringOrderCount_$rmdstrorder)         \
  INT("enableDisableInsulinInBody", nEnableDisableInsulinInBody_$insdur)          \
  INT("insulinDurationInsDur", nInsulinDuration_$insdur)                          \
  INT("statusButtonSound", nStatusBtnSound)                                       \
  INT("backLightStatus", nbkLightStatus_$backlight)                               \
  INT("hardwareVersion", nhardwareVer_$hwver)                                     \
  INT("firstStartupSeq", nFrstStrtUpSeq_$frststrt)                                \
  INT("insType", nInsType_$instype)                                               \
  INT("numberOfLangEnabled", nNumOfLangEnabled_$alllang)                          \
  ARRAY("sz_CustomThemeData_$custthm", sz_CustomThemeData_$custthm, 14336)        \
  STORED_ARRAY("sz_ThemeData_$rdthm", sz_ThemeData_$rdthm, 243712)                   \
  ARRAY("szSoftwareVer_$swver", szSoftwareVer_$swver, 32)                         \
  ARRAY("szGetAllNotes_$gettags", szGetAllNotes_$gettags, 236544)                 \
  INT("nRestoreSettings", nRestoreSettings)                                       \
  INT("nCustomThemeSize_$custthm", nCustomThemeSize_$custthm)                     \
  INT("nLastIndexUsed", nLastIndexUsed)                                           \
  INT("nNumberTagsModified", nNumberTagsModified)                                 \
  INT("nCurrentSTTable", nCurrentSTTable)                                         \
  INT("nLangIDCurrent_$taglang", nLangIDCurrent_$taglang)                         \
  INT("nReminderCount$getrmndr", nReminderCount$getrmndr)                         \
  INT("nMonth_$wktrend", nMonth_$wktrend)                                         \
  INT("nDate_$wktrend", nDate_$wktrend)                                           \
  INT("nYear_$wktrend", nYear_$wktrend)                                           \
  INT("nHour_$wktrend", nHour_$wktrend)                                           \
  INT("nMinute_$wktrend", nMinute_$wktrend)                                       \
  INT("nSecond_$wktrend", nSecond_$wktrend)                                       \
  INT("nSetCarbRatioByTimeDay_$carbgm", nSetCarbRatioByTimeDay_$carbgm)           \
  INT("nSetCarbRatioByTimeDay_$carbsrv", nSetCarbRatioByTimeDay_$carbsrv)         \
  INT("nSetBGDropByTimeDay_$bgdrop", nSetBGDropByTimeDay_$bgdrop)                 \
  INT("nSettrgtTypeByTimeDay_$bgtrgt", nSettrgtTypeByTimeDay_$bgtrgt)             \
  INT("nSettrgtTypeByTimeDay_$bgtgrng", nSettrgtTypeByTimeDay_$bgtgrng)           \
  INT("nGramOfCarbs_$crbsrv", nGramOfCarbs_$crbsrv)                               \
  INT("nRcvryNeeded_$swver", nRcvryNeeded_$swver)                                 \
  INT("nInsCal_$inscalsetup", nInsCal_$inscalsetup)                               \
  INT("nInscalSetupStatus_$inscalsetup", nInscalSetupStatus_$inscalsetup)         \
  INT("nTagStatus_$tagsenbl", nTagStatus_$tagsenbl)                               \
  INT("nHour_$ioblog", nHour_$ioblog)                                             \
  INT("nMinute_$ioblog", nMinute_$ioblog)                                         \
  INT("nUnitInsTkn_$ioblog", nUnitInsTkn_$ioblog)                                 \
  INT("nEventLogStatus", nEventLogStatus)                                         \
  INT("nTotalEvent_$event", nTotalEvent_$event)                                   \
  BACKUP_OBJ_ARRAY(ARRAY, nIndexModifiedArray, 11)                                \
  BACKUP_OBJ_ARRAY(ARRAY, nLanguageID_$rmndrstr, 12)                              \
  BACKUP_OBJ_ARRAY(ARRAY, nReminderType_$rmndr, 12)                               \
  BACKUP_OBJ_ARRAY(ARRAY, nReminderStringIndex_$rmndr, 12)                        \
  BACKUP_OBJ_ARRAY(ARRAY, nStatusOfReminder_$rmndr, 12)                           \
  BACKUP_OBJ_ARRAY(ARRAY, nHH_$rmndr, 12)                                         \
  BACKUP_OBJ_ARRAY(ARRAY, nMM_$rmndr, 12)                                         \
  BACKUP_OBJ_ARRAY(ARRAY, nCarbRatioPerGrams_$carbgm, 5)                          \
  BACKUP_OBJ_ARRAY(ARRAY, nInsulinUnit_$carbsrv, 5)                               \
  BACKUP_OBJ_ARRAY(ARRAY, nDropRatio_$bgdrop, 5)                                  \
  BACKUP_OBJ_ARRAY(ARRAY, nTargetRatio_$bgtrgt, 5)                                \
  BACKUP_OBJ_ARRAY(ARRAY, nTargetRatioLowRange_$bgtgrng, 5)                       \
  BACKUP_OBJ_ARRAY(ARRAY, nTargetRatioHighRange_$bgtgrng, 5)                      \
  ST_DEVICE_RESULT_ARRAYS(RECORDS)                                                \
  ST_DEVICE_EVENT_ARRAYS(RECORDS)                                                 \
  BACKUP_OBJ_ARRAY(ARRAY, nReminderStringOrder_$rmdstrorder, 12)                  \
  BACKUP_OBJ_ARRAY(ARRAY, nLangSupported_$alllang, 9)                             \
  BACKUP_OBJ_ARRAY(ARRAY, nLangStatus_$alllang, 9)
// clang-format on
