#pragma once
// The guided report set-up's auto-save step: the large auto-save editor (on or off, the file-name
// format, the folder chosen in the open panel). A ticked box needs a format and a folder before
// the set-up moves on.
#include <memory>

#include "AutoSaveView.h"
#include "GuidedReportStepView.h"

class AutoSaveClassView : public GuidedReportStepView {
 public:
  explicit AutoSaveClassView(const kit::Rect& frame);

  AutoSaveView& newAutoSaveView() const { return *newAutoSaveView_; }

  void previousButtonClick() override;
  void nextButtonClick() override;
  void exitSetupButtonClick() override;
  std::optional<bool> isValidate() override;
  // Leaving with a meter connected: the choices go into the report settings (and the file).
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "AutoSaveScreenModel"; }

  void updateReportSetting();

 private:
  std::shared_ptr<AutoSaveView> newAutoSaveView_;
};
