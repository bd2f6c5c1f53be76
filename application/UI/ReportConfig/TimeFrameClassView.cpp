/*
 * Shows a date chooser and moves its values into the report settings. Previous and Next check the
 * chooser and change the step without copying anything themselves; the copy is made by
 * cleanUpViews when the screen goes. Exit copies and writes before it leaves.
 */
#include "TimeFrameClassView.h"

#include "GlobalVariableClass.h"
#include "ScreenContext.h"
#include "UpdateReportObject.h"

namespace {

constexpr int kTitle = 1259, kInstruction = 1345, kNextText = 1192;

}  // namespace

TimeFrameClassView::TimeFrameClassView(const kit::Rect& frame) : GuidedReportStepView(frame, 1) {
  GlobalVariableClass& gv = screen::state();
  addTitle(kTitle, 596, gv.textTitleReportGuidedTimeframeHeight());
  const CustomLabel& instruction = addInstruction(kInstruction, 596, gv.textInstructionReportGuidedTimeframeHeight());
  const double height = frame.height * 250 / 646;
  // The offset of 0.388 of the height nearly equals the chooser's own height (250.6 against 250 at
  // a height of 646), so its top lies about twenty() under the instruction.
  const double y = instruction.frame().y - frame.height * 0.388 - twenty();
  const kit::Rect chooser{twenty(), y, newGuidedReport().frame().width, height};
  newCalenderComponent_ = std::make_shared<CalenderComponent>(chooser, true);
  addSubview(newCalenderComponent_);
  // The chooser's date row, captions and message fill the foot of its frame: the buttons go under it.
  addButtons(chooser.y - ten() - 30, true, kNextText, chooser.maxX());
}

void TimeFrameClassView::updateReportSetting() { UpdateReportObject().applyEditor(*newCalenderComponent_); }

void TimeFrameClassView::previousButtonClick() {
  if (newCalenderComponent_->isValidate()) goTo(kNameTag);
}

void TimeFrameClassView::nextButtonClick() {
  if (newCalenderComponent_->isValidate()) goTo(kReportsTag);
}

void TimeFrameClassView::exitSetupButtonClick() {
  // Entries that are not valid stop the exit before the settings or the file are touched.
  if (!newCalenderComponent_->isValidate()) return;
  updateReportSetting();
  UpdateReportObject().reportSettingWrite();
  goTo(kReportsHomeTag);
}

bool TimeFrameClassView::cleanUpViews() {
  // The copy comes first so that the file, when this step writes one, holds the chooser's current
  // values.
  updateReportSetting();
  if (writesFile()) UpdateReportObject().reportSettingWrite();
  return true;
}
