/*
 * Ends the guided report set-up with a choice of printing the report set, viewing it, going back
 * or leaving. The constructor lays out the texts and buttons and then switches printing and
 * viewing on or off by looking for a report in the set. The Print menu item belongs to the shell
 * and not to this view, so going back or leaving set-up turns it off here. Each way out ends in
 * goTo with the tag of the next screen.
 */
#include "ReadyToCreateClassView.h"

#include "AppConfig.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "PrintController.h"
#include "ReportViewerScreenModel.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "UpdateReportObject.h"

namespace {

constexpr int kTitle = 1225, kInstructionOne = 1356, kInstructionTwo = 1137, kPrintText = 1216, kViewText = 1323;

void setPrintAction(bool on) {
  if (ScreenShell* shell = ScreenShell::shared()) shell->setPrintAction(on);
}

}  // namespace

ReadyToCreateClassView::ReadyToCreateClassView(const kit::Rect& frame) : GuidedReportStepView(frame, 5) {
  GlobalVariableClass& gv = screen::state();
  addTitleAtHeader(kTitle);
  addInstruction(kInstructionOne, 596, gv.textInstructionPartOneReportGuidedReadyToCreateHeight());
  const CustomLabel& last = addInstruction(kInstructionTwo, twenty(), frame.width * 596 / 846, 40, ten());
  // The buttons are 30 high and start one twenty-point measure under the last instruction: with
  // its y at 300 they get y 250.
  addButtons(last.frame().y - twenty() - 30, true, kPrintText, twenty() + newGuidedReport().frame().width);
  // On this step the base class's next button serves as Print. It has to be placed before this
  // line, as View on Screen takes its position and height from it.
  const kit::Rect print = nextButton_->frame();
  viewonScreenButton_ = std::make_shared<CustomButton>(
      kit::Rect{print.maxX() + twenty() + 3, print.y, gv.viewOnScreenbuttonWidth(), print.height});
  viewonScreenButton_->setTitle(AppConfig::sharedConfigFile().getValueOfKey(kViewText));
  viewonScreenButton_->setFont(toKitFont(gv.textFontBoldWithSize12()));
  viewonScreenButton_->setAction([this](kit::Control&) { viewonScreenButtonClick(); });
  addSubview(viewonScreenButton_);
  // Needs both buttons, so it comes after they have been made.
  enableForReportSet();
  // The last step reached: the preferences are set up, so the report screens stop offering the set-up.
  gv.setBGuidedReportCompleted(true);
}

// The set's slots are scanned from the first: each empty one turns both off, the first report
// turns them on.
void ReadyToCreateClassView::enableForReportSet() {
  // Without a set each slot counts as empty and everything ends up off. If slots 0 and 1 are empty
  // and slot 2 holds a report, the buttons go off, off, on, and iCount stays at 2.
  const auto& set = CReportSettingVO::Instance().getReportSet();
  for (; iCount < CReportSetVO::kSlots; ++iCount) {
    const bool report = set && set->getReportSet(iCount);
    nextButton_->setEnabled(report);
    viewonScreenButton_->setEnabled(report);
    setPrintAction(report);
    if (report) return;
  }
}

void ReadyToCreateClassView::previousButtonClick() {
  // The menu item outlives this view and would otherwise stay enabled on the previous step.
  setPrintAction(false);
  goTo(kAutoSaveTag);
}

void ReadyToCreateClassView::nextButtonClick() {
  screen::state().setIsViewClicked(true);
  // The viewer has to be open before it can be told to print, and currentViewer may still answer
  // null. No member of this view is used after the change of screen.
  goTo(kViewerTag);
  if (PrintController* viewer = ReportViewerScreenModel::currentViewer()) viewer->reportViewer().printAction();
}

void ReadyToCreateClassView::viewonScreenButtonClick() {
  // The preferences are written before the screen changes, while this view is still the one on
  // display.
  writeReportPreferences();
  goTo(kViewerTag);
}

void ReadyToCreateClassView::exitSetupButtonClick() {
  setPrintAction(false);
  writeReportPreferences();
  goTo(kReportsHomeTag);
}

bool ReadyToCreateClassView::cleanUpViews() {
  // The write depends on writesFile(), unlike the button handlers above, which write without
  // asking.
  if (writesFile()) UpdateReportObject().reportSettingWrite();
  return true;
}
