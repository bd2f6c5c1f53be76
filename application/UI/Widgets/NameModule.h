#pragma once
// The patient name panel: first name, middle initial, last name and patient ID. Every keystroke
// is filtered twice, by the field's formatter and by the panel's own rule, and a refused one puts
// the field's last accepted text back. The panel shows the name either as four fields (the edit
// states 1, 3, 5) or as a one-line name and an ID line (the display states 0, 2, 4). The large
// panel serves the setup wizard, the profile editor and the guided name step; the small one the
// create-reports screen, where every accepted edit also goes into the report settings at once.
// The panel writes to neither the meter nor a file.
#include <functional>
#include <memory>
#include <string>

#include "CustomBox.h"
#include "CustomFormatterForTextFields.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "MyCheckBox.h"
#include "View.h"

class NameModule;
class NameModuleController;

// Told when the panel leaves its edit state (the create-reports screen).
class CreateReportNameModuleDelegate {
 public:
  virtual ~CreateReportNameModuleDelegate() = default;
  virtual void editButton(NameModule&, bool /*mode*/) {}
};

class NameModule : public kit::View, private kit::TextFieldDelegate {
 public:
  enum Field { kFirstName = 0, kMiddleName = 1, kLastName = 2, kPatientID = 3 };

  NameModule(const kit::Rect& frame, bool largeMode);

  CustomTextField& firstNameTextfield() const { return *fields_[kFirstName]; }
  CustomTextField& middleNameTextfield() const { return *fields_[kMiddleName]; }
  CustomTextField& lastNameTextfield() const { return *fields_[kLastName]; }
  CustomTextField& patientIDTextfield() const { return *fields_[kPatientID]; }
  CustomTextField& field(Field which) const { return *fields_[which]; }
  MyCheckBox& hideNameIdCheckBox() const { return *hideNameIdCheckBox_; }
  CustomLabel& hideNameIdLabel() const { return *hideNameIdLabel_; }
  CustomLabel& optionalLabelPartOne() const { return *optionalLabelPartOne_; }
  CustomLabel& optionalLabelPartTwo() const { return *optionalLabelPartTwo_; }
  CustomLabel& optionalLabelPartOnePatient() const { return *optionalLabelPartOnePatient_; }
  CustomLabel& patientIDDownLabel() const { return *downLabels_[kPatientID]; }
  CustomLabel& downLabel(Field which) const { return *downLabels_[which]; }
  CustomLabel& patientFullName() const { return *patientFullName_; }
  CustomLabel& patientIDInDoneModeLabel() const { return *patientIDInDoneModeLabel_; }
  CustomLabel& editLabel() const { return *editLabel_; }
  CustomBox& mainContainer() const { return *mainContainer_; }

  // The last accepted texts.
  const std::string& lastAccepted(Field which) const { return accepted_[which]; }
  const std::string& firstName() const { return accepted_[kFirstName]; }
  const std::string& middleName() const { return accepted_[kMiddleName]; }
  const std::string& lastName() const { return accepted_[kLastName]; }
  const std::string& patientID() const { return accepted_[kPatientID]; }

  // Shows `text` in a field as its last accepted text (a stored name put back on screen).
  void setFieldText(Field which, const std::string& text);
  void setNameModuleState(unsigned state);
  unsigned nameModuleState() const { return nameModuleState_; }
  bool bEditMode() const { return labelstate_ == 0; }
  bool bEnableMode() const { return bEnableMode_; }
  void setBEnableMode(bool enable) { bEnableMode_ = enable; }
  void setDelegate(CreateReportNameModuleDelegate* delegate) { delegate_ = delegate; }
  NameModuleController* nameModuleController() const { return nameModuleController_; }
  void setNameModuleController(NameModuleController* controller) { nameModuleController_ = controller; }

  // Switches between the edit and display states and pushes the name into the report settings.
  void editLabelClicked();
  void evaluteState();
  // Every non-empty field passes its rule and the first and last names have at most 30 characters.
  bool isValidate() const;
  // Rule 1 (names): the blank, letters and codes 161-255; rule 0 (patient ID): codes 32-127 and
  // 161-255.
  // The empty text fails.
  static bool isValidPatientString(const std::string& text, int validatorEnum);
  // A field's text as it is stored: each control character (a tab, a line end) a blank, and no
  // blank at either end (blanks inside are kept: "Jo  Ann").
  static std::string trimmedString(const std::string& text);
  // A name field of the meter (`width` Windows-1252 bytes) as a typed one is stored.
  static std::string meterField(const char* bytes, size_t width);
  // Small panel: the accepted text of `which` into the report settings' patient name.
  void updateSettings(int which);
  // Small panel: the check box's state into the report settings' hide flag.
  void storeHideFlag();

  static constexpr int kNameLimit = 30;
  static constexpr int kMiddleLimit = 1;
  static constexpr int kPatientIDLimit = 16;

 private:
  void controlTextDidBeginEditing(kit::TextField& field) override;
  void controlTextDidChange(kit::TextField& field) override;
  Field fieldOf(const kit::TextField& field) const;
  // The panel's keystroke rule for the field's whole text.
  bool passesRule(Field which, const std::string& text) const;
  int limitOf(Field which) const;
  bool present(Field which) const;
  void buildFields();
  void buildLabels();
  void showEditFields(bool show);
  void showDisplay(const std::string& fullName, bool checkBox);
  void enterEditState(unsigned state);
  void enterDisplayState(unsigned state);
  std::string idLine() const;

  bool bLargeMode_;
  unsigned labelstate_ = 0;
  unsigned nameModuleState_ = 3;
  bool bEnableMode_ = true;
  std::string accepted_[4];
  std::shared_ptr<CustomTextField> fields_[4];
  std::shared_ptr<CustomFormatterForTextFields> formatters_[4];
  std::shared_ptr<CustomLabel> downLabels_[4];
  std::shared_ptr<CustomBox> mainContainer_;
  std::shared_ptr<CustomLabel> editLabel_, topHeadingLabel_, optionalLabelPartOne_, optionalLabelPartTwo_;
  std::shared_ptr<CustomLabel> optionalLabelPartOnePatient_, patientIDInDoneModeLabel_, patientFullName_;
  std::shared_ptr<CustomLabel> hideNameIdLabel_;
  std::shared_ptr<MyCheckBox> hideNameIdCheckBox_;
  CreateReportNameModuleDelegate* delegate_ = nullptr;
  NameModuleController* nameModuleController_ = nullptr;
};
