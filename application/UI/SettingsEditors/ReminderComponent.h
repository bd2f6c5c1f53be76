#pragma once
// The reminders editor: the meter's reminders as a list of rows (on/off switch, time, kind, text,
// move arrows, delete with undo) under a header, an add panel for a new reminder, and a text field
// over a row's or the panel's text list for a new custom text. Save to meter writes reminders,
// texts and text order; Cancel changes gives back the reminders as the meter holds them.
#include <memory>
#include <string>
#include <vector>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomComboBox.h"
#include "CustomDatePicker.h"
#include "CustomFormatterForTextFields.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "RemindersModel.h"
#include "ScrollView.h"
#include "WriteBackEditor.h"

class ReminderComponent : public WriteBackEditor, private kit::TextFieldDelegate {
 public:
  static constexpr int kOwnTag = 9;
  static constexpr double kRowPitch = 60;

  // The controls of one reminder row.
  struct Row {
    std::shared_ptr<kit::View> view;
    std::shared_ptr<CustomButton> toggle, up, down;
    std::shared_ptr<kit::Button> remove;  // the cross, or Undo while the row is marked
    std::shared_ptr<CustomDatePicker> time;
    std::shared_ptr<CustomLabel> unit;
    std::shared_ptr<CustomComboBox> kind, text;
    std::shared_ptr<CustomTextField> newText;
  };
  // The add panel's controls.
  struct AddPanel {
    std::shared_ptr<CustomBox> box;
    std::shared_ptr<CustomButton> toggle, add, cancel;
    std::shared_ptr<CustomDatePicker> time;
    std::shared_ptr<CustomLabel> unit, kindPrompt, textPrompt;
    std::shared_ptr<CustomComboBox> kind, text;
    std::shared_ptr<CustomTextField> newText;
    int status = 1;
  };

  explicit ReminderComponent(const kit::Rect& frame);
  ~ReminderComponent() override;

  const RemindersModel& model() const { return model_; }
  const std::vector<Row>& rows() const { return rows_; }
  // The add panel while it is open, else null.
  const AddPanel* addPanel() const { return panel_ ? panel_.get() : nullptr; }
  CustomButton* addRemindersButton() const { return addRemindersButton_.get(); }
  CustomLabel& emptyHint() const { return *emptyHint_; }
  CustomLabel& orderCaption() const { return *orderCaption_; }
  kit::ScrollView& scrollView() const { return *scrollView_; }
  int updatedRecords() const { return updatedRecords_; }
  // The entry of every text list that starts a new custom text.
  static std::string newTextEntry();

  void cancelChanges() override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  int saveChanges() override;
  void saveSucceeded() override;

 private:
  void setupHeader();
  void setupList();
  // Builds every row again from the model; `toTop` scrolls the list to its top.
  void arraySetup(bool toTop);
  Row makeRow(int i);
  void showRowState(int i);
  void setAddButton();
  std::vector<std::string> textListItems() const;
  std::shared_ptr<CustomDatePicker> timeField(kit::View& parent, int kind, int hour, int minute);
  void markChange();
  void setRowsEnabled(bool enabled);

  // Row actions.
  void toggleRow(int i);
  void kindChosen(int i);
  void timeChanged(int i);
  void textChosen(int i);
  void moveRow(int i, int delta);
  void deleteOrUndo(int i);
  void openRowTextField(int i);
  void addNewCustomReminder(int i, const std::string& text);

  // The add panel.
  void addingAction();
  void panelKindChosen();
  void panelTextChosen();
  void panelToggle();
  void onAddReminder();
  void onCancelReminder();
  void closePanel();
  int rowIndexOf(const kit::View* control) const;

  void controlTextDidEndEditing(kit::TextField& field) override;

  RemindersModel model_;
  int clockType_ = 0;
  int meterLanguage_ = 0;
  int updatedRecords_ = 0;
  int editingRow_ = -1;  // the row whose new-text field is open
  std::shared_ptr<CustomFormatterForTextFields> formatter_;
  std::shared_ptr<kit::View> component_;
  std::shared_ptr<CustomBox> listBox_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<CustomLabel> emptyHint_, orderCaption_;
  std::shared_ptr<CustomButton> addRemindersButton_;
  std::vector<Row> rows_;
  std::unique_ptr<AddPanel> panel_;
};
