#pragma once
// The weekly pattern editor: an on/off switch for the meter's weekly pattern and its target
// range, low and high, typed in the meter's glucose unit and stored in mg/dL (WeeklyPatternRules).
// Keys that break the typing rules are refused as they are typed; a range outside the limits or
// with low above high shows the inline alert, holds the user on the screen and is never saved
// while the pattern is on. A save writes the switch and the range (command 34).
#include <memory>
#include <optional>
#include <string>

#include "AlertView.h"
#include "AppTypes.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "WeeklyPatternRules.h"
#include "WriteBackEditor.h"

class WeeklyPatterns : public WriteBackEditor, private kit::TextFieldDelegate {
 public:
  static constexpr int kOwnTag = 11;

  explicit WeeklyPatterns(const kit::Rect& frame);

  void onoffButtonClick();
  // The range check: false sets the inline alert's text.
  bool validation();
  // Both answer the range check (always passed with the pattern off): the navigation asks only
  // isValidate, and a range that fails must hold the user here.
  std::optional<bool> isValidate() override { return validateEntries(); }
  std::optional<bool> validateEntries() override;
  bool navigationRefused() override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

  int toggleStatus() const { return toggleStatus_; }
  bool bTabEnabled() const { return bTabEnabled_; }
  double toggleBtnWidth() const { return toggleBtnWidth_; }
  CustomButton& onOffButton() const { return *onOffButton_; }
  CustomTextField& targetRangeBegin() const { return *targetRangeBegin_; }
  CustomTextField& targetRangeEnd() const { return *targetRangeEnd_; }
  CustomLabel& labelmgdl() const { return *labelmgdl_; }
  AlertView& objAlertView() const { return *objAlertView_; }

 protected:
  int saveChanges() override;
  bool readyToSave() override;

 private:
  void setupView();
  std::shared_ptr<CustomLabel> label(const kit::Rect& frame, const std::string& value, const AppFont& font);
  std::shared_ptr<CustomTextField> rangeField(const kit::Rect& frame, int mgdl);
  void assignLimitUIState();
  void controlTextDidChange(kit::TextField& field) override;
  void controlTextDidEndEditing(kit::TextField& field) override;

  WeeklyPatternRules rules_;
  int toggleStatus_ = 0;
  bool bUnitsMG_ = true;
  bool bTabEnabled_ = true;
  bool refocusing_ = false;
  double toggleBtnWidth_ = 100;
  std::string validWeeklyMin_, validWeeklyMax_;
  std::shared_ptr<CustomLabel> textTitle_, textInstruction_, textMessage_, textNote_, labelforTargetRange_,
      labelforhighphan_, labelmgdl_;
  std::shared_ptr<CustomButton> onOffButton_;
  std::shared_ptr<kit::View> line_;
  std::shared_ptr<CustomTextField> targetRangeBegin_, targetRangeEnd_;
  std::shared_ptr<AlertView> objAlertView_;
};
