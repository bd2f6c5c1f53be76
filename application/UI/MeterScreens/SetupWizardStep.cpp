/*
 * Supplies the steps' shared controls and decides what happens when the user leaves or saves. Exit
 * Setup and the shell's leave check both store the entries and ask the same question; `switching_`
 * tells the answers which of the two asked, and `terminateFlag_` that the application is quitting.
 * The answers report back through flags in the global state, which validateEntries() reads once
 * the question returns. Each save goes through save(), which either clears the unsaved mark and
 * moves on or restores the state needed for another try.
 */
#include "SetupWizardStep.h"

#include <mutex>

#include "AppConfig.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "Graphics.h"
#include "KitBridge.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "UIRenderer.h"
#include "WizardSave.h"
#include "stDeviceObject.h"

namespace {

constexpr int kMeterCategory = 1;
constexpr int kReportCategory = 2;
constexpr int kCreateReportsTag = 8;
constexpr int kReportsHomeTag = 13;
constexpr int kExitSetupText = 1101;
constexpr double kButtonHeight = 30;

}  // namespace

SetupWizardStep::SetupWizardStep(const kit::Rect& frame, int step, int ownTag, const std::string& screenModelName)
    : WriteBackEditor(frame, WriteBackPolicy{.ownTag = ownTag}) {
  setScreenModelName(screenModelName);
  // Static state of the step bar class, set here because the derived constructor creates the bar
  // later, in addStepPanel().
  CustomGuidedMeter::initializeStaticValue(step);
  screen::state().setBViewCanChange(true);
}

void SetupWizardStep::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }

// Has to run before addExitSetupButton(), which takes its position from the bar made here.
kit::Rect SetupWizardStep::addStepPanel(double widthFactor) {
  GlobalVariableClass& gv = screen::state();
  const kit::Rect panel{gv.twentyPixelMeasure(), gv.mainHeaderFrameSize().y, bounds().width * widthFactor,
                        gv.thirtyFourPixelMeasure()};
  newGuidedMeter_ = std::make_shared<CustomGuidedMeter>(panel);
  addSubview(newGuidedMeter_);
  return panel;
}

std::shared_ptr<CustomLabel> SetupWizardStep::addLabel(kit::View& parent, const kit::Rect& frame, const std::string& shown,
                                                       const kit::Font& font, const kit::Color& colour) {
  auto label = std::make_shared<CustomLabel>(frame, shown);
  label->setFont(font);
  label->setTextColor(colour);
  label->setLineBreak(kit::LineBreak::WordWrap);
  parent.addSubview(label);
  return label;
}

void SetupWizardStep::addTitleAndInstruction(const kit::Rect& title, int titleId, const kit::Rect& instruction,
                                             int instructionId) {
  GlobalVariableClass& gv = screen::state();
  textTitle_ =
      addLabel(*this, title, screen::text(titleId), toKitFont(gv.headerFont()), toKitColor(gv.headerTextColor()));
  textInstruction_ = addLabel(*this, instruction, screen::text(instructionId), toKitFont(gv.instructionTextFont()),
                              toKitColor(gv.informativeTextColor()));
}

std::shared_ptr<CustomButton> SetupWizardStep::addButton(const kit::Rect& frame, int textId, bool brown,
                                                         std::function<void()> action) {
  auto button = std::make_shared<CustomButton>(frame);
  button->setTitle(screen::text(textId));
  button->setFont(toKitFont(screen::state().textFontBoldWithSize12()));
  button->setBrownButton(brown);
  // The wrapper only drops the control argument, so callers can pass an action without parameters.
  button->setAction([action = std::move(action)](kit::Control&) { action(); });
  addSubview(button);
  return button;
}

void SetupWizardStep::addExitSetupButton(double y) {
  const double width = screen::state().exitButtonWidth();
  // Right-aligned: with the bar ending at 800 and a width of 120 the button starts at 680.
  exitSetupButton_ = addButton({newGuidedMeter_->frame().maxX() - width, y, width, kButtonHeight}, kExitSetupText, true,
                               [this] { exitSetupButtonClick(); });
}

void SetupWizardStep::goToStep(int tag) { Controller::sharedController().execute(kMeterCategory, tag); }

// The step decides about the clock: the name step answers false, the others keep the default true.
int SetupWizardStep::saveChanges() { return WizardSave::saveToMeter(stagesClock()); }

// ---- the exit-setup question

void SetupWizardStep::askExitSetupQuestion() {
  storeEntries();
  // The editors' unsaved-changes question, with this step's answers.
  WriteBackEditor::alertBoxForNavigationBar();
}

void SetupWizardStep::exitSetupButtonClick() {
  GlobalVariableClass& gv = screen::state();
  // Marks the question as asked by the button, so Cancel just closes it and Don't save takes the
  // branch for leaving the wizard.
  switching_ = false;
  gv.setBViewCanChange(true);
  auto keep = shared_from_this();
  askExitSetupQuestion();
  // Nothing is waiting for the answer: a failed save's cancel mark is not left for the next command.
  gv.setBCanceledOperation(false);
}

std::optional<bool> SetupWizardStep::validateEntries() {
  GlobalVariableClass& gv = screen::state();
  // Saved or dropped already: nothing to ask.
  if (!gv.dirty) return true;
  gv.setBViewCanChange(true);
  // Entries that are not valid block the leave without a question: the view may not change, and no
  // cancel mark stays behind.
  if (!entriesValid()) {
    gv.setBCanceledOperation(false);
    gv.setBViewCanChange(false);
    return false;
  }
  auto keep = shared_from_this();
  switching_ = true;
  // The question has to be answered before this returns, because the cancel mark is read right
  // below. Both flags are reset only afterwards, since the answer handlers still need them.
  askExitSetupQuestion();
  switching_ = false;
  terminateFlag_ = false;
  // Set by Cancel or by a failed save; either way the user stays. The mark is used up here so that
  // it does not stop a later command.
  if (gv.bCanceledOperation()) {
    gv.setBCanceledOperation(false);
    gv.setBViewCanChange(false);
    return false;
  }
  return true;
}

bool SetupWizardStep::setTerminateFlag() {
  // Makes a successful save skip the move to the reports home, so that quitting can go on. Cancel
  // and the end of the leave check clear it again.
  terminateFlag_ = true;
  return true;
}

void SetupWizardStep::saveButtonAlertBox() {
  closeAlert();
  save();
}

void SetupWizardStep::cancelButtonAlertBox() {
  GlobalVariableClass& gv = screen::state();
  closeAlert();
  // Only a leave in progress has to be stopped; after Exit Setup there is no waiting command to
  // call off.
  if (switching_) {
    gv.setBViewCanChange(false);
    gv.setBCanceledOperation(true);
    gv.setBCanChangeLeftNavigation(false);
  }
  terminateFlag_ = false;
}

// Everything the wizard collected is dropped: the UI copy holds the meter's data again.
void SetupWizardStep::dontSaveButtonAlertBox() {
  GlobalVariableClass& gv = screen::state();
  closeAlert();
  {
    // The lock covers just the copy. The block ends before the command below runs, so the next
    // screen is not opened while the device data is locked.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*gv.readMeterData());
  }
  gv.dirty = false;
  gv.setBViewCanChange(true);
  gv.setBCanChangeLeftNavigation(true);
  auto keep = shared_from_this();
  // During the shell's leave check the create-reports command runs; after Exit Setup it is command
  // 1 of category 0.
  if (switching_) {
    Controller::sharedController().execute(kReportCategory, kCreateReportsTag);
  } else {
    Controller::sharedController().execute(0, 1);
  }
}

// ---- the save

bool SetupWizardStep::save() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // Taken before the write, so that a failure can put back the value the UI copy had, whatever the
  // save did to it.
  const int firstStartBefore = ui.nFrstStrtUpSeq_$frststrt;
  auto keep = shared_from_this();
  // runWrite() gets the step's own saveChanges(), and the outcome is read from lastSaveResult()
  // once it returns.
  runWrite([this] { return saveChanges(); });
  if (WriteBackController::succeeded(lastSaveResult())) {
    gv.dirty = false;
    gv.setBViewCanChange(true);
    gv.setBCanChangeLeftNavigation(true);
    // A leave or a quit the user started goes on by itself.
    if (!switching_ && !terminateFlag_) showReportsHome();
    return true;
  }
  // The meter is not set up until it took the data; what the user entered stays.
  ui.nFrstStrtUpSeq_$frststrt = firstStartBefore;
  // Still unsaved, so the next attempt to leave asks again.
  gv.dirty = true;
  // The cast gives null for pieces that are not a status bar, so those are passed over; the bar
  // goes back to the status it had when the wizard page opened.
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews())
    if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) bar->changeStatus(kStatusConnectedWithChecks);
  return false;
}

// Reached only after a successful save that is neither part of a leave nor of a quit. Without a
// shell the tabs are not redrawn, but the mode is set and the command still runs.
void SetupWizardStep::showReportsHome() {
  GlobalVariableClass& gv = screen::state();
  if (ScreenShell* shell = ScreenShell::shared()) shell->reDrawTabs(2);
  gv.setBCanChangeLeftNavigation(true);
  gv.setIApplicationMode(1);
  Controller::sharedController().execute(kReportCategory, kReportsHomeTag);
}
