/*
 * Stacks the title, three instructions, the editor and the button row down the page, and lets the
 * editor's own check decide whether a button may act. Previous and Next only check and move on;
 * the values are stored when cleanUpViews runs as the screen goes. Exit Setup stores them itself
 * first and writes the file without asking writesFile.
 */
#include "GlucoseTargetsClassView.h"

#include "GlobalVariableClass.h"
#include "ScreenContext.h"
#include "UpdateReportObject.h"

namespace {

constexpr int kTitle = 1257, kInstructionOne = 1088, kInstructionTwo = 1136, kImportant = 1679, kNextText = 1192;
constexpr double kEditorHeight = 270;

}  // namespace

GlucoseTargetsClassView::GlucoseTargetsClassView(const kit::Rect& frame) : GuidedReportStepView(frame, 3) {
  GlobalVariableClass& gv = screen::state();
  // A meter in mmol/L: a value left as shown keeps its exact stored mg/dL.
  UpdateReportObject().keepShownGlucoseTargets();
  addTitleAtHeader(kTitle);
  addInstruction(kInstructionOne, 600, 58);
  addInstruction(kInstructionTwo, 600, 40);
  addInstruction(kImportant, twenty(), 600, gv.importaneMessageLabelGlucoseTargetsWidth(), ten());
  const kit::Rect editor = editorFrame(kEditorHeight);
  newGlucoseTargetsView_ = std::make_shared<GlucoseTargetView>(editor);
  newGlucoseTargetsView_->createGlucoseTargetView({0, 0, editor.width, editor.height}, true);
  addSubview(newGlucoseTargetsView_);
  // The buttons are 30 high and their top lies twenty() under the editor: with twenty() at 20 and
  // the editor's y at 200, the row spans y 150 to 180.
  addButtons(editor.y - twenty() - 30, true, kNextText, editor.maxX());
}

bool GlucoseTargetsClassView::valid() {
  const bool ok = newGlucoseTargetsView_->isValidate();
  // Set on success too, so that a message from an earlier failed attempt goes away once the values
  // pass.
  newGlucoseTargetsView_->objAlertView().setHidden(ok);
  return ok;
}

void GlucoseTargetsClassView::updateReportSetting() { UpdateReportObject().applyEditor(*newGlucoseTargetsView_); }

void GlucoseTargetsClassView::previousButtonClick() {
  if (valid()) goTo(kReportsTag);
}

void GlucoseTargetsClassView::nextButtonClick() {
  if (valid()) goTo(kAutoSaveTag);
}

void GlucoseTargetsClassView::exitSetupButtonClick() {
  if (!valid()) return;
  updateReportSetting();
  UpdateReportObject().reportSettingWrite();
  goTo(kReportsHomeTag);
}

std::optional<bool> GlucoseTargetsClassView::isValidate() {
  const bool ok = newGlucoseTargetsView_->isValidate();
  screen::state().setBViewCanChange(ok);
  return ok;
}

bool GlucoseTargetsClassView::cleanUpViews() {
  // The screen may go without being asked (no meter): wrong values stay out of the settings.
  if (!newGlucoseTargetsView_->bDataIsValid()) return true;
  updateReportSetting();
  if (writesFile()) UpdateReportObject().reportSettingWrite();
  return true;
}
