/*
 * Links an editor's dirty flag, its unsaved-changes question and the blocking save. Both the
 * status bar button and the question's Save answer go through saveRequest(), which calls
 * runWrite() and returns once the windows are gone. The outcome reaches the navigation through
 * shared flags: a cancelled question or a failed save leaves dirty and the cancelled-operation
 * flag set, and a successful save or dropped edits allow the view to change.
 */
#include "WriteBackEditor.h"

#include <mutex>

#include "AlertBox.h"
#include "AppConfig.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "DeviceDataWriteLink.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterNavigationID.h"
#include "NavigationController.h"
#include "SaveProgressWindows.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

namespace {

WriteBackEditor::WindowsFactory& windowsFactory() {
  static WriteBackEditor::WindowsFactory factory;
  return factory;
}

}  // namespace

WriteBackEditor::WriteBackEditor(const kit::Rect& frame, const WriteBackPolicy& policy)
    : ScreenMainView(frame), policy_(policy) {}

WriteBackEditor::~WriteBackEditor() = default;

void WriteBackEditor::setWindowsFactory(WindowsFactory factory) { windowsFactory() = std::move(factory); }

kit::Rect WriteBackEditor::progressRect() const { return toKitRect(screen::state().progressBarViewRectGlobal()); }

void WriteBackEditor::saveStatusBar() { saveRequest(); }

// A save asked for with nothing changed writes nothing and shows nothing.
void WriteBackEditor::saveRequest() {
  // readyToSave() is asked only when something changed, and its refusal leaves dirty set. Dirty is
  // cleared before the write because the failure alert's answer sets it again; clearing it
  // afterwards would lose that.
  GlobalVariableClass& gv = screen::state();
  if (!gv.dirty || !readyToSave()) return;
  gv.dirty = false;
  auto self = std::static_pointer_cast<WriteBackEditor>(shared_from_this());
  runWrite([self] { return self->saveChanges(); });
  if (WriteBackController::succeeded(lastResult_)) {
    gv.setBCanChangeLeftNavigation(true);
    gv.setBViewCanChange(true);
    saveSucceeded();
  }
}

std::shared_ptr<WriteBackWindows> WriteBackEditor::saveWindows(const WriteBackPolicy& policy, const kit::Rect& progressRect) {
  // An empty factory selects the standard windows.
  return windowsFactory() ? windowsFactory()(policy) : std::make_shared<SaveProgressWindows>(progressRect);
}

void WriteBackEditor::runWrite(const std::function<int()>& write) {
  std::shared_ptr<WriteBackWindows> windows = saveWindows(policy_, progressRect());
  auto controller = WriteBackController::create(policy_, std::make_shared<DeviceDataWriteLink>(), windows);
  // Events handled during the wait may remove this screen, yet lastResult_ and saveFailed() are
  // still used afterwards.
  auto keep = shared_from_this();
  controller->start(write);
  controller->waitWhileWindowsUp();
  lastResult_ = controller->result();
  if (!WriteBackController::succeeded(lastResult_)) saveFailed();
}

void WriteBackEditor::markChanged() { screen::state().dirty = true; }

void WriteBackEditor::saveFailed() {
  // Held over the whole copy, so code taking the same lock does not meet a half-copied device
  // object.
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  stDeviceObject::sharedDevObj().copyFrom(*screen::state().readMeterData());
}

bool WriteBackEditor::alertBoxForNavigationBar() {
  GlobalVariableClass& gv = screen::state();
  // Cleared before the dirty test, so an earlier cancel is not taken for the answer to this
  // question. The return value is true in both cases and does not tell which answer was given.
  gv.setBCanceledOperation(false);
  if (!gv.dirty) return true;
  auto self = shared_from_this();
  alert_ = std::make_unique<AlertBox>(kit::Rect(0, 0, gv.alertBoxWidth(), gv.alertBoxHeight()));
  alert_->createMyAlertBoxWithButton(3, screen::text(1082), screen::text(1348), screen::text(1245), screen::text(1042),
                                     screen::text(1084), false);
  // Escape is Cancel in every language: the person stays with her change.
  alert_->setCancelButton(1);
  // The actions capture plain this because the editor owns alert_; the local self keeps the editor
  // alive while the question is up.
  alert_->setAction_FirstButton([this] { saveButtonAlertBox(); });
  alert_->setAction_SecondButton([this] { cancelButtonAlertBox(); });
  alert_->setAction_ThirdButton([this] { dontSaveButtonAlertBox(); });
  alert_->addMyAlertBox();
  return true;
}

// Closes the box but keeps the object, since this is called from within one of its own button
// actions; the next question replaces it.
void WriteBackEditor::closeAlert() {
  if (alert_) alert_->closeAlertBox();
}

void WriteBackEditor::saveButtonAlertBox() {
  // The question goes first, so it is not still up when the progress window opens.
  closeAlert();
  saveRequest();
}

void WriteBackEditor::cancelButtonAlertBox() {
  GlobalVariableClass& gv = screen::state();
  gv.setBCanChangeLeftNavigation(false);
  MeterNavigationID::sharedManager().setActionTagID(policy_.ownTag);
  NavigationController::setRepeatBlock(0);
  closeAlert();
  // Leaves the same state as an answered failure alert: edits unsaved, navigation refused and
  // pointed back at this editor.
  gv.dirty = true;
  gv.setBCanceledOperation(true);
}

// The editor is built again from the UI copy, which drops the edits; the caller then goes on.
void WriteBackEditor::dontSaveButtonAlertBox() {
  GlobalVariableClass& gv = screen::state();
  // Cleared before the editor is executed again, so a question asked on the way returns at once
  // instead of showing.
  gv.dirty = false;
  gv.setBViewCanChange(true);
  gv.setBCanChangeLeftNavigation(true);
  closeAlert();
  Controller::sharedController().execute(1, policy_.ownTag);
}
