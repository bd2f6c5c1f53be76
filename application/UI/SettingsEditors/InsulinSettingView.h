#pragma once
// The insulin logging editor: an on/off switch for insulin logging on the meter and the kinds of
// insulin the patient may log there (rapid-acting, always chosen, and long-acting). The check
// boxes are dimmed and disabled while logging is off; the long-acting choice keeps its value.
// A save writes both settings (command 65).
#include <memory>

#include "CustomButton.h"
#include "CustomLabel.h"
#include "MyCheckBox.h"
#include "WriteBackEditor.h"

class InsulinSettingView : public WriteBackEditor {
 public:
  static constexpr int kOwnTag = 7;

  explicit InsulinSettingView(const kit::Rect& frame);

  int toggleStatus() const { return toggleStatus_; }
  int insulinLongStatus() const { return insulinLongStatus_; }
  double toggleBtnWidth() const { return toggleBtnWidth_; }
  CustomButton& onOffButton() const { return *onOffButton_; }
  MyCheckBox& insulinRapid() const { return *insulinRapid_; }
  MyCheckBox& insulinLong() const { return *insulinLong_; }
  CustomLabel& textInsulintypetitle() const { return *textInsulintypetitle_; }
  CustomLabel& textInstructionBtnStatus() const { return *textInstructionBtnStatus_; }

  void onoffButtonClick();
  void insulinRapidChecked();
  void insulinLongChecked();
  // 94 points for the English layouts (and unknown ones), else 100.
  static double switchWidthFor(int layoutLanguage);
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  int saveChanges() override;

 private:
  void setupView();
  void showSwitchState();

  int toggleStatus_ = 0;
  int insulinRapidStatus_ = 1;
  int insulinLongStatus_ = 0;
  double toggleBtnWidth_ = 94;
  std::shared_ptr<CustomLabel> textTitle_, textInstruction_, textInstructionBtnStatus_, textInsulintypetitle_;
  std::shared_ptr<CustomButton> onOffButton_;
  std::shared_ptr<kit::View> line_;
  std::shared_ptr<MyCheckBox> insulinRapid_, insulinLong_;
};
