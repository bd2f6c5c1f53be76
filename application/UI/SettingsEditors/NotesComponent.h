#pragma once
// The notes editor: the notes switch under the title, then the meter's notes as rows (the text,
// Edit/Done, Cancel while editing, move arrows past notes marked for deletion, delete with undo)
// and an add panel while there is room. Save to meter writes the notes, renumbered, and the
// switch. Opening Edit or Add keeps earlier unsaved changes marked; Save waits for the edit.
#include <memory>
#include <string>
#include <vector>

#include "CustomBox.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "CustomTextField.h"
#include "NotesModel.h"
#include "ScrollView.h"
#include "WriteBackEditor.h"

class NotesComponent : public WriteBackEditor, private kit::TextFieldDelegate {
 public:
  static constexpr int kOwnTag = 8;

  struct Row {
    std::shared_ptr<kit::View> view;
    std::shared_ptr<CustomBox> box;
    std::shared_ptr<CustomTextField> field;
    std::shared_ptr<CustomButton> edit, cancel, up, down;
    std::shared_ptr<kit::Button> remove;  // the cross, or Undo while the note is marked
  };
  struct AddPanel {
    std::shared_ptr<CustomBox> box;
    std::shared_ptr<CustomTextField> field;
    std::shared_ptr<CustomButton> add, cancel;
  };

  explicit NotesComponent(const kit::Rect& frame);
  ~NotesComponent() override;

  const NotesModel& model() const { return model_; }
  const std::vector<Row>& rows() const { return rows_; }
  const AddPanel* addPanel() const { return panel_.get(); }
  CustomButton* addButton() const { return addButton_.get(); }
  CustomButton& toggleButton() const { return *toggleButton_; }
  int toggleStatus() const { return toggleStatus_; }
  int editingRow() const { return editingRow_; }
  kit::ScrollView& scrollView() const { return *scrollView_; }

  void cancelChanges() override;
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  int saveChanges() override;
  // Not while a note is open: its text is not taken yet.
  bool readyToSave() override { return editingRow_ < 0 && !panel_; }
  void saveSucceeded() override;

 private:
  void setupHeader();
  void setupList();
  void arraySetup();
  Row makeRow(int i);
  void showRowState(int i);
  void showToggle();
  std::shared_ptr<CustomTextField> noteField(const kit::Rect& frame);
  // Add, Edit or a row's Cancel open: the status bar, navigation and quitting wait.
  void setEditing(bool editing);
  int rowIndexOf(const kit::View* control) const;

  void toggleNotes();
  void addingAction();
  void addNote();
  void cancelAdd();
  void editOrDone(int i);
  void cancelEdit(int i);
  void deleteOrUndo(int i);
  void moveRow(int i, int delta);

  void controlTextDidChange(kit::TextField& field) override;

  NotesModel model_;
  int toggleStatus_ = 1;
  int editingRow_ = -1;
  std::shared_ptr<CustomButton> toggleButton_;
  std::shared_ptr<kit::View> component_;
  std::shared_ptr<CustomBox> listBox_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<CustomLabel> caption_;
  std::shared_ptr<CustomButton> addButton_;
  std::vector<Row> rows_;
  std::unique_ptr<AddPanel> panel_;
};
