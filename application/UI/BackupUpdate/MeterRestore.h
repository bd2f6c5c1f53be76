#pragma once
// The data side of a restore: whether a backup fits the attached meter, what of it goes into the
// device data, which meter commands the restore records, and the write through the meter link
// with its outcome. Only settings are restored: results, events, clock, serial number, software
// and hardware versions, the record count and the themes stay the attached meter's own.
//
// The UI copy of the device data changes only after the meter has accepted the write; a write
// that fails, is refused, loses its meter or gets no answer within the time limit leaves it as
// it was. Main thread only.
//
// Use from the backup screen: check() after reading the file (refuse when 0), the preview, then
// restoreDeviceObject() at the user's confirmation and isSavingToMeterDone() from a 1-second
// timer until it answers kSucceeded or kFailed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DeviceDataMutex;
class stBackupDeviceObject;
class stDeviceObject;

class MeterRestore {
 public:
  // Answers of restoreDeviceObject and isSavingToMeterDone.
  static constexpr int kFailed = 0;
  static constexpr int kSucceeded = 1;  // restoreDeviceObject: the write went out
  static constexpr int kWaiting = 2;

  // No answer from the meter link within this time fails the restore.
  static constexpr int64_t kTimeLimitMs = 30000;

  // The meter link as the restore uses it: the private device data object, its mutex, and the
  // start of the write (the adapter's answer, 0 when the write went out).
  struct MeterLink {
    stDeviceObject* privateCopy = nullptr;
    DeviceDataMutex* mutex = nullptr;
    std::function<int()> restoreMeter;
  };

  // The application's meter link (GlobalVariableClass) and UI copy.
  MeterRestore();
  MeterRestore(stDeviceObject& uiCopy, MeterLink link);
  ~MeterRestore();

  // Whether `backup` fits the meter whose device data is `ui`: the same glucose unit, meter
  // language and insulin-calculator icon status. When it fits, `calcLockEnabled` tells whether
  // the calculator settings travel too (both icon statuses 1); otherwise the backup's
  // calculator is switched off, so that the preview shows none. 1 fits, 0 refused.
  static int check(stBackupDeviceObject& backup, const stDeviceObject& ui, bool& calcLockEnabled);

  // Copies the settings of `backup` into `device` and puts its notes in order; true when one of
  // the backup's reminders in use has a text (the reminder texts are then written too).
  static bool applyBackup(const stBackupDeviceObject& backup, bool calcLockEnabled, stDeviceObject& device);
  // Keeps the non-empty notes of the note order, in that order, as notes 0, 1, ...
  static void compactNotes(stDeviceObject& device);
  // The MeterCommandId list of a restore (12 to 26 entries).
  static std::vector<int32_t> commandList(bool hideInsulinCalc, bool anyReminderText, bool calcLockEnabled);

  // Starts the write of `backup` to the meter: the settings go into the private device data
  // object with the command list and the write is handed to the meter link. kSucceeded when it
  // went out, kFailed when no meter is connected or the link refused it (nothing changed then).
  int restoreDeviceObject(const stBackupDeviceObject& backup, bool calcLockEnabled);
  // The 1-second poll: kWaiting until the meter link has finished, then kSucceeded (the UI copy
  // now holds what the meter accepted) or kFailed (the UI copy as before the restore). After
  // either, the custom theme picture files are removed, as the meter's own will be read again.
  int isSavingToMeterDone();

  const std::string& failureReason() const { return failure_; }
  // The commands the running or last restore recorded.
  const std::vector<int32_t>& commands() const { return commands_; }

 private:
  int finish(int result, const std::string& reason);

  stDeviceObject& ui_;
  MeterLink link_;
  std::unique_ptr<stDeviceObject> before_;  // the private copy before the restore
  std::vector<int32_t> commands_;
  int64_t deadlineMs_ = 0;
  bool running_ = false;
  int lastResult_ = kFailed;  // answered by the poll once the restore has ended
  std::string failure_;
};
