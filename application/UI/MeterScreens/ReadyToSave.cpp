/*
 * Lays out the last wizard page and connects its buttons to the base class, which does the saving
 * and the change of step. The page has no entries of its own, so it keeps the base class's empty
 * storeEntries() and works on what earlier steps left in the UI copy. Everything is placed
 * downwards from the step bar, each part relative to the one above it.
 */
#include "ReadyToSave.h"

#include "GlobalVariableClass.h"
#include "ScreenContext.h"

namespace {
constexpr int kTitleText = 1228, kInstructionText = 1347, kPreviousText = 1215, kSaveText = 1245;
constexpr int kTimeStepTag = 2;
constexpr double kButtonHeight = 30, kButtonWidth = 120, kTextWidth = 596;
}  // namespace

ReadyToSave::ReadyToSave(const kit::Rect& frame) : SetupWizardStep(frame, 2, kOwnTag, "ReadyToSaveScreenModel") {
  setupView();
}

void ReadyToSave::setupView() {
  GlobalVariableClass& gv = screen::state();
  const double tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  const kit::Rect panel = addStepPanel(778.0 / 846);
  const double titleHeight = gv.textTitleReadytoSaveHeight(), instructionHeight = gv.textInstructionReadytoSaveHeight();
  const kit::Rect title{tw, panel.y - tn - titleHeight, kTextWidth, titleHeight};
  addTitleAndInstruction(title, kTitleText, {tw, title.y - tn - instructionHeight, kTextWidth, instructionHeight},
                         kInstructionText);
  const double buttonY = textInstruction().frame().y - tw - kButtonHeight;
  previousButton_ = addButton({tw - 3, buttonY, kButtonWidth, kButtonHeight}, kPreviousText, true,
                              [this] { previousButtonClick(); });
  // Placed from the previous button's real frame: with a measure of 20 that one runs from 17 to
  // 137, so this one starts at 157.
  saveButton_ = addButton({previousButton_->frame().maxX() + tw, buttonY, kButtonWidth, kButtonHeight}, kSaveText, false,
                          [this] { saveButtonClick(); });
  addExitSetupButton(buttonY);
}

void ReadyToSave::previousButtonClick() {
  // Holds this page while the command may replace it on screen.
  auto keep = shared_from_this();
  goToStep(kTimeStepTag);
}

// The result is not needed here: save() itself moves on after a success and keeps the page after a
// failure.
void ReadyToSave::saveButtonClick() { save(); }
