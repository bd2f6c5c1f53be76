#pragma once
// The glucose target editor: the custom target range (minimum and maximum), the choice of the
// meter's weekly-pattern range instead, and the hypo threshold. Large (the guided set-up's
// glucose step and the glucose-target preference screen): a check box chooses the meter's range.
// Small (the create-reports screen): two radio buttons choose the range (a label stands in for
// them when the meter's weekly pattern is off), the chosen range type is stored at once, and the
// screen's two report buttons follow each check. Values are shown and typed in the meter's unit
// and checked while the user types; a broken rule shows its message in the panel's strip and
// keeps the user on the screen. The editor does not store the values: its hosts copy them
// (editor-to-settings copy); it posts SubViewValueChangeNotification after each accepted, valid
// change.
#include <memory>
#include <string>

#include "AlertView.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "MyCheckBox.h"
#include "RadioMatrix.h"
#include "View.h"

class GlucoseTargetView : public kit::View, private kit::TextFieldDelegate {
 public:
  enum Field { kMinimum = 1, kMaximum = 2, kThreshold = 3 };

  explicit GlucoseTargetView(const kit::Rect& frame);
  // Builds the panel in its large or small size.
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
  // Small panel: the range choice (null when the meter's weekly pattern is off), the read-only
  // range shown while the custom range is not being edited, and the heading.
  kit::RadioMatrix* myMatrix() const { return myMatrix_.get(); }
  CustomLabel* customRangeGlucoseValuesLabel() const { return customRangeGlucoseValuesLabel_.get(); }
  CustomLabel* headerLabel() const { return header_.get(); }
  // Beside the range choice (null without it).
  CustomLabel* secondRowLabel() const { return secondRowLabel_.get(); }
  bool bLargeSizeMode() const { return bLargeSizeMode_; }
  bool bCustomSelected() const { return bCustomSelected_; }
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
  // The small panel's radio buttons.
  void customTargetRangeRadioButtonAction();
  void meterTargetRangeRadioButtonAction();

 private:
  class TargetField;
  void buildControls(const kit::Rect& bounds);
  void buildSmallControls(const kit::Rect& bounds);
  void nameFields();
  void smallModeComponentsSettings();
  void setMeterSelectedState(bool meter);
  void setCustomTargetRangeStatus(bool editable);
  static void widenToText(CustomLabel& label);
  // Makes a wrapping label as tall as its text at its width, keeping its top edge.
  static void deepenToText(CustomLabel& label);
  void placeMeterRange();
  std::string rangeText(double low, double high) const;
  // A label in the panel's box, in the informative colour.
  std::shared_ptr<CustomLabel> addLabel(const kit::Rect& frame, const std::string& text, const kit::Font& font);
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
  bool bCustomSelected_ = true;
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
  std::shared_ptr<CustomLabel> header_, customRangeGlucoseValuesLabel_, matrixStandIn_, secondRowLabel_;
  std::shared_ptr<kit::RadioMatrix> myMatrix_;
  std::shared_ptr<CustomBox> separatorBox_;
  std::shared_ptr<AlertView> objAlertView_;
};
