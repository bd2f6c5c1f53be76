#pragma once
// The meal-event target popup: the before-meal and after-meal target ranges of the meal-event
// averages report, in the meter's unit, in a popup window that points at the report icon. What
// it edits and checks lives in its model (MealEventTargetsModel); this window shows the model
// and hands it what the user types. Done with valid values tells the delegate.
#include <array>
#include <functional>
#include <memory>

#include "Button.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "ImageView.h"
#include "MealEventTargetsModel.h"
#include "PopUpWindow.h"

class GlucoseTargetTriangle : public PopUpWindow, private kit::TextFieldDelegate {
 public:
  // `contentRect` in screen coordinates (400 x 200); `model` outlives the window.
  GlucoseTargetTriangle(const kit::Rect& contentRect, MealEventTargetsModel& model);

  // Done with valid values (the Done button is the sender); without one Done only hides the strip.
  void setAnDelegateObject(std::function<void(kit::View& sender)> done) { anDelegateObject_ = std::move(done); }
  // Makes the labels, fields, Done button and message strip from the model's texts.
  void createControlsForGlucoseTarget();
  // The fields show the model's texts again (after the opener put the icon's values in).
  void setValuesForValidation();

  CustomTextField& glucoseTargetMinField() const { return *fields_[MealEventTargetsModel::BeforeMealMin]; }
  CustomTextField& glucoseTargetMaxField() const { return *fields_[MealEventTargetsModel::BeforeMealMax]; }
  CustomTextField& afterMealGlucoseTargetMinField() const { return *fields_[MealEventTargetsModel::AfterMealMin]; }
  CustomTextField& afterMealGlucoseTargetMaxField() const { return *fields_[MealEventTargetsModel::AfterMealMax]; }
  CustomTextField& field(MealEventTargetsModel::Field f) const { return *fields_[f]; }
  kit::Button& editButtonForGlucoseTarget() const { return *editButtonForGlucoseTarget_; }
  CustomBox& alertBox() const { return *alertBox_; }
  CustomLabel& alertLabel() const { return *alertLabel_; }
  MealEventTargetsModel& model() const { return model_; }

  // The Done button's action.
  void editButtonForGlucoseTargetAction();

 private:
  class TargetField;
  // A field whose editing ended with a value out of range keeps the focus.
  bool holdsFocus(const CustomTextField& field) const;
  std::shared_ptr<CustomLabel> makeLabel(const kit::Rect& frame, const std::string& text);
  void makeRow(double y, int captionId, MealEventTargetsModel::Field min, MealEventTargetsModel::Field max);
  // The strip, the message and which fields may be edited, from the model.
  void showState();
  int indexOf(const kit::TextField& field) const;

  void controlTextDidBeginEditing(kit::TextField& field) override;
  void controlTextDidChange(kit::TextField& field) override;
  void controlTextDidEndEditing(kit::TextField& field) override;

  MealEventTargetsModel& model_;
  std::function<void(kit::View&)> anDelegateObject_;
  std::array<std::shared_ptr<CustomTextField>, 4> fields_;
  std::shared_ptr<kit::Button> editButtonForGlucoseTarget_;
  std::shared_ptr<CustomBox> alertBox_;
  std::shared_ptr<kit::ImageView> alertIcon_;
  std::shared_ptr<CustomLabel> alertLabel_;
  std::vector<std::shared_ptr<CustomLabel>> labels_;
};
