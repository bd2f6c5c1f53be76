/*
 * Turns the settings held in a backup into the ordered rows of the preview, without changing the
 * backup. rows() goes through the sections in display order and leaves the calculator part to
 * addCalculatorRows(), which passes each setting that may vary over the day to addByTimeOfDay().
 * The glucose helpers and the unit text chosen in the constructor go by the same backup flag, so a
 * number and its unit agree. getDocHeight() works from the backup's counts and flags, not from the
 * finished rows, so a change to the rows has to be considered there too.
 */
#include "RestorePreviewContent.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "AppConfig.h"
#include "GlobalVariableClass.h"
#include "LocaleDateText.h"
#include "LocalizedFormat.h"
#include "fileio.h"
#include "stBackupDeviceObject.h"

namespace {

using Backup = stBackupDeviceObject;
using Row = RestorePreviewContent::Row;
using RowKind = RestorePreviewContent::RowKind;

// Counted in Unicode code points, not in bytes.
constexpr size_t kFileNameShown = 33;
// Text ids of the four time-of-day rows. Entry 0 belongs to value slot 1, because slot 0 holds the
// value for the whole day.
constexpr int kTimeOfDayTitles[4] = {1186, 1183, 1100, 1193};
constexpr int kOn = 1203, kOff = 1201;

// Callers pass the field's own size constant as the width, because the field is a fixed array
// inside the backup.
std::string fieldText(const char* field, size_t width) { return GlobalVariableClass::convertCharToString(field, width); }

std::string numberText(int value) { return std::to_string(value); }

// A dose stored in half units, with one decimal.
std::string doseText(int halfUnits) { return GlobalVariableClass::convert(halfUnits * 0.5, 1); }

// Gives the row exactly one value, even when that is an empty text, as for a title that stands
// above four time-of-day rows.
Row item(std::string title, std::string value) { return {RowKind::kItem, std::move(title), {std::move(value)}}; }

}  // namespace

// The backup and the string table are kept as references, so both must outlive this object; the
// path is kept as a copy.
RestorePreviewContent::RestorePreviewContent(const stBackupDeviceObject& backup, const AppConfig& strings,
                                             bool hideInsulinCalcInfo, std::string path, time_t created)
    : b_(backup),
      strings_(strings),
      hideInsulinCalcInfo_(hideInsulinCalcInfo),
      path_(std::move(path)),
      created_(created),
      unit_(strings.getValueOfKey(backup.nGluUnits_$gunits != 0 ? 1180 : 1537)) {}

std::string RestorePreviewContent::text(int id) const { return strings_.getValueOfKey(id); }

std::string RestorePreviewContent::onOff(int value) const { return text(value != 0 ? kOn : kOff); }

// A glucose value in the backup's unit, without the unit.
std::string RestorePreviewContent::glucose(int mgdl) const {
  // Backup values are stored in mg/dL whichever unit is shown. A non-zero flag prints the stored
  // whole number, zero converts it and keeps one decimal.
  if (b_.nGluUnits_$gunits != 0) return numberText(mgdl);
  return GlobalVariableClass::convert(GlobalVariableClass::sharedGlobalVariableClass().convertMgdl_Mmol(mgdl), 1);
}

// Values from 100 up stand for no factor and give a fixed text, so 99 is the highest number shown.
// This test comes before the unit is looked at, because the limit applies to the stored value.
std::string RestorePreviewContent::correctionFactor(int value) const {
  if (value >= 100) return text(1641);
  if (b_.nGluUnits_$gunits != 0) return localizedFormat(text(1633), {numberText(value)});
  return localizedFormat(text(1693), {glucose(value)});
}

std::string RestorePreviewContent::fileNameText(const std::string& path) {
  // A path without a slash is taken as the name itself.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(name);
  if (unicode.countChar32() < static_cast<int32_t>(kFileNameShown)) return name;
  std::string shown;
  // moveIndex32 turns the count of code points into a UTF-16 index, so the cut can't split a
  // surrogate pair or a multi-byte character. A name of 40 code points gives its first 33 and
  // three dots.
  unicode.tempSubString(0, unicode.moveIndex32(0, kFileNameShown)).toUTF8String(shown);
  return shown + "...";
}

// Being static, this takes the language from the shared configuration and not from the table given
// to the constructor.
std::string RestorePreviewContent::creationDateText(time_t created) {
  return LocaleDateText(AppConfig::sharedConfigFile()).shortDateTime(created);
}

// An index outside the reminder array gives an empty text. An unknown type is logged and leaves
// the kind blank, but the rest of the line is still built.
std::string RestorePreviewContent::getReminderText(int index) const {
  if (index < 0 || index >= Backup::kReminderCount) return "";
  const int type = b_.nReminderType_$rmndr[index];
  std::string kind = " ";
  if (type == 1) kind = text(1204);
  else if (type == 2) kind = text(1233);
  else if (type == 3) kind = text(1061);
  else eprintf(0, "Invalid type %x\n", static_cast<unsigned>(type));
  const int hour = b_.nHH_$rmndr[index], minute = b_.nMM_$rmndr[index];
  std::string time;
  // Type 3 prints hour and minute as stored, whatever the clock type, and puts its own text behind
  // them.
  if (type == 3) {
    time = paddedNumber(hour, 2) + ":" + paddedNumber(minute, 2) + " " + text(1848);
  } else if (b_.nClockType_$clktyp == 0) {
    time = paddedNumber(hour, 2) + ":" + paddedNumber(minute, 2);
  } else {
    // Twelve-hour clock: hour 0 becomes 12 with text 1452, hour 12 stays 12 with text 1453, and
    // hour 15 becomes 03 with text 1453.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    time = paddedNumber(twelve, 2) + ":" + paddedNumber(minute, 2) + " " + text(hour < 12 ? 1452 : 1453);
  }
  // The text number counts from 1; 0 names no text.
  const int textNumber = b_.nReminderStringIndex_$rmndr[index];
  // A number outside 1 to kReminderCount gives an empty text instead of a read outside the table;
  // number 1 reads entry 0.
  const std::string reminderText = textNumber >= 1 && textNumber <= Backup::kReminderCount
                                       ? fieldText(b_.sz_str_$rmndrstr[textNumber - 1], Backup::kNoteSize)
                                       : std::string();
  return onOff(b_.nStatusOfReminder_$rmndr[index]) + " " + time + " " + kind + " " + reminderText;
}

// The base leaves room for one reminder line even when there are none: 0 and 1 reminder both give
// 725, 3 give 775. Notes add 25 each with no such minimum. With the calculator off, 3 reminders
// and 2 notes, the result is 775 + 25 + 50 = 850.
float RestorePreviewContent::getDocHeight() const {
  float height = b_.nReminderCount$getrmndr > 0 ? 700.0f + 25.0f * b_.nReminderCount$getrmndr : 725.0f;
  const int status = b_.nStatusInsulinCalculator_$insenbl;
  if (status <= 0) {
    height += 25;
  } else {
    height += status == 1 ? 150 : 25;
    if (status == 2) {
      height += 25;
      if (b_.nCalculateFoodEnter_$calfdent == 0) {
        height += 200;
      } else if (b_.nCalculateFoodEnter_$calfdent == 1) {
        height += 25;
        if (b_.nSetCarbRatioByTimeDay_$carbsrv != 0) height += 200;
      }
    }
    if (b_.nSetCarbRatioByTimeDay_$carbsrv == 1) {
      height += 25;
      height += b_.nSetCarbRatioByTimeDay_$carbgm != 0 ? 200 : 25;
      height += b_.nSettrgtTypeByTimeDay_$bgtrgt != 0 ? 200 : 25;
    } else {
      height += b_.nSetCarbRatioByTimeDay_$carbgm > 0 ? 200 : 25;
    }
    if (b_.nCorrEntry_$corentry != 0) {
      height += 25;
    } else if (b_.nSettrgtTypeByTimeDay_$bgtrgt != 0) {
      height += 200;
    } else {
      height += 25;
      if (b_.nSettrgtTypeByTimeDay_$bgtgrng != 0) height += 200;
    }
    if (b_.nSetBGDropByTimeDay_$bgdrop == 0) height += 200;
  }
  if (b_.nSmartTagNumber_$tagorder > 0) height += 25.0f * b_.nSmartTagNumber_$tagorder;
  return height;
}

// `values` must hold five entries when `byTime` is set and at least one otherwise; this isn't
// checked. Slot 0 is the whole-day value and is left out when the four times are listed, so a
// setting takes either one row or five.
void RestorePreviewContent::addByTimeOfDay(std::vector<Row>& rows, int titleId, bool byTime,
                                           const std::vector<std::string>& values) const {
  if (!byTime) {
    rows.push_back(item(text(titleId), values[0]));
    return;
  }
  rows.push_back(item(text(titleId), ""));
  for (int slot = 1; slot <= 4; ++slot) rows.push_back(item(text(kTimeOfDayTitles[slot - 1]), values[slot]));
}

// Modes other than 1 and 2 add nothing, which is how a backup whose calculator was switched off by
// MeterRestore::check() shows no calculator settings. Mode 1 ends with its own short list; mode 2
// continues with the settings that may vary over the day.
void RestorePreviewContent::addCalculatorRows(std::vector<Row>& rows) const {
  const int mode = b_.nStatusInsulinCalculator_$insenbl;
  if (mode != 1 && mode != 2) return;
  rows.push_back(item(text(1642), text(mode == 1 ? 1643 : 1644)));
  // Builds the text of every slot whether or not the setting varies over the day, so
  // addByTimeOfDay() finds both the whole-day value and the four others. `valueOf` is called
  // before this returns, so the callers' lambdas may capture by reference.
  const auto perSlot = [](const std::function<std::string(int)>& valueOf) {
    std::vector<std::string> values;
    for (int slot = 0; slot < Backup::kTimeSlots; ++slot) values.push_back(valueOf(slot));
    return values;
  };
  const std::string correctionType = text(b_.nCorrEntry_$corentry != 0 ? 1283 : 1636);
  if (mode == 1) {
    const int mealTitles[3] = {1559, 1566, 1561};
    for (int meal = 0; meal < Backup::kMealCount; ++meal) {
      // Doses are in half units: 7 is 3.5 units and 100, the highest shown, is 50. Anything above
      // leaves the value blank.
      const int dose = b_.nUnitsOfInsulin_$mlcalset[meal];
      rows.push_back(item(text(mealTitles[meal]), dose > 100 ? " " : doseText(dose) + " " + text(1576)));
    }
    rows.push_back(item(text(1635), correctionType));
    // Mode 1 has no times of day, so the target and the factor come from slot 0.
    rows.push_back(item(text(1634), glucose(b_.nTargetRatioLowRange_$bgtgrng[0]) + "-" +
                                        glucose(b_.nTargetRatioHighRange_$bgtgrng[0]) + " " + unit_));
    // The factor counts when its setup status is 1 and it is below 100. Otherwise the row shows
    // the same text that correctionFactor() gives for values from 100 up.
    const bool factorSet = b_.nCorrectionSetUpStatus_$corsetup == 1 && b_.nDropRatio_$bgdrop[0] < 100;
    rows.push_back(item(text(1059), factorSet ? correctionFactor(b_.nDropRatio_$bgdrop[0]) : text(1641)));
    return;
  }
  const int food = b_.nCalculateFoodEnter_$calfdent;
  // With a food setting other than 0 or 1 the row keeps its title with an empty value, and no
  // ratio rows follow.
  rows.push_back(item(text(1095), food == 0 ? text(1777) : food == 1 ? text(1570) : ""));
  if (food == 0) {
    addByTimeOfDay(rows, 1560, b_.nSetCarbRatioByTimeDay_$carbgm != 0, perSlot([&](int slot) {
                     return localizedFormat(text(1640), {numberText(b_.nCarbRatioPerGrams_$carbgm[slot])});
                   }));
  } else if (food == 1) {
    static const char* const kServingGrams[] = {"10", "12", "15"};
    const int serving = b_.nGramOfCarbs_$crbsrv;
    std::string grams;
    // Servings 0 to 2 index the table, so 1 gives "12". Serving 3 is 12.5 and goes through
    // convert() as it has a decimal. Any other value leaves the text empty.
    if (serving >= 0 && serving <= 2) grams = localizedFormat(text(1563), {kServingGrams[serving]});
    else if (serving == 3) grams = localizedFormat(text(1563), {GlobalVariableClass::convert(12.5, 1)});
    rows.push_back(item(text(1639), grams));
    addByTimeOfDay(rows, 1638, b_.nSetCarbRatioByTimeDay_$carbsrv != 0, perSlot([&](int slot) {
                     return localizedFormat(text(1637), {doseText(b_.nInsulinUnit_$carbsrv[slot])});
                   }));
  }
  rows.push_back(item(text(1635), correctionType));
  // The correction type also decides which fields hold the target: non-zero reads a low and a high
  // limit, zero a single value. Each has its own flag for varying over the day, so the flags must
  // not be swapped.
  if (b_.nCorrEntry_$corentry != 0) {
    addByTimeOfDay(rows, 1634, b_.nSettrgtTypeByTimeDay_$bgtgrng != 0, perSlot([&](int slot) {
                     return glucose(b_.nTargetRatioLowRange_$bgtgrng[slot]) + " - " +
                            glucose(b_.nTargetRatioHighRange_$bgtgrng[slot]) + " " + unit_;
                   }));
  } else {
    addByTimeOfDay(rows, 1634, b_.nSettrgtTypeByTimeDay_$bgtrgt != 0, perSlot([&](int slot) {
                     return glucose(b_.nTargetRatio_$bgtrgt[slot]) + " " + unit_;
                   }));
  }
  addByTimeOfDay(rows, 1059, b_.nSetBGDropByTimeDay_$bgdrop != 0,
                 perSlot([&](int slot) { return correctionFactor(b_.nDropRatio_$bgdrop[slot]); }));
  const int duration = b_.nInsulinDuration_$insdur;
  // The duration is in quarter hours: 18 gives 18 / 4 = 4 hours and 18 * 15 % 60 = 30 minutes, so
  // "4:30". Values outside 4 to 32, which is 1 to 8 hours, leave the value blank.
  rows.push_back(item(text(1577), duration >= 4 && duration <= 32 ? std::to_string(duration / 4) + ":" +
                                                                        paddedNumber(duration * 15 % 60, 2) + " " +
                                                                        text(1785)
                                                                  : " "));
  rows.push_back(item(text(1632), text(b_.nEnableDisableInsulinInBody_$insdur == 1 ? 1575 : 1567)));
}

std::vector<Row> RestorePreviewContent::rows() const {
  std::vector<Row> rows;
  // A bar without a status gets an empty value list, not an empty text.
  const auto bar = [&](int titleId, std::vector<std::string> status = {}) {
    rows.push_back({RowKind::kBar, text(titleId), std::move(status)});
  };
  rows.push_back(item(text(1532), fileNameText(path_)));
  rows.push_back(item(text(1533), creationDateText(created_)));
  bar(1188);
  rows.push_back(item(text(1105), fieldText(b_.sz_FirstName_$ptname, Backup::kNameSize)));
  rows.push_back(item(text(1182), fieldText(b_.sz_MiddleName_$ptname, Backup::kMiddleNameSize)));
  rows.push_back(item(text(1150), fieldText(b_.sz_SecondName_$ptname, Backup::kNameSize)));
  rows.push_back(item(text(1210), fieldText(b_.sz_PatientID_$ptid, Backup::kPatientIdSize)));
  bar(1272);
  rows.push_back(item(text(1051), text(b_.nClockType_$clktyp != 0 ? 1006 : 1007)));
  rows.push_back(item(text(1229), onOff(b_.nReminderSoundStatus_$rmndrsnd)));
  rows.push_back(item(text(1041), onOff(b_.nStatusBtnSound)));
  bar(1141, {onOff(b_.nStatusOfLogInsulinButton$inslog)});
  rows.push_back(item(text(1222), text(kOn)));
  rows.push_back(item(text(1158), onOff(b_.nLogLongActingInsulin$inslog)));
  // The flag of the attached meter affects this bar; the rows after it go by the backup's own
  // calculator status.
  if (!hideInsulinCalcInfo_) bar(1645, {onOff(b_.nStatusInsulinCalculator_$insenbl)});
  addCalculatorRows(rows);
  bar(1200, {onOff(b_.nTagStatus_$tagsenbl)});
  Row notes{RowKind::kList, text(1534), {}};
  // The count comes from the backup, so it is clamped to the array. Order entries that point
  // outside the notes are skipped, which can make the list shorter than the count.
  const int noteCount = std::clamp(b_.nSmartTagNumber_$tagorder, 0, Backup::kTagOrderCount);
  for (int i = 0; i < noteCount; ++i) {
    const int note = b_.nSmartTagOrder_$tagorder[i];
    if (note >= 0 && note < Backup::kNoteRows) notes.values.push_back(fieldText(b_.szNotes[note], Backup::kNoteSize));
  }
  // Added even when no note is left, so the section keeps its title.
  rows.push_back(notes);
  bar(1230);
  Row reminders{RowKind::kList, text(1535), {}};
  const int reminderCount = std::clamp(b_.nReminderCount$getrmndr, 0, Backup::kReminderCount);
  for (int i = 0; i < reminderCount; ++i) reminders.values.push_back(getReminderText(i));
  rows.push_back(reminders);
  bar(1325, {onOff(b_.nStatus_$wktrend)});
  rows.push_back(item(text(1380), glucose(b_.nTargetRangeLow_$wktrend) + " " + unit_));
  rows.push_back(item(text(1379), glucose(b_.nTargetRangeHigh_$wktrend) + " " + unit_));
  return rows;
}
