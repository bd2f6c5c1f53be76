#pragma once
// The glucose target editor in its large form (the guided set-up's glucose step and the
// glucose-target preference screen): the custom target range (minimum and maximum), a check box
// to use the meter's weekly-pattern range instead, and the hypo threshold. Values are shown and
// typed in the meter's unit and checked while the user types; a broken rule shows its message in
// the panel's strip and keeps the user on the screen. The editor does not store the values: its
// hosts copy them (editor-to-settings copy); it posts SubViewValueChangeNotification after each
// accepted, valid change.
#include <memory>
#include <string>

#include "AlertView.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "MyCheckBox.h"
#include "View.h"

class GlucoseTargetView : public kit::View, private kit::TextFieldDelegate {
 public:
  enum Field { kMinimum = 1, kMaximum = 2, kThreshold = 3 };

  explicit GlucoseTargetView(const kit::Rect& frame);
  // Builds the panel (only the large size is offered).
  void createGlucoseTargetView(const kit::Rect& frame, bool largeSize);

  // Checks the values; shows or hides the strip. The hosts call it before leaving.
  bool isValidate();
  bool checkGlucoseValues();

  CustomTextField& customTargetMinField() const { return *fields_[0]; }
  CustomTextField& customTargetMaxField() const { return *fields_[1]; }
  CustomTextField& hypoGlycemiaField() const { return *fields_[2]; }
  CustomTextField& field(Field which) const { return *fields_[which - 1]; }
  CustomLabel& meterTargetMinLabel() const { return *meterTargetMinLabel_; }
  CustomLabel& meterTargetMaxLabel() const { return *meterTargetMaxLabel_; }
  MyCheckBox& useWeeklyMessagesTargetRange() const { return *useWeeklyMessagesTargetRange_; }
  AlertView& objAlertView() const { return *objAlertView_; }
  bool bDataIsValid() const { return bDataIsValid_; }
  bool bEditMode() const { return bEditMode_; }
  bool bEnableMode() const { return bEnableMode_; }
  void setBEnableMode(bool enable) { bEnableMode_ = enable; }
  bool bShowWeeklyTrends() const { return bShowWeeklyTrends_; }
  // The message id of the last failed check (0 after a passing one).
  int messageId() const { return messageId_; }
  // A field's value in display units as the field shows it.
  float floatValue(Field which) const;

  // The check box's action.
  void targetRangeCheckboxAction();

 private:
  class TargetField;
  void buildControls(const kit::Rect& bounds);
  void fill();
  void largeModeComponentsSettings();
  void setTargetRangeEnabled();
  std::string displayText(double mgdl) const;
  float limit(int mgdl) const;
  void showResult(bool valid);
  void unlockFields();
  void lockAllBut(CustomTextField& keep);
  Field fieldOf(const kit::TextField& field) const;
  void posted();

  void controlTextDidBeginEditing(kit::TextField& field) override;
  void controlTextDidChange(kit::TextField& field) override;
  void controlTextDidEndEditing(kit::TextField& field) override;

  bool mmol_ = false;
  char separator_ = '.';
  bool bLargeSizeMode_ = true;
  bool bShowWeeklyTrends_ = false;
  bool bEditMode_ = false;
  bool bEnableMode_ = true;
  bool bDataIsValid_ = true;
  bool bBackToCustom_ = false;
  // The field whose editing ended with wrong values: it keeps the focus until they are mended.
  const kit::TextField* lockedField_ = nullptr;
  int messageId_ = 0;
  double svMeterMin_ = 0, svMeterMax_ = 0;
  std::string accepted_[3];
  std::shared_ptr<CustomBox> box_;
  std::shared_ptr<CustomTextField> fields_[3];
  std::shared_ptr<CustomLabel> rangeLabel_, mark_, customUnit_, meterTargetMinLabel_, meterTargetMaxLabel_, meterMark_,
      meterUnit_, availability_, thresholdLabel_, thresholdUnit_, note_;
  std::shared_ptr<MyCheckBox> useWeeklyMessagesTargetRange_;
  std::shared_ptr<AlertView> objAlertView_;
};
