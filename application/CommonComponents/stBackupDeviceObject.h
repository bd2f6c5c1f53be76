#pragma once
// The backup form of the device data: the fields of stDeviceObject (without the meal numbers of
// the meal calculator) plus room for 17 stored themes, both from stDeviceFields.def.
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

  // The device fields, from the one list of them, with the stored themes.
#define ST_FIELD(type, name, extents, restore) type name extents;
#define ST_BACKUP_ONLY_FIELD ST_FIELD
#include "stDeviceFields.def"


  // A new object: status idle, every field 0 except nLastIndexUsed -1, nInsulinDuration_$insdur
  // 1 and nbkLightStatus_$backlight 1. Large (about 900 KB): allocate it on the heap.
  stBackupDeviceObject();
  void init();

  // The one backup object used for writing (main thread).
  static stBackupDeviceObject& sharedDevObj();

  // Copies every field the two objects share (all that are archived) from the device data.
  void copyFromDevice(const stDeviceObject& device);
  // Copies every field the two objects share into the device data (the status fields and the
  // meal numbers of the device data stay as they are).
  void copyToDevice(stDeviceObject& device) const;

  // What a restore does with a field of the backup; stDeviceFields.def names it for each.
  enum class RestoreRule { Kept, Copied, WithCalculator, EachReminder, WithReminders };
  // Copies into `device` what a restore takes from this backup: the Copied fields, the
  // WithCalculator ones with `withCalculator`, and of the reminder fields the entries of the
  // backup's reminders in use (WithReminders whole when there is one at least).
  void copyRestorableTo(stDeviceObject& device, bool withCalculator) const;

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
