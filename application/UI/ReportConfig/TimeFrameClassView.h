#pragma once
// The guided report set-up's time-frame step: the last one to four weeks or dates of the user's
// own, in the time-frame chooser. The buttons go on only while the chooser's choice is valid.
#include <memory>

#include "CalenderComponent.h"
#include "GuidedReportStepView.h"

class TimeFrameClassView : public GuidedReportStepView {
 public:
  explicit TimeFrameClassView(const kit::Rect& frame);

  CalenderComponent& newCalenderComponent() const { return *newCalenderComponent_; }

  void previousButtonClick() override;
  void nextButtonClick() override;
  void exitSetupButtonClick() override;
  // Leaving: the chosen time frame goes into the report settings (and the file).
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "TimeframeScreenModel"; }

  void updateReportSetting();

 private:
  std::shared_ptr<CalenderComponent> newCalenderComponent_;
};
