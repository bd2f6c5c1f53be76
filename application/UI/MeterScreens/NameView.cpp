/*
 * Lays out the name step from top to bottom and moves its entries between the editor and the UI
 * copy of the device data. Construction fills the editor from that copy; storeEntries() puts the
 * texts back, both on Next and before the exit question of the base class. The meter itself is not
 * written from here directly: that happens in the base class's save.
 */
#include "NameView.h"

#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "PatientNameFields.h"
#include "ScreenContext.h"
#include "WizardSave.h"
#include "stDeviceObject.h"

namespace {
constexpr int kTitleText = 1098, kInstructionText = 1096, kNextText = 1192;
constexpr int kTimeStepTag = 2;
constexpr double kButtonHeight = 30;
}  // namespace

NameView::NameView(const kit::Rect& frame) : SetupWizardStep(frame, 0, kOwnTag, "EnterYourNameScreenModel") {
  setupView();
  // From here on the wizard holds unsaved entries: leaving it asks.
  screen::state().dirty = true;
}

void NameView::setupView() {
  GlobalVariableClass& gv = screen::state();
  const double w = bounds().width, h = bounds().height, tw = gv.twentyPixelMeasure(), tn = gv.tenPixelMeasure();
  const kit::Rect panel = addStepPanel(0.92);
  const kit::Rect title = toKitRect(gv.mainHeaderInGuidedReportFrameSize());
  addTitleAndInstruction(title, kTitleText, {tw, title.y - tn - 40, w * 596 / 846, 40}, kInstructionText);

  // The height scales with the view: at h = 646 the editor is 202 high. It hangs one twenty-pixel
  // measure below the instruction, since y grows upwards.
  const double editorHeight = h * 202 / 646;
  const kit::Rect editor{tw, textInstruction().frame().y - tw - editorHeight, panel.width, editorHeight};
  nameControl_ = std::make_unique<NameModuleController>(editor, true);
  NameModule& name = nameControl_->nameModule();
  PatientNameFields::showIn(name, stDeviceObject::sharedDevObj());
  // The wizard does not offer hiding the name on reports.
  name.hideNameIdCheckBox().setHidden(true);
  name.hideNameIdLabel().setHidden(true);
  nameControl_->addSubviewInSuperview(*this);

  const double buttonY = editor.y - tw - kButtonHeight;
  nextButton_ = addButton({tw - 3, buttonY, gv.nextButtonWidth(), kButtonHeight}, kNextText, false,
                          [this] { nextButtonClick(); });
  addExitSetupButton(buttonY);
}

// When this is false, the base class's leave check refuses at once, without asking the question.
bool NameView::entriesValid() const { return nameModule().isValidate(); }

// The texts as the meter takes them: Windows-1252, cut to their fields, the ID to 60 bytes.
void NameView::storeEntries() {
  stDeviceObject& ui = stDeviceObject::sharedDevObj();
  for (NameModule::Field f : PatientNameFields::kFields) PatientNameFields::storeText(ui, f, nameModule().field(f).stringValue());
  ui.nLanguageID_$lang = WizardSave::correctedLanguage(ui);
}

void NameView::nextButtonClick() {
  // The entries must be in the UI copy before the next step opens, because the wizard carries them
  // from step to step there.
  storeEntries();
  // The command may replace this screen and drop the list's share in it; the local share keeps the
  // object alive until the method ends.
  auto keep = shared_from_this();
  goToStep(kTimeStepTag);
  screen::state().dirty = true;
}
