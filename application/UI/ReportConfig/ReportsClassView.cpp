/*
 * Places two instructions and the selection panel under each other, then the buttons below the
 * panel. The three button handlers first ask the panel whether a popup is open and stay on the
 * step if one is; otherwise they have the set rebuilt before moving on. The panel reports its
 * popups through delegateMethod, which sets the shared flag that says whether the screen may
 * change.
 */
#include "ReportsClassView.h"

#include "GlobalVariableClass.h"
#include "ReportType.h"
#include "ScreenContext.h"

namespace {

constexpr int kTitle = 1258, kInstruction = 1303, kInstructionTwo = 2007, kNextText = 1192;

}  // namespace

ReportsClassView::ReportsClassView(const kit::Rect& frame) : GuidedReportStepView(frame, 2) {
  GlobalVariableClass& gv = screen::state();
  const double W = frame.width, H = frame.height;
  addTitleAtHeader(kTitle);
  addInstruction(kInstruction, 625, gv.reportSetGuidedtextInstructionHeight());
  const CustomLabel& second =
      addInstruction(kInstructionTwo, textTitle().frame().x, 625, gv.reportSetGuidedtextInstructionHeight(), 10);
  const double secondY = second.frame().y;
  // The panel takes half the frame's height and its top lies twenty() under the second
  // instruction: with secondY 500, H 646 and twenty() 20, y is 157 and the top edge 480.
  const kit::Rect panel{twenty(), secondY - twenty() - H / 2, newGuidedReport().frame().width, H / 2};
  newReportSelectionView_ = std::make_shared<ReportSelectionView>(panel);
  newReportSelectionView_->createReportSelection({0, 0, panel.width, panel.height},
                                                 {2 * twenty(), 220, (W - 138) / 6, (secondY - 65) / 4}, true, true);
  // Set before the snapshot icon is selected below, so that a rebuild following that selection
  // does not write the preferences file.
  newReportSelectionView_->setBCreateReportsView(true);
  newReportSelectionView_->setDelegateObject(this);
  newReportSelectionView_->setReportSelected(ReportType::Snapshot, true);
  addSubview(newReportSelectionView_);
  addButtons(panel.y - twenty() - 30, true, kNextText, panel.maxX());
}

ReportsClassView::~ReportsClassView() {
  // The panel is held by shared pointers and may outlive this view, so its plain pointer back to
  // the host is cleared here too.
  if (newReportSelectionView_) newReportSelectionView_->setDelegateObject(nullptr);
}

bool ReportsClassView::leaveFor(int tag) {
  // With a popup open the step stays as it is: no rebuild and no move.
  if (!newReportSelectionView_->closePopUp()) return false;
  newReportSelectionView_->setTimeFrameForAllReports();
  goTo(tag);
  return true;
}

void ReportsClassView::previousButtonClick() { leaveFor(kTimeFrameTag); }
void ReportsClassView::nextButtonClick() { leaveFor(kGlucoseTargetsTag); }

void ReportsClassView::exitSetupButtonClick() {
  if (!newReportSelectionView_->closePopUp()) return;
  // The rebuild must come before the write, or the file would miss the latest choice of reports.
  newReportSelectionView_->setTimeFrameForAllReports();
  writeReportPreferences();
  goTo(kReportsHomeTag);
}

std::optional<bool> ReportsClassView::isValidate() {
  newReportSelectionView_->removeChildWindows();
  return true;
}

void ReportsClassView::delegateMethod(kit::View&) {
  screen::state().setBViewCanChange(!newReportSelectionView_->bDailyStatiticsDisplayed() &&
                                    !newReportSelectionView_->bMealEventDisplayed());
}

void ReportsClassView::removeCalenderAndGlucoseTargetWindows() {
  newReportSelectionView_->removeChildWindows();
  screen::state().setBViewCanChange(true);
}

// A popup still up (the screen changes under it when the meter is unplugged) closes first.
bool ReportsClassView::cleanUpViews() {
  newReportSelectionView_->removeChildWindows();
  newReportSelectionView_->setDelegateObject(nullptr);
  return true;
}
