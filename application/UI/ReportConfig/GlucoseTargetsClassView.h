#pragma once
// The guided report set-up's glucose-targets step: the large glucose target editor. While its
// values are wrong the editor shows why and the set-up stays on the step.
#include <memory>

#include "GlucoseTargetView.h"
#include "GuidedReportStepView.h"

class GlucoseTargetsClassView : public GuidedReportStepView {
 public:
  explicit GlucoseTargetsClassView(const kit::Rect& frame);

  GlucoseTargetView& newGlucoseTargetsView() const { return *newGlucoseTargetsView_; }

  void previousButtonClick() override;
  void nextButtonClick() override;
  void exitSetupButtonClick() override;
  std::optional<bool> isValidate() override;
  // Leaving: valid targets go into the report settings (and the file); wrong ones never do.
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "GlucoseTargetsScreenModel"; }

  void updateReportSetting();

 private:
  // The editor's values are valid (its message shows when not).
  bool valid();

  std::shared_ptr<GlucoseTargetView> newGlucoseTargetsView_;
};
