// What a restore takes from a backup, field by field: the settings it restores, the calculator's
// only when they travel, the reminders' entries only for the reminders in use, and not one byte
// more. Both objects start from noise, so a field copied by mistake or left out shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

// Fills an object byte by byte from a seeded generator, so a failing run can be repeated exactly.
// This suits plain data only: a member that manages memory, such as a std::string, would be ruined
// by it.
template <typename Object>
std::unique_ptr<Object> noise(unsigned seed) {
  auto object = std::make_unique<Object>();
  std::mt19937 random(seed);
  auto* bytes = reinterpret_cast<unsigned char*>(object.get());
  for (size_t i = 0; i < sizeof(Object); ++i) bytes[i] = static_cast<unsigned char>(random());
  return object;
}

// One field as the test sees it: where it lies in the device data and in the backup.
struct Span {
  const char* name;
  // One size serves both sides because span() takes the two fields as the same type; only their
  // offsets may differ.
  size_t deviceOffset, backupOffset, size, perReminder;  // perReminder: bytes of one entry, or 0
};

// Both fields are deduced as one Field, arrays with their length included, so a field whose type
// differs between the two structures does not compile.
template <typename Field>
Span span(const char* name, const stDeviceObject& d, const Field& deviceField, const stBackupDeviceObject& b,
          const Field& backupField, bool perReminder = false) {
  const auto offset = [](const void* object, const void* field) {
    return static_cast<size_t>(static_cast<const unsigned char*>(field) - static_cast<const unsigned char*>(object));
  };
  // Right only for arrays with one entry for each of the kReminderCount reminders: four-byte
  // numbers, for example, give 4 bytes an entry.
  return {name, offset(&d, &deviceField), offset(&b, &backupField), sizeof(Field),
          perReminder ? sizeof(Field) / stDeviceObject::kReminderCount : 0};
}

// Both macros need parameters called d and b in the function that uses them, and a field of the
// same name in both structures. The name also becomes the text shown on a failure.
#define FIELD(name) span(#name, d, d.name, b, b.name)
#define EACH_REMINDER(name) span(#name, d, d.name, b, b.name, true)

// Always restored.
std::vector<Span> settings(const stDeviceObject& d, const stBackupDeviceObject& b) {
  // A field newly added to the restore has to be listed here or in one of the next two lists;
  // otherwise its changed bytes are counted as foreign at the end of the test.
  return {FIELD(nClockType_$clktyp), FIELD(nLanguageID_$lang), FIELD(nReminderSoundStatus_$rmndrsnd),
          FIELD(nStatusBtnSound), FIELD(nbkLightStatus_$backlight), FIELD(nStatusOfLogInsulinButton$inslog),
          FIELD(nLogLongActingInsulin$inslog), FIELD(nStatus_$wktrend), FIELD(nTargetRangeLow_$wktrend),
          FIELD(nTargetRangeHigh_$wktrend), FIELD(nCalculateFoodEnter_$calfdent), FIELD(sz_FirstName_$ptname),
          FIELD(sz_MiddleName_$ptname), FIELD(sz_SecondName_$ptname), FIELD(sz_PatientID_$ptid),
          FIELD(nReminderStrCount), FIELD(nReminderCount$getrmndr), FIELD(nReminderStringOrderCount_$rmdstrorder),
          FIELD(szNotes), FIELD(nIndexModifiedArray), FIELD(nLangSupported_$alllang), FIELD(nLangStatus_$alllang),
          FIELD(nSmartTagOrder_$tagorder), FIELD(nRestoreSettings), FIELD(nLastIndexUsed),
          FIELD(nNumberTagsModified), FIELD(nLangIDCurrent_$taglang), FIELD(nTagStatus_$tagsenbl),
          FIELD(nSmartTagNumber_$tagorder), FIELD(inputVal_$getrmndrst), FIELD(inputVal_$rmndr),
          FIELD(nGluUnits_$gunits), FIELD(nNumOfLangEnabled_$alllang)};
}

// These fields are checked in both kinds of case: equal to the backup when the calculator travels,
// equal to the old device data when it does not.
std::vector<Span> calculator(const stDeviceObject& d, const stBackupDeviceObject& b) {
  return {FIELD(nCarbRatioPerGrams_$carbgm), FIELD(nInsulinUnit_$carbsrv), FIELD(nUnitsOfInsulin_$mlcalset),
          FIELD(nGramOfCarbs_$crbsrv), FIELD(nCorrectionSetUpStatus_$corsetup), FIELD(nCorrEntry_$corentry),
          FIELD(nEnableDisableInsulinInBody_$insdur), FIELD(nInsulinDuration_$insdur), FIELD(nDropRatio_$bgdrop),
          FIELD(nTargetRatio_$bgtrgt), FIELD(nTargetRatioLowRange_$bgtgrng), FIELD(nTargetRatioHighRange_$bgtgrng),
          FIELD(nSetCarbRatioByTimeDay_$carbgm), FIELD(nSetCarbRatioByTimeDay_$carbsrv),
          FIELD(nSetBGDropByTimeDay_$bgdrop), FIELD(nSettrgtTypeByTimeDay_$bgtrgt),
          FIELD(nSettrgtTypeByTimeDay_$bgtgrng)};
}

std::vector<Span> reminderEntries(const stDeviceObject& d, const stBackupDeviceObject& b) {
  return {EACH_REMINDER(nLanguageID_$rmndrstr), EACH_REMINDER(nReminderStringIndex_$rmndr),
          EACH_REMINDER(nReminderType_$rmndr),  EACH_REMINDER(nStatusOfReminder_$rmndr),
          EACH_REMINDER(nReminderStringOrder_$rmdstrorder), EACH_REMINDER(nHH_$rmndr),
          EACH_REMINDER(nMM_$rmndr)};
}

#undef FIELD
#undef EACH_REMINDER

TEST(RestorableFields, ARestoreTakesExactlyTheRestorableFieldsOfTheBackup) {
  struct Case {
    // No count may exceed kReminderCount: restoredBytes would then be larger than the field, and
    // the size of the second comparison, an unsigned difference, would wrap to a huge number.
    int reminders;
    bool withCalculator;
  } cases[] = {{5, true}, {0, false}, {12, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.reminders << " reminders, calculator " << c.withCalculator);
    // The seeds run from 1 to 13 for the backup and from 100 to 112 for the device, so the two
    // objects do not start from the same noise.
    const auto backup = noise<stBackupDeviceObject>(1 + c.reminders);
    // The noise left a random count here. It must be a real one before the restore, which takes
    // the number of entries from it.
    backup->nReminderCount$getrmndr = c.reminders;
    const auto before = noise<stDeviceObject>(100 + c.reminders);
    auto device = std::make_unique<stDeviceObject>();
    // The untouched original stays as the reference. The copy has to carry over every byte,
    // because the last check compares the two objects in full.
    device->copyFrom(*before);

    backup->copyRestorableTo(*device, c.withCalculator);

    const auto* now = reinterpret_cast<const unsigned char*>(device.get());
    const auto* old = reinterpret_cast<const unsigned char*>(before.get());
    const auto* fromBackup = reinterpret_cast<const unsigned char*>(backup.get());
    std::vector<bool> listed(sizeof(stDeviceObject), false);
    // The first restoredBytes of a field must come from the backup and the rest must be as before.
    // With 5 reminders and 4-byte entries, bytes 0 to 19 are the backup's and those from 20 on are
    // the device's.
    const auto expect = [&](const Span& s, size_t restoredBytes) {
      // The whole field is marked, even when only part of it or nothing is restored, since the
      // second comparison below already covers the remainder.
      for (size_t k = 0; k < s.size; ++k) listed[s.deviceOffset + k] = true;
      EXPECT_EQ(std::memcmp(now + s.deviceOffset, fromBackup + s.backupOffset, restoredBytes), 0) << s.name;
      EXPECT_EQ(std::memcmp(now + s.deviceOffset + restoredBytes, old + s.deviceOffset + restoredBytes,
                            s.size - restoredBytes), 0)
          << s.name;
    };
    for (const Span& s : settings(*device, *backup)) expect(s, s.size);
    for (const Span& s : calculator(*device, *backup)) expect(s, c.withCalculator ? s.size : 0);
    for (const Span& s : reminderEntries(*device, *backup)) expect(s, s.perReminder * c.reminders);
    const Span texts{"sz_str_$rmndrstr",
                     static_cast<size_t>(reinterpret_cast<const unsigned char*>(device->sz_str_$rmndrstr) - now),
                     static_cast<size_t>(reinterpret_cast<const unsigned char*>(backup->sz_str_$rmndrstr) - fromBackup),
                     sizeof device->sz_str_$rmndrstr, 0};
    // The reminder texts go all or nothing: a single reminder in use brings the whole array, and
    // with none it stays the device's.
    expect(texts, c.reminders > 0 ? texts.size : 0);

    // Every other byte (identity, clock, versions, results, events, status) is the meter's own.
    size_t changedElsewhere = 0;
    // A byte copied by mistake equals the old one by chance about once in 256 times, so a wrongly
    // copied field of several bytes is very likely to be noticed.
    for (size_t i = 0; i < sizeof(stDeviceObject); ++i)
      if (!listed[i] && now[i] != old[i]) ++changedElsewhere;
    EXPECT_EQ(changedElsewhere, 0u);
  }
}

}  // namespace
