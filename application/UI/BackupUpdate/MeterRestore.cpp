/*
 * Writes the settings of a backup to the connected meter and follows the write to its end. check()
 * compares the backup with the UI copy and yields the calculator-lock flag that
 * restoreDeviceObject() takes. The latter merges the backup into a temporary copy, stages it with
 * a command list in the private device copy and asks the link to send it. The caller then polls
 * isSavingToMeterDone(), which ends the restore through finish(). The UI copy takes the new
 * settings only after the meter has accepted them all.
 */
#include "MeterRestore.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "CustomThemeFiles.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "MalClock.h"
#include "MeterWriteStage.h"
#include "fileio.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"

namespace {

int64_t nowMs() { return MalClock::instance()->nowMs(); }

// A -1 in any slot of the per-command results marks a setting that the meter did not take.
bool anyCommandFailed(const stDeviceObject& d) {
  return std::find(std::begin(d.nErrorValuesAgainstEachCommand), std::end(d.nErrorValuesAgainstEachCommand), -1) !=
         std::end(d.nErrorValuesAgainstEachCommand);
}

// Puts the device fields of `from` back into `to`, leaving the status fields as they are now.
void restoreDeviceFields(stDeviceObject& to, const stDeviceObject& from) {
  // Slices out just the stValidate base before the copy and writes it back afterwards, so whatever
  // copyFrom() does to those fields has no lasting effect.
  const stValidate status = to;
  to.copyFrom(from);
  static_cast<stValidate&>(to) = status;
}

}  // namespace

MeterRestore::MeterRestore()
    : MeterRestore(stDeviceObject::sharedDevObj(),
                   MeterLink{GlobalVariableClass::sharedGlobalVariableClass().readMeterData(), &DeviceDataMutex::shared(),
                             [] { return GlobalVariableClass::sharedGlobalVariableClass().restoreMeter(); }}) {}

// Holds a reference to the UI copy and raw pointers to the private copy and its mutex, so all
// three must outlive this object.
MeterRestore::MeterRestore(stDeviceObject& uiCopy, MeterLink link) : ui_(uiCopy), link_(std::move(link)) {}

MeterRestore::~MeterRestore() = default;

// Refuses a backup whose glucose units, language or calculator-lock status differ from the UI
// copy. It may also change the backup: when the lock status is not 1, the calculator's enabled
// flag is cleared in it. On refusal calcLockEnabled is false.
int MeterRestore::check(stBackupDeviceObject& backup, const stDeviceObject& ui, bool& calcLockEnabled) {
  calcLockEnabled = false;
  if (backup.nGluUnits_$gunits != ui.nGluUnits_$gunits || backup.nLanguageID_$lang != ui.nLanguageID_$lang ||
      backup.nInsCalIconStatus_$inslock != ui.nInsCalIconStatus_$inslock)
    return kFailed;
  calcLockEnabled = backup.nInsCalIconStatus_$inslock == 1;
  if (!calcLockEnabled) backup.nStatusInsulinCalculator_$insenbl = 0;
  return kSucceeded;
}

bool MeterRestore::applyBackup(const stBackupDeviceObject& b, bool calcLockEnabled, stDeviceObject& d) {
  b.copyRestorableTo(d, calcLockEnabled);
  // The count comes from the backup and sets how far the search for texts runs, so it is clamped
  // before use. A count of -1 becomes 0, and no reminder text is then looked at.
  const int reminders = std::clamp(b.nReminderCount$getrmndr, 0, stDeviceObject::kReminderCount);
  d.nReminderCount$getrmndr = reminders;
  const bool anyReminderText = std::any_of(b.sz_str_$rmndrstr, b.sz_str_$rmndrstr + reminders,
                                           [](const char* text) { return text[0] != 0; });
  if (calcLockEnabled) {
    d.nInsCal_$inscalsetup = 0;
    d.nInscalSetupStatus_$inscalsetup = 0;
  }
  d.nStatusInsulinCalculator_$insenbl = 0;  // every restore switches the calculator off
  compactNotes(d);
  return anyReminderText;
}

// Packs the notes into the first rows in their display order, dropping empty texts and row numbers
// out of range. With the order 4, 0, 2 and row 0 empty, the texts of rows 4 and 2 move to rows 0
// and 1, the order becomes 0, 1 and both counts become 2. The texts are gathered in separate
// strings first, because writing row 0 straight away could destroy a note still to be read.
void MeterRestore::compactNotes(stDeviceObject& d) {
  std::vector<std::string> kept;
  const int count = std::clamp(d.nSmartTagNumber_$tagorder, 0, stDeviceObject::kTagOrderCount);
  for (int i = 0; i < count; ++i) {
    const int note = d.nSmartTagOrder_$tagorder[i];
    if (note < 0 || note >= stDeviceObject::kNoteRows) continue;
    // Reading at most kNoteSize - 1 characters leaves room for the terminating zero that the
    // memset() below provides.
    const std::string text(d.szNotes[note], strnlen(d.szNotes[note], stDeviceObject::kNoteSize - 1));
    if (!text.empty()) kept.push_back(text);
  }
  for (size_t j = 0; j < kept.size(); ++j) {
    std::memset(d.szNotes[j], 0, stDeviceObject::kNoteSize);
    std::memcpy(d.szNotes[j], kept[j].data(), kept[j].size());
    d.nSmartTagOrder_$tagorder[j] = static_cast<int32_t>(j);
    d.nIndexModifiedArray[j] = static_cast<int32_t>(j);
    eprintf(0, "szNotes value : %s\n", d.szNotes[j]);
    eprintf(0, "Meter Tag order : %d\n", d.nSmartTagOrder_$tagorder[j]);
  }
  d.nSmartTagNumber_$tagorder = static_cast<int32_t>(kept.size());
  d.nNumberTagsModified = static_cast<int32_t>(kept.size());
}

// Twelve commands are fixed. The calculator adds twelve unless it is hidden, reminder texts add
// one and the calculator lock adds one at the end. A locked calculator with reminder texts
// therefore gives 26 commands, and a hidden one without texts gives 12.
std::vector<int32_t> MeterRestore::commandList(bool hideInsulinCalc, bool anyReminderText, bool calcLockEnabled) {
  std::vector<int32_t> list = {kMeterCmmdRestore,       kMeterCmmdSetPatientName, kMeterCmmdSetPatientID,
                               kMeterCmmdSetClockType,  kMeterCmmdSetNoteSound,   kMeterCmmdSetButtonSound};
  if (!hideInsulinCalc)
    list.insert(list.end(), {kMeterCmmdSetInsCalc38, kMeterCmmdSetInsCalc40, kMeterCmmdSetInsCalc42,
                             kMeterCmmdSetInsCalc44, kMeterCmmdSetInsCalc46, kMeterCmmdSetInsCalc48,
                             kMeterCmmdSetDoseIncrement, kMeterCmmdSetInsCalc56, kMeterCmmdSetInsCalc58,
                             kMeterCmmdSetInsCalc60, kMeterCmmdSetInsCalc62, kMeterCmmdSetInsCalc69});
  list.insert(list.end(), {kMeterCmmdSetInsulinLog, kMeterCmmdSetNotes, kMeterCmmdSetNotesTable});
  if (anyReminderText) list.push_back(kMeterCmmdSetReminderStrings);
  list.insert(list.end(), {kMeterCmmdSetReminders, kMeterCmmdSetReminderStringOrder, kMeterCmmdSetWeeklyTrend});
  if (calcLockEnabled) list.push_back(kMeterCmmdSetInsCalcSetupState);
  return list;
}

// The one way out of a running restore: it stores the result for later polls and deletes the
// user's custom theme files on success and failure alike. Starts that fail in
// restoreDeviceObject() return without coming here.
int MeterRestore::finish(int result, const std::string& reason) {
  running_ = false;
  lastResult_ = result;
  failure_ = reason;
  if (result == kFailed) eprintf(1, "Restore failed: %s\n", reason.c_str());
  CustomThemeFiles::deleteCustomThemeFiles();
  return result;
}

int MeterRestore::restoreDeviceObject(const stBackupDeviceObject& backup, bool calcLockEnabled) {
  // A second call during a restore changes only the failure text; the command list, the saved
  // settings and the deadline of the running one stay as they are.
  if (running_) {
    failure_ = "a restore is already running";
    return kFailed;
  }
  failure_.clear();
  commands_.clear();
  // Set before any early return, so that isSavingToMeterDone() answers kFailed after a start that
  // did not succeed, not the result of an earlier restore.
  lastResult_ = kFailed;
  if (link_.privateCopy == nullptr || link_.mutex == nullptr || !link_.restoreMeter) {
    failure_ = "no meter link";
    return kFailed;
  }
  // The settings go into a copy of the UI copy; the UI copy itself waits for the meter.
  auto restored = std::make_unique<stDeviceObject>();
  restored->copyFrom(ui_);
  const bool hideInsulinCalc = ui_.nInsCalIconStatus_$inslock == 0;
  const bool anyReminderText = applyBackup(backup, calcLockEnabled, *restored);
  commands_ = commandList(hideInsulinCalc, anyReminderText, calcLockEnabled);

  before_ = std::make_unique<stDeviceObject>();
  {
    MeterWriteStage stage(*link_.privateCopy, ui_, *link_.mutex, commands_);
    stDeviceObject& p = stage.device();
    if (p.m_nIsDeviceConnected == 0) {
      failure_ = "no meter connected";
      return kFailed;
    }
    // This snapshot has to be taken before the next line overwrites the private copy; it is what
    // gets put back if the link refuses the write.
    before_->copyFrom(p);
    // The status fields in the private copy stay current; taking them from the merged copy would
    // bring in the UI copy's older state.
    restoreDeviceFields(p, *restored);
    stage.request(MeterWriteStage::UiCopy::Kept);
  }
  // The stage has gone out of scope by now, so its work on the private copy is over before the
  // link is called.
  const int sent = link_.restoreMeter();
  if (sent != 0) {
    // Refused before anything reached the meter: the private copy gets its settings back.
    std::lock_guard<DeviceDataMutex> guard(*link_.mutex);
    restoreDeviceFields(*link_.privateCopy, *before_);
    failure_ = "the meter link refused the write (" + std::to_string(sent) + ")";
    eprintf(1, "Restore not started: %s\n", failure_.c_str());
    return kFailed;
  }
  running_ = true;
  // The time limit starts once the link has accepted the write, not when the settings were
  // prepared.
  deadlineMs_ = nowMs() + kTimeLimitMs;
  return kSucceeded;
}

// Meant to be called repeatedly: it returns kWaiting while the write is under way and afterwards
// repeats the stored result. The finished flag is tested first, so an unplugged meter is reported
// as such only once the flag is set; until then the deadline decides.
int MeterRestore::isSavingToMeterDone() {
  if (!running_) return lastResult_;
  std::lock_guard<DeviceDataMutex> guard(*link_.mutex);
  const stDeviceObject& p = *link_.privateCopy;
  if (p.m_eFlag != kDevFlagFinished) {
    if (nowMs() < deadlineMs_) return kWaiting;
    return finish(kFailed, "no answer from the meter in time");
  }
  if (p.m_nIsDeviceConnected == 0) return finish(kFailed, "the meter was unplugged");
  if (anyCommandFailed(p)) return finish(kFailed, "the meter did not take every setting");
  // The lock taken above is still held, so the UI copy is filled while the private copy is
  // guarded. Each failure returns earlier and leaves the UI copy with its old settings.
  ui_.copyFrom(p);
  return finish(kSucceeded, "");
}
