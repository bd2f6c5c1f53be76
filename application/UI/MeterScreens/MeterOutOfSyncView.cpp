/*
 * Shows two clock readings in a box and writes the computer's one to the meter when Sync is
 * pressed. After the constructor, createMeterOutOfSyncView builds the parts and calls
 * setupOutOfSyncBox, which refreshes the UI copy from the last read meter data and makes both
 * texts. syncButtonAction gives sendComputerClock to a WriteBackController as the work to do and
 * receives the outcome in a callback, which either leads to the next screen or restores this one.
 * Meter data exists in two copies, and both are kept in step when the clock is staged.
 */
#include "MeterOutOfSyncView.h"

#include <mutex>

#include "AppConfig.h"
#include "Controller.h"
#include "DeviceDataMutex.h"
#include "DeviceDataWriteLink.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterClockText.h"
#include "MeterWriteStage.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ScreenContext.h"
#include "ScreenOperations.h"
#include "ScreenShell.h"
#include "WallClock.h"
#include "UIRenderer.h"
#include "WriteBackEditor.h"
#include "stDeviceObject.h"
#include "stValidate.h"

namespace {

constexpr int kBoxTitleText = 2013;
constexpr int kInstructionText = 2014;
constexpr int kMeterLabelText = 1170;
constexpr int kComputerLabelText = 2023;
constexpr int kSyncText = 2003;
constexpr int kPortuguese = 16;
constexpr int kMeterCategory = 1;
constexpr int kMeterUpdatedTag = 16;
constexpr int kOwnTag = 4;

}  // namespace

MeterOutOfSyncView::MeterOutOfSyncView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(kTitleText), screen::text(kSubTitleText),
                      screen::state().OutofSyncFooterHeight()),
      rect_(frame) {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  const double titleHeight = gv.OutofSyncheaderHeight(), subHeight = gv.OutofSyncFooterHeight();
  headerFrame() = {tw, frame.height - tw - titleHeight, gv.labelSubHeaderWidth(), titleHeight};
  subHeaderFrame() = {tw, headerFrame().y - tn - subHeight, 480, subHeight};
  // The sub-title grows by 10 at both ends: one that lay from y 500 to 540 now lies from 490 to
  // 550.
  if (gv.iRealApplicationLanguage() == kPortuguese) subHeaderFrame() = {tw, subHeaderFrame().y - 10, 480, subHeight + 20};
  placeLineAndHelp({tw, frame.height * 0.256965944272446, frame.width * 0.557919621749409, 2}, frame.width * 0.6);
  gv.setBViewCanChange(true);
}

void MeterOutOfSyncView::createMeterOutOfSyncView() {
  GlobalVariableClass& gv = screen::state();
  const double w = rect_.width, h = rect_.height, tw = gv.twentyPixelMeasure();
  // There may be no shell; the two menu items are then left alone.
  if (ScreenShell* shell = ScreenShell::shared()) {
    shell->setExportDataMenuEnableState(true);
    shell->setSaveBackUpDataMenuEnableState(true);
  }
  makeCommonParts();
  addHeaderAndLine();

  // The box's top edge ends 21 below the sub-title: with the sub-title at y 400 it lies from 175
  // to 379.
  const kit::Rect box{tw, subHeaderPosition().y - 225, 455, 204};
  outOfSyncCustomBox_ = std::make_shared<CustomBox>(box);
  outOfSyncCustomBox_->setBordered(true);
  outOfSyncCustomBox_->setShadowed(true);
  outOfSyncCustomBox_->setCornerRadii(0);
  outOfSyncCustomBox_->initializeUnicolor(kit::Color::white());
  // Must follow the creation of outOfSyncCustomBox_, because the labels and the button are added
  // to it. Only the width and height of `box` are used; positions inside count from the box's own
  // corner.
  setupOutOfSyncBox(box);
  backGroundBox().addSubview(outOfSyncCustomBox_);
  addOnlineSupport();

  objMeterView_ = addMeterBox({w * 0.657210401891253, h * 0.25, w * 0.3, h * 0.7}, MeterControl::kClockOutOfSync,
                              [this] { profileButtonAction(); });
}

// Returns the label after adding it to the box, so a caller can still change it, as the title does
// with its font and the instruction with its line break.
std::shared_ptr<CustomLabel> MeterOutOfSyncView::boxLabel(const kit::Rect& frame, const std::string& shown, bool bold) {
  GlobalVariableClass& gv = screen::state();
  auto label = std::make_shared<CustomLabel>(frame, shown);
  label->setFont(toKitFont(bold ? gv.instructionBoldTextFont() : gv.instructionTextFont()));
  label->setTextColor(toKitColor(gv.informativeTextColor()));
  outOfSyncCustomBox_->addSubview(label);
  return label;
}

void MeterOutOfSyncView::setupOutOfSyncBox(const kit::Rect& box) {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  {
    // The lock covers only the copy, so the values belong to one moment and the mutex is not held
    // while the labels are built.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    ui.copyFrom(*gv.readMeterData());
  }
  // The meter's clock type sets the style of both texts, so the two readings can be compared at a
  // glance.
  const bool twelveHour = ui.nClockType_$clktyp == 1;
  newMeterTimeAndDate_ = MeterClockText::meterTime(ui.nHour_$time, ui.nMinutes_$time, ui.nDate_$date, ui.nMonth_$date,
                                                   ui.nYear_$date, twelveHour);
  newTimeAndDate_ = MeterClockText::systemTime(wallClockNow(), twelveHour);

  const double tw = gv.twentyPixelMeasure();
  // Rows run down from the top of the box. With a height of 204 and tw 20 the title is at y 172,
  // the instruction at 112, the meter row at 82, the computer row at 65 and the button at 20.
  const kit::Rect title{tw, box.height - tw - 12, 426, 20};
  auto titleLabel = boxLabel(title, screen::text(kBoxTitleText), false);
  titleLabel->setFont(toKitFont(gv.textFontBoldWithSize16()));
  const kit::Rect instruction{title.x, title.y - 60, 426, 54};
  boxLabel(instruction, screen::text(kInstructionText), false)->setLineBreak(kit::LineBreak::WordWrap);
  const kit::Rect meterLabel{instruction.x, instruction.y - 30, 120, 18};
  boxLabel(meterLabel, screen::text(kMeterLabelText), false);
  const kit::Rect meterTime{meterLabel.x + 128, meterLabel.y, 420, 18};
  boxLabel(meterTime, newMeterTimeAndDate_, true);
  const kit::Rect computerLabel{meterLabel.x, meterLabel.y - 17, 120, 18};
  boxLabel(computerLabel, screen::text(kComputerLabelText), false);
  boxLabel({meterTime.x, computerLabel.y, 292, 18}, newTimeAndDate_, true);

  // Placed from the right edge: with a width of 455 and tw 20 it runs from 325 to 420 before it is
  // widened.
  syncButton_ = std::make_shared<CustomButton>(kit::Rect(box.width - tw - 110, computerLabel.y - 45, 95, 31));
  syncButton_->setTitle(screen::text(kSyncText));
  syncButton_->setBrownButton(false);
  syncButton_->setAction([this](kit::Control&) { syncButtonAction(); });
  // Comes after setTitle, since the width depends on the title.
  syncButton_->widenToTitle();
  outOfSyncCustomBox_->addSubview(syncButton_);
}

// The computer's clock, read once, goes into both copies; seconds are not written.
int MeterOutOfSyncView::sendComputerClock() {
  GlobalVariableClass& gv = screen::state();
  // A single reading keeps time and date together; two readings around midnight could pair 23:59
  // with the next day's date.
  const time_t now = wallClockNow();
  struct tm local {};
  localtime_r(&now, &local);
  {
    // The inner block ends the stage before writeTimeDate is called, so the send does not run
    // while the stage still exists.
    MeterWriteStage stage({kMeterCmmdSetTime, kMeterCmmdSetDate});
    for (stDeviceObject* copy : {&stage.uiCopy(), &stage.device()}) {
      copy->nHour_$time = local.tm_hour;
      copy->nMinutes_$time = local.tm_min;
      copy->nMonth_$date = local.tm_mon + 1;
      copy->nDate_$date = local.tm_mday;
      // The meter keeps two digits: a tm_year of 126 is 2026 and is stored as 26, to which
      // meterTime adds 2000 again for display.
      copy->nYear_$date = (local.tm_year + 1900) % 100;
    }
    stage.request(MeterWriteStage::UiCopy::Kept);
  }
  // The answer goes to the controller, which was started with this function as its operation.
  return gv.writeTimeDate(true);
}

void MeterOutOfSyncView::readMeterClockBack() {
  GlobalVariableClass& gv = screen::state();
  // The stage is a temporary and is gone at the end of this statement, before updateTimeDate asks
  // for the values.
  MeterWriteStage({kMeterCmmdGetTime, kMeterCmmdGetDate}).request(MeterWriteStage::UiCopy::Kept);
  gv.updateTimeDate();
}

// The save cycle of the editors, with this screen's own ends: a success shows the meter-updated
// screen without its learn-more button; a failure keeps the screen as it was (nothing unsaved to
// ask about) and reads the meter's clock again.
void MeterOutOfSyncView::syncButtonAction() {
  WriteBackPolicy policy;
  policy.ownTag = kOwnTag;
  auto controller = WriteBackController::create(
      policy, std::make_shared<DeviceDataWriteLink>(),
      WriteBackEditor::saveWindows(policy, toKitRect(screen::state().progressBarViewRectGlobal())));
  // shared_from_this needs a view that is owned by a shared_ptr, as the screen's pieces are; the
  // cast brings back this class from the base type.
  auto self = std::static_pointer_cast<MeterOutOfSyncView>(shared_from_this());
  controller->start(&MeterOutOfSyncView::sendComputerClock, [self](WriteBackController::Result result) {
    // Stored before anything else, so lastSyncResult() is right whichever branch follows.
    self->lastResult_ = result;
    GlobalVariableClass& gv = screen::state();
    NavigationController::setRepeatBlock(0);
    if (WriteBackController::succeeded(result)) {
      // MeterHasBeenUpdatedView reads this flag while it is being created, so it is off only
      // around execute and on again for later visits to that screen.
      gv.setBShowLearnMoreButton(false);
      Controller::sharedController().execute(kMeterCategory, kMeterUpdatedTag);
      gv.setBShowLearnMoreButton(true);
      return;
    }
    // These flags are shared with other screens, so they are set back here before the user carries
    // on with this one.
    gv.dirty = false;
    gv.setBCanceledOperation(false);
    gv.setBCanChangeLeftNavigation(true);
    // The view has no pointer to its status bar and finds it by type among the current pieces; the
    // cast gives null for the others.
    for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews())
      if (auto* bar = dynamic_cast<MyStatusBar*>(piece.get())) bar->changeStatus(kStatusClockDiffers);
    readMeterClockBack();
  });
  // A success replaces this screen; `self` keeps the view alive until the sync has ended.
  controller->waitWhileWindowsUp();
  // Runs after a success as well as a failure, once the wait has returned.
  ScreenOperations::resetMeterNavigationID();
}
