#pragma once
// The profile editor: the patient's first name, middle initial, last name and patient ID as the
// meter holds them, in a large patient name panel, saved to the meter together with the meter's
// first-start flag (commands 10, 12 and 79). After a save the meter answered, the report
// settings take the new name and ID, keeping the user's choice to hide them on reports.
#include <memory>

#include "CustomLabel.h"
#include "NameModuleController.h"
#include "WriteBackEditor.h"

class Profile : public WriteBackEditor {
 public:
  static constexpr int kOwnTag = 5;

  explicit Profile(const kit::Rect& frame);

  NameModule& nameModule() const { return nameControl_->nameModule(); }
  CustomLabel& textTitle() const { return *textTitle_; }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 protected:
  int saveChanges() override;
  kit::Rect progressRect() const override;
  void saveSucceeded() override;

 private:
  void setupView();

  std::shared_ptr<CustomLabel> textTitle_;
  std::unique_ptr<NameModuleController> nameControl_;
};
