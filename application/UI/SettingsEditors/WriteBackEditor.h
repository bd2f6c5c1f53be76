#pragma once
// The main view of a meter editor with its share of the save cycle: the Save to meter button,
// the unsaved-changes question when the user leaves (Save, Cancel, Don't save) and what each
// answer does. The save itself is a WriteBackController; every editor follows one rule when it
// fails: the user stays on the editor with the changes unsaved.
//
// An editor supplies saveChanges: its edited values into both device data copies and its
// command list (under the device-data lock), m_eFlag 2, then its write operations, answering
// the first non-zero result.
#include <functional>
#include <memory>
#include <string>

#include "ScreenView.h"
#include "WriteBackController.h"

class AlertBox;

class WriteBackEditor : public ScreenMainView {
 public:
  ~WriteBackEditor() override;

  // The status bar's Save to meter button: saves when there are unsaved changes, and returns
  // once the progress window and any failure alert are gone.
  void saveStatusBar();
  // The unsaved-changes question; returns after the answer has run.
  bool alertBoxForNavigationBar() override;
  bool respondsToAlertBoxForNavigationBar() const override { return true; }
  // The question's three answers; a screen with its own rules for them overrides them.
  virtual void saveButtonAlertBox();
  virtual void cancelButtonAlertBox();
  virtual void dontSaveButtonAlertBox();
  // The status bar's Cancel changes, after the app-wide cancel: an editor that keeps edits of its
  // own beyond the device data drops them here.
  virtual void cancelChanges() {}
  // The question on screen, for tests (null when none).
  AlertBox* alert() const { return alert_.get(); }
  WriteBackController::Result lastSaveResult() const { return lastResult_; }
  const WriteBackPolicy& policy() const { return policy_; }
  std::string screenModelName() const override { return screenModelName_; }
  void setScreenModelName(std::string name) { screenModelName_ = std::move(name); }

  // The windows of every save (tests record them instead; null: the progress window and the
  // failure alert).
  using WindowsFactory = std::function<std::shared_ptr<WriteBackWindows>(const WriteBackPolicy&)>;
  static void setWindowsFactory(WindowsFactory factory);
  // The windows of a save with `policy`: the factory's when one is set, else the progress window
  // (of size `progressRect`) and the failure alert. Other screens that write to the meter use it.
  static std::shared_ptr<WriteBackWindows> saveWindows(const WriteBackPolicy& policy, const kit::Rect& progressRect);

 protected:
  WriteBackEditor(const kit::Rect& frame, const WriteBackPolicy& policy);
  virtual int saveChanges() = 0;
  // Whether the edits may go to the meter now; an editor that refuses shows why itself.
  virtual bool readyToSave() { return true; }
  // The progress window's size for this editor.
  virtual kit::Rect progressRect() const;
  // After a save the meter answered without a failure.
  virtual void saveSucceeded() {}
  // After a failed save, once the meter link has read the meter again: the UI copy takes what
  // the meter holds, so that no other screen, report or backup shows values the meter did not
  // take. The editor keeps showing its edits, unsaved.
  virtual void saveFailed();
  // One write through the save's windows and controller, changes or not (a meter clock sync).
  void runWrite(const std::function<int()>& write);
  // The editor now differs from what it showed: leaving it asks about the unsaved changes.
  static void markChanged();
  // The user chose `chosen` for the value the editor shows as `shown`: another value is taken and
  // marks the change; the value already there changes nothing. True when it changed.
  template <class T>
  static bool takeChoice(T& shown, const T& chosen) {
    if (shown == chosen) return false;
    shown = chosen;
    markChanged();
    return true;
  }
  void closeAlert();

 private:
  void saveRequest();

  WriteBackPolicy policy_;
  std::string screenModelName_;
  std::unique_ptr<AlertBox> alert_;
  WriteBackController::Result lastResult_ = WriteBackController::Result::Pending;
};
