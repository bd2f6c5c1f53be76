#pragma once
// The dose increment editor: one unit or half a unit for the meter's insulin calculator. While the
// calculator is in use the choice waits behind an access code (a setting): the code block shows,
// Save and Cancel are hidden, and only the right code opens the choice; a wrong code shows an
// error and changes nothing. Once open, Cancel puts back the meter's increment.
#include <memory>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "RadioMatrix.h"
#include "WriteBackEditor.h"

class DoseIncreView : public WriteBackEditor {
 public:
  static constexpr int kOwnTag = 12;

  explicit DoseIncreView(const kit::Rect& frame);
  ~DoseIncreView() override;

  int status() const { return status_; }
  bool locked() const { return enterCodeBlock_ && !enterCodeBlock_->isHidden(); }
  kit::RadioMatrix& doseIncrementMatrix() const { return *doseIncrementMatrix_; }
  CustomTextField& enterPasswordField() const { return *enterPasswordField_; }
  CustomButton& enterPasswordButton() const { return *enterPasswordButton_; }
  CustomLabel& enterCodeErrorLabel() const { return *enterCodeErrorLabel_; }
  CustomLabel* unlockedLabel() const { return unlockedLabel_.get(); }

  void oneUnitClick();
  void halfUnitClick();
  // The code block's button: the typed code against the setting.
  void passwordFieldLock();
  // Cancel once the choice is open: the meter's increment again, nothing unsaved.
  void doseIncrCancel();
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  int saveChanges() override;

 private:
  void setupView();
  void showChoice(bool shown);
  void selectStatus();

  int status_ = 1;
  double ruleY_ = 0;
  std::shared_ptr<CustomLabel> doseIncrementTitle_, enterCodeErrorLabel_, unlockedLabel_;
  std::shared_ptr<kit::RadioMatrix> doseIncrementMatrix_;
  std::shared_ptr<CustomBox> enterCodeBlock_;
  std::shared_ptr<CustomTextField> enterPasswordField_;
  std::shared_ptr<CustomButton> enterPasswordButton_;
};
