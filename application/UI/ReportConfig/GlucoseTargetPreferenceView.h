#pragma once
// The glucose-target preference screen's view: the large glucose target editor. Each accepted
// edit is applied to the report settings and written to the report preferences file at once.
#include <memory>

#include "GlucoseTargetView.h"
#include "PreferenceScreen.h"

class GlucoseTargetPreferenceView : public PreferenceView {
 public:
  explicit GlucoseTargetPreferenceView(const kit::Rect& frame);
  ~GlucoseTargetPreferenceView() override;

  GlucoseTargetView& objGlucoseTarget() const { return *objGlucoseTarget_; }
  CustomLabel& instructionLabel() const { return *instruction_; }

  std::optional<bool> isValidate() override { return objGlucoseTarget_->isValidate(); }
  bool updateReportObject() override;
  // Valid values reach the file also when the screen goes without a meter.
  bool cleanUpViews() override;
  void viewOnScreenAction() override;
  std::string screenModelName() const override { return "GlucoseTargetPreferenceModel"; }

 private:
  std::shared_ptr<CustomLabel> instruction_;
  std::shared_ptr<GlucoseTargetView> objGlucoseTarget_;
};
