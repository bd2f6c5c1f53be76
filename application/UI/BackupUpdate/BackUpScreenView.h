#pragma once
// The backup and restore screen's main view: a box to save the attached meter's data to a backup
// file and a box to restore the settings of a backup file to the meter.
//
// Save asks for the file in a save panel and writes it (CSaveBackup); a save that fails tells the
// user in the save-error alert. The File menu's Save backup runs the same save on a view that is
// never shown.
//
// Restore asks for a file in an open panel, reads and checks it (BackupFileReader) and refuses,
// in the one failure alert, a file that is damaged or does not fit the attached meter (glucose
// unit, language, insulin-calculator icon). Otherwise the preview lists the backup; its Restore
// asks for a confirmation, and Replace writes the settings to the meter through the save's
// controller (progress window, 30-second limit, failure alert). A restore the meter took leads to
// the meter-updated screen; one that failed keeps the user here with the meter's data as it was.
// Every action returns once its windows are gone.
#include <memory>
#include <string>

#include "AlertBox.h"
#include "AppTypes.h"
#include "BackUpScreenWindow.h"
#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "SaveProgressWindows.h"
#include "ScreenView.h"
#include "WriteBackController.h"

class stBackupDeviceObject;

class BackUpScreenView : public ScreenMainView {
 public:
  explicit BackUpScreenView(const kit::Rect& frame);
  ~BackUpScreenView() override;

  void createBackUpScreenView() {}
  void setAction_SaveBackUpFile();
  void setAction_RestoreSettings();
  // Ends an open preview (the meter went); true: the view offers it.
  bool meterSettingsWindowClose() override;
  std::string screenModelName() const override { return "BackUpScreenViewModel"; }

  // ---- parts, for tests
  CustomButton& saveBackUpFileButton() const { return *SaveBackUpFile_button_; }
  CustomButton& restoreSettingsButton() const { return *RestoreSettings_button_; }
  CustomBox& box1() const { return *box1_; }
  CustomBox& box2() const { return *box2_; }
  // The windows while they are up (null otherwise): the save-error alert, the restore's failure
  // alert, the preview, the confirmation, the restore's progress window and failure alert.
  AlertBox* saveErrorAlert() const { return saveErrorAlert_.get(); }
  AlertBox* alertN() const { return alertN_.get(); }
  BackUpScreenWindow* meterSettingsWindow() const { return meterSettingsWindow_.get(); }
  AlertBox* alert() const { return alert_.get(); }
  SaveProgressWindows* restoreWindows() const { return restoreWindows_.get(); }
  // The backup decoded by the last restore that passed the checks (null before).
  const stBackupDeviceObject* decodeDeviceObject() const { return decodeDeviceObject_.get(); }
  WriteBackController::Result lastRestoreResult() const { return lastRestoreResult_; }

 private:
  std::shared_ptr<CustomLabel> addLabel(kit::View& parent, const kit::Rect& frame, int textId, const AppFont& font);
  std::shared_ptr<CustomBox> makeBox(const kit::Rect& frame);
  std::shared_ptr<CustomButton> makeButton(CustomBox& box, double width, int titleId);
  void showSaveError(const std::string& path);
  void showRestoreRefused(const std::string& why);
  // The confirmation; true when the user chose Replace.
  bool confirmRestore();
  void restoreDeviceObject(bool calcLockEnabled);

  std::shared_ptr<CustomLabel> header_, footer_;
  std::shared_ptr<CustomBox> box1_, box2_;
  std::shared_ptr<CustomButton> SaveBackUpFile_button_, RestoreSettings_button_;
  std::unique_ptr<AlertBox> saveErrorAlert_, alertN_, alert_;
  std::unique_ptr<BackUpScreenWindow> meterSettingsWindow_;
  std::shared_ptr<SaveProgressWindows> restoreWindows_;
  std::unique_ptr<stBackupDeviceObject> decodeDeviceObject_;
  WriteBackController::Result lastRestoreResult_ = WriteBackController::Result::Pending;
};
