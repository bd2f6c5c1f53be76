#pragma once
// What the three steps of the meter set-up wizard (name; time, date and language; ready to save)
// share: the step bar, title and instruction, the Exit Setup button and its question (Save,
// Cancel, Don't save), the shell's leave check and quitting, and the save to the meter.
//
// The save runs on the main loop through the write-back controller (progress window, 30 s
// time-out, failure alert). Only once the meter has answered without a failure does the
// application move on to the reports home with the meter counted as set up. A failure shows the
// alert and keeps the user on the step with everything collected: the UI copy keeps the
// entries, the meter still counts as not set up, and the meter link reads the meter again.
// Quitting with Save quits only after the meter took the data.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CustomButton.h"
#include "CustomGuidedMeter.h"
#include "CustomLabel.h"
#include "WriteBackEditor.h"

class SetupWizardStep : public WriteBackEditor {
 public:
  CustomGuidedMeter& newGuidedMeter() const { return *newGuidedMeter_; }
  CustomLabel& textTitle() const { return *textTitle_; }
  CustomLabel& textInstruction() const { return *textInstruction_; }
  CustomButton& exitSetupButton() const { return *exitSetupButton_; }

  // Exit Setup: the step's entries are kept, then the question is asked.
  void exitSetupButtonClick();
  void saveButtonAlertBox() override;
  void cancelButtonAlertBox() override;
  void dontSaveButtonAlertBox() override;
  // The shell's leave check (a menu, a tab, quitting): asks the question; false keeps the step.
  std::optional<bool> validateEntries() override;
  bool setTerminateFlag() override;
  bool switching() const { return switching_; }
  bool terminateFlag() const { return terminateFlag_; }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  // `step`: 0-2 on the step bar; `ownTag`: the step's meter action tag.
  SetupWizardStep(const kit::Rect& frame, int step, int ownTag, const std::string& screenModelName);

  // The step bar at the top, `widthFactor` of the step's width; answers its frame.
  kit::Rect addStepPanel(double widthFactor);
  std::shared_ptr<CustomLabel> addLabel(kit::View& parent, const kit::Rect& frame, const std::string& shown,
                                        const kit::Font& font, const kit::Color& colour);
  void addTitleAndInstruction(const kit::Rect& title, int titleId, const kit::Rect& instruction, int instructionId);
  std::shared_ptr<CustomButton> addButton(const kit::Rect& frame, int textId, bool brown, std::function<void()> action);
  // Exit Setup at height `y`, its right edge on the step bar's.
  void addExitSetupButton(double y);
  // Opens wizard page `tag` (1 name, 2 time, 3 ready to save).
  static void goToStep(int tag);

  // The step's entries into the UI copy (Next, Previous, Exit Setup, the question).
  virtual void storeEntries() {}
  // The entries may be left; the name step asks its editor.
  virtual bool entriesValid() const { return true; }
  // The save stages the meter time and date (not from the name step).
  virtual bool stagesClock() const { return true; }
  int saveChanges() override;
  // The UI copy is where the wizard keeps what the user entered: a failed save leaves it as it is.
  void saveFailed() override {}
  // The save (Save button and the Save answer); true when the meter took it.
  bool save();

 private:
  void askExitSetupQuestion();
  static void showReportsHome();

  std::shared_ptr<CustomGuidedMeter> newGuidedMeter_;
  std::shared_ptr<CustomLabel> textTitle_, textInstruction_;
  std::shared_ptr<CustomButton> exitSetupButton_;
  bool switching_ = false;
  bool terminateFlag_ = false;
};
