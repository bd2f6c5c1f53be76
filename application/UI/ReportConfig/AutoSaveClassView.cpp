/*
 * Wraps the large auto-save editor as one step of the guided report set-up and lets the buttons
 * act only when the editor's entries pass its check. Going back or on just changes the step, while
 * leaving the set-up also stores the choices and writes the preferences.
 */
#include "AutoSaveClassView.h"

#include "GlobalVariableClass.h"
#include "ScreenContext.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

namespace {

constexpr int kTitle = 1268, kInstructionOne = 1089, kInstructionTwo = 1130, kNextText = 1192;

}  // namespace

AutoSaveClassView::AutoSaveClassView(const kit::Rect& frame) : GuidedReportStepView(frame, 4) {
  GlobalVariableClass& gv = screen::state();
  const double W = frame.width, H = frame.height;
  addTitle(kTitle, 596, gv.textTitleReportGuidedAutosaveHeight());
  addInstruction(kInstructionOne, 606, gv.textInstructionPartOneGuidedAutosaveHeight());
  addInstruction(kInstructionTwo, W * 596 / 846, gv.textInstructionPartTwoGuidedAutosaveHeight());
  const kit::Rect editor = editorFrame(H * 190 / 646);
  newAutoSaveView_ = std::make_shared<AutoSaveView>(editor);
  newAutoSaveView_->setAllStringValues();
  // The editor lays out its controls from its own origin, so it gets a frame at 0, 0.
  newAutoSaveView_->createAutoSave({0, 0, editor.width, editor.height}, true);
  addSubview(newAutoSaveView_);
  addButtons(editor.y - twenty() - 30, true, kNextText, editor.maxX());
}

void AutoSaveClassView::updateReportSetting() { UpdateReportObject().applyEditor(*newAutoSaveView_); }

// The answer always holds a value, so the button handlers dereference it without a test.
std::optional<bool> AutoSaveClassView::isValidate() {
  const bool ok = newAutoSaveView_->validateData(true);
  screen::state().setBViewCanChange(ok);
  return ok;
}

void AutoSaveClassView::previousButtonClick() {
  if (*isValidate()) goTo(kGlucoseTargetsTag);
}

void AutoSaveClassView::nextButtonClick() {
  if (*isValidate()) goTo(kReadyTag);
}

void AutoSaveClassView::exitSetupButtonClick() {
  if (!*isValidate()) return;
  // The settings take the editor's choices before the preferences are written, or the old ones
  // would be saved.
  updateReportSetting();
  writeReportPreferences();
  goTo(kReportsHomeTag);
}

bool AutoSaveClassView::cleanUpViews() {
  if (stDeviceObject::sharedDevObj().m_nIsDeviceConnected == 0) return true;
  updateReportSetting();
  if (writesFile()) UpdateReportObject().reportSettingWrite();
  return true;
}
