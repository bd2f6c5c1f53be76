/*
 * Edits one value, status_, which is 1 for one unit and 0 for half a unit. The constructor copies
 * the meter's data into the shared screen copy, setupView takes status_ from there and builds the
 * views, and the clicks work on status_ alone. saveChanges puts it into the screen copy, stages
 * that field for the meter and starts the write. If the calculator is in use, passwordFieldLock
 * has to accept the code before the choice and the status bar's buttons appear.
 */
#include "DoseIncreView.h"

#include <mutex>

#include "AppConfig.h"
#include "AppSettings.h"
#include "DeviceDataMutex.h"
#include "EditorControls.h"
#include "DecimalText.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MeterWriteStage.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

using namespace EditorControls;

namespace {

// The access code's field and the paragraph that asks for it.
constexpr int kAccessCodeName = 9783, kAccessCodeText = 2022;

std::shared_ptr<CustomLabel> boldLabel(kit::View& parent, const kit::Rect& frame, int id) {
  auto l = place(parent, std::make_shared<CustomLabel>(frame, screen::text(id)));
  l->customLabelFontforBold();
  return l;
}

}  // namespace

DoseIncreView::DoseIncreView(const kit::Rect& frame) : WriteBackEditor(frame, WriteBackPolicy{.ownTag = kOwnTag}) {
  {
    // The lock covers the copy only and is released before the views are built. The copy must come
    // first, because setupView reads the increment from it.
    std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
    stDeviceObject::sharedDevObj().copyFrom(*screen::state().readMeterData());
  }
  setupView();
}

DoseIncreView::~DoseIncreView() = default;

void DoseIncreView::setupView() {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure(), w = bounds().width;
  status_ = stDeviceObject::sharedDevObj().nDoseIncRate_$insdose;
  const kit::Rect header = toKitRect(gv.mainHeaderFrameSize());
  auto title = place(*this, std::make_shared<CustomLabel>(header, screen::text(1086)));
  title->setFont(toKitFont(gv.headerFont()));
  title->setTextColor(toKitColor(gv.headerTextColor()));
  // Falls back to 40 points when the measure is zero or negative.
  const double firstHeight = measureOr(gv.textInstructionDoseIncrementsHeight(), 40);
  double y = header.y - gv.tenPixelMeasure() - firstHeight;
  // Places two paragraphs, the second 36 points below the first, which matches its own height.
  // Only the first one's height varies, and it grows upward from its y.
  for (auto [id, height] : {std::pair{1290, firstHeight}, std::pair{1554, 36.0}}) {
    auto instruction = place(*this, std::make_shared<CustomLabel>(kit::Rect{twenty, y, 596, height}, screen::text(id)));
    instruction->setFont(toKitFont(gv.instructionTextFont()));
    instruction->setTextColor(toKitColor(gv.informativeTextColor()));
    instruction->setLineBreak(kit::LineBreak::WordWrap);
    y -= 36;
  }
  // The loop has stepped once past the second paragraph, so adding 36 returns to that paragraph's
  // bottom edge. If the first stood at 400, the second is at 364, y ends at 328, and the rule goes
  // to 364 - twenty.
  ruleY_ = y + 36 - twenty;
  auto rule = place(*this, std::make_shared<kit::View>(kit::Rect{twenty, ruleY_, w * 0.9, 1}));
  rule->setDrawHandler([](kit::View& v, kit::Graphics& g) { g.fillRect(v.bounds(), kit::Color::grey(0.8)); });
  doseIncrementTitle_ = boldLabel(*this, {twenty, ruleY_ - twenty - 20, 400, 20}, 1678);
  doseIncrementMatrix_ = place(*this, std::make_shared<kit::RadioMatrix>(kit::Point{twenty, ruleY_ - twenty - 80}, 2, 1,
                                                                          kit::Size{110, 25}));
  // Cell 0 is one unit and cell 1 is half a unit, while status_ is 1 for one unit and 0 for half,
  // so index and status run in opposite directions.
  doseIncrementMatrix_->setCellTitle(0, screen::text(1440));
  doseIncrementMatrix_->setCellTitle(1, DecimalText::shownInText(screen::text(1441)));
  doseIncrementMatrix_->setCellAction(0, [this](kit::Control&) { oneUnitClick(); });
  doseIncrementMatrix_->setCellAction(1, [this](kit::Control&) { halfUnitClick(); });
  selectStatus();

  enterCodeBlock_ = place(*this, std::make_shared<CustomBox>(kit::Rect{20, 275, 580, 180}));
  enterCodeBlock_->initializeUnicolor(kit::Color::white());
  enterCodeBlock_->setLineColor(kit::Color::grey(0.72));
  enterCodeBlock_->setBordered(true);
  boldLabel(*enterCodeBlock_, {20, 105, 350, 70}, 1832)->setLineBreak(kit::LineBreak::WordWrap);
  auto description =
      place(*enterCodeBlock_, std::make_shared<CustomLabel>(kit::Rect{20, 60, 540, 75}, screen::text(kAccessCodeText)));
  description->setLineBreak(kit::LineBreak::WordWrap);
  enterPasswordField_ = place(*enterCodeBlock_, std::make_shared<CustomTextField>(kit::Rect{20, 20, 212, 30}));
  // Named by what it takes; the paragraph that asks for the code describes it.
  enterPasswordField_->setAccessibilityLabel(screen::text(kAccessCodeName));
  enterPasswordField_->setAccessibilityDescription(screen::text(kAccessCodeText));
  enterPasswordField_->setAction([this](kit::Control&) { passwordFieldLock(); });
  enterPasswordButton_ = place(*enterCodeBlock_, std::make_shared<CustomButton>(kit::Rect{242, 20, 85, 30}));
  enterPasswordButton_->setTitle(screen::text(2052));
  enterPasswordButton_->setAction([this](kit::Control&) { passwordFieldLock(); });
  enterCodeErrorLabel_ = boldLabel(*enterCodeBlock_, {337, 15, 230, 40}, 1833);
  enterCodeErrorLabel_->setTextColor(kit::Color::rgb(0.85, 0, 0));
  enterCodeErrorLabel_->setLineBreak(kit::LineBreak::WordWrap);
  enterCodeErrorLabel_->setHidden(true);

  const bool calculatorIdle = gv.HideInsulinCalcInfo();
  showChoice(calculatorIdle);
  // The code block and the choice are never shown together: calculatorIdle shows one and hides the
  // other.
  enterCodeBlock_->setHidden(calculatorIdle);
  // There may be no status bar, hence the null test. When the calculator is idle its buttons are
  // left as they are.
  if (MyStatusBar* bar = currentStatusBar(); bar != nullptr && !calculatorIdle) {
    bar->saveToMeter_button().setHidden(true);
    bar->cancelChanges_button().setHidden(true);
  }
}

void DoseIncreView::showChoice(bool shown) {
  doseIncrementTitle_->setHidden(!shown);
  doseIncrementMatrix_->setHidden(!shown);
}

void DoseIncreView::selectStatus() {
  // Any other value from the meter, such as 2, selects neither cell, so the screen does not show
  // an increment that was not read.
  if (status_ == 1 || status_ == 0) {
    doseIncrementMatrix_->selectCellAtIndex(status_ == 1 ? 0 : 1);
  } else {
    doseIncrementMatrix_->deselectAllCells();
  }
}

// Choosing the increment already set changes nothing.
void DoseIncreView::oneUnitClick() {
  takeChoice(status_, 1);
  // Set again from status_, so the matrix shows the value held and not merely the cell that was
  // clicked.
  selectStatus();
}

void DoseIncreView::halfUnitClick() {
  takeChoice(status_, 0);
  selectStatus();
}

// Exact, letter case and blanks included; the typed code is never logged.
void DoseIncreView::passwordFieldLock() {
  // Both the field's own action and the button lead here. On a mismatch only the error label
  // changes: the choice stays hidden and the field stays open for another try.
  if (enterPasswordField_->stringValue() != AppSettings::shared().doseIncrementAccessCode()) {
    enterCodeErrorLabel_->setHidden(false);
    return;
  }
  showChoice(true);
  enterCodeErrorLabel_->setHidden(true);
  enterCodeBlock_->setHidden(true);
  // The field has just been hidden, so it gives up the keyboard if it has it; focus held by
  // another view is left alone.
  if (kit::Window* w = window(); w != nullptr && w->firstResponder() == enterPasswordField_.get()) w->makeFirstResponder(nullptr);
  // Placed 44 + 30 + 80 = 154 points below the rule, which is why setupView keeps ruleY_ in a
  // member.
  unlockedLabel_ = boldLabel(*this, {screen::state().twentyPixelMeasure(), ruleY_ - 44 - 30 - 80, 250, 30}, 2004);
  if (MyStatusBar* bar = currentStatusBar()) {
    bar->saveToMeter_button().setHidden(false);
    bar->cancelChanges_button().setHidden(false);
    // The status bar's button can outlive this editor. A weak pointer neither keeps the view alive
    // nor dangles, and a click after the view has gone does nothing.
    std::weak_ptr<kit::View> weak = shared_from_this();
    bar->cancelChanges_button().setAction([weak](kit::Control&) {
      if (auto view = std::static_pointer_cast<DoseIncreView>(weak.lock())) view->doseIncrCancel();
    });
  }
}

void DoseIncreView::doseIncrCancel() {
  // Reads the screen copy, which holds the value loaded at the start or the one last passed to
  // saveChanges.
  status_ = stDeviceObject::sharedDevObj().nDoseIncRate_$insdose;
  doseIncrementMatrix_->selectCellAtIndex(status_ == 1 ? 0 : 1);
  // With the meter's value back there is nothing left to save, so leaving through the left
  // navigation is allowed again.
  screen::state().dirty = false;
  screen::state().setBCanChangeLeftNavigation(true);
}

// The meter's own copy is not taken over the screen's: the increment alone goes out.
int DoseIncreView::saveChanges() {
  GlobalVariableClass& gv = screen::state();
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  // The screen copy is updated first: the staged value is read from it below, and a later Cancel
  // returns to it.
  ui.nDoseIncRate_$insdose = status_;
  {
    // The braces end the stage's life before writeInsDose is called; keep the staging and the
    // write in that order.
    MeterWriteStage stage({kMeterCmmdSetDoseIncrement});
    stage.device().nDoseIncRate_$insdose = ui.nDoseIncRate_$insdose;
    stage.request(MeterWriteStage::UiCopy::Kept);
  }
  return gv.writeInsDose();
}

void DoseIncreView::draw(kit::Graphics& g, const kit::Rect&) { g.fillRect(bounds(), kit::Color::white()); }
