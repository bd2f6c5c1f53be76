#pragma once
// The auto-save preference screen's view: the large auto-save editor, and under it the note that
// a name and ID kept off the reports stay out of the file names too. Its choices reach the
// report preferences file when the screen is left with valid entries (a ticked box needs a
// file-name format and a folder).
#include <memory>

#include "AutoSaveView.h"
#include "CustomLabel.h"
#include "PreferenceScreen.h"

class AutoSavePreferenceView : public PreferenceView {
 public:
  explicit AutoSavePreferenceView(const kit::Rect& frame);

  AutoSaveView& objAutoSaveView() const { return *objAutoSaveView_; }
  CustomLabel& hiddenNameNote() const { return *hiddenNameNote_; }

  std::optional<bool> isValidate() override { return objAutoSaveView_->validateData(true); }
  bool updateReportObject() override;
  // Valid choices reach the file also when the screen goes without a meter.
  bool cleanUpViews() override;
  void viewOnScreenAction() override;
  std::string screenModelName() const override { return "AutoSavePreferenceModel"; }

 private:
  std::shared_ptr<AutoSaveView> objAutoSaveView_;
  std::shared_ptr<CustomLabel> hiddenNameNote_;
};
