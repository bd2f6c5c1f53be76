#pragma once
// The auto-save editor: auto-save on or off, one of four file-name formats with the name it gives
// today shown under the list, and the folder chosen in the open panel. A ticked box needs a
// format and a folder; until it has them the message shows in the panel. Large (the guided
// set-up's auto-save step and the auto-save preference screen): the screen may not be left
// meanwhile. Small (the create-reports screen): the screen's two report buttons are off
// meanwhile, every change is stored in the report settings at once, and the sample name follows
// the patient name typed on that screen.
#include <memory>
#include <string>
#include <vector>

#include "AlertView.h"
#include "AutoSaveEditor.h"
#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomComboBox.h"
#include "CustomLabel.h"
#include "MyCheckBox.h"
#include "View.h"

class AutoSaveView : public kit::View, public AutoSaveEditor {
 public:
  explicit AutoSaveView(const kit::Rect& frame);
  ~AutoSaveView() override;
  void setAllStringValues();
  void createAutoSave(const kit::Rect& frame, bool largeSize);

  // The screens' check: (large size only) a ticked box needs a format and a folder; with `show`
  // a failure shows its message.
  bool validateData(bool show);
  // The check run after every change: sets the auto-save error flag and whether the screen may
  // be left.
  bool localValidateData(bool show);
  // Composes and shows the name format `format` gives today.
  void createFileNameFormat(int format);
  void storeAllData();
  // The small editor after a name edit: the sample is composed again from the stored name.
  void updateAutoSave() override;
  bool bLargeSizeMode() const { return bLargeSizeMode_; }

  MyCheckBox& autoSaveCheckBox() const { return *autoSaveCheckBox_; }
  CustomComboBox& comboBoxInAutoSave() const { return *comboBoxInAutoSave_; }
  CustomButton& chooseButton() const { return *chooseButton_; }
  CustomLabel& selectedFileFormat() const { return *selectedFileFormat_; }
  CustomLabel& saveLocationUserInputLabel() const { return *saveLocationUserInputLabel_; }
  CustomLabel& saveLocationLabel() const { return *saveLocationLabel_; }
  AlertView& objAlertView() const { return *objAlertView_; }
  const std::string& selectedPathString() const { return selectedPathString_; }
  const std::string& fileNameFormatLabelUserInputLabelString() const { return fileNameFormatLabelUserInputLabelString_; }
  bool bEditMode() const { return bEditMode_; }
  bool bEnableMode() const { return bEnableMode_; }
  void setBEnableMode(bool enable) { bEnableMode_ = enable; }
  int messageId() const { return messageId_; }

  void checkBoxClicked();
  void comboBoxAction();
  void chooseButtonClicked();

 private:
  void buildControls(const kit::Rect& bounds);
  void placeSmallControls(const kit::Rect& bounds);
  void setAutosaveCheckBoxState(bool ticked);
  bool hasFolder() const { return !selectedPathString_.empty() && selectedPathString_ != " "; }
  int selectedFormat() const;
  void showFolder();

  bool bLargeSizeMode_ = true;
  bool bEditMode_ = false;
  bool bEnableMode_ = true;
  bool bConfigured_ = false;
  int messageId_ = 0;
  std::string selectedPathString_;
  std::string fileNameFormatLabelUserInputLabelString_;
  std::vector<std::string> dataSourceArray_;
  std::shared_ptr<CustomBox> autoSaveOuterBox_;
  std::shared_ptr<MyCheckBox> autoSaveCheckBox_;
  std::shared_ptr<CustomLabel> autoSaveOptionLabel_, fileNameFormatLabel_, saveLocationLabel_, saveLocationUserInputLabel_, selectedFileFormat_;
  std::shared_ptr<CustomButton> chooseButton_;
  std::shared_ptr<CustomComboBox> comboBoxInAutoSave_;
  std::shared_ptr<AlertView> objAlertView_;
};
