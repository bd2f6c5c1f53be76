#pragma once
// The time-frame preference screen's view: the time-frame chooser with its four presets. Leaving
// the screen applies the choice, counted back from today, to the settings and every report of
// the set, and writes the report preferences file.
#include <memory>

#include "CalenderComponent.h"
#include "PreferenceScreen.h"

class TimeFramePreferenceView : public PreferenceView {
 public:
  explicit TimeFramePreferenceView(const kit::Rect& frame);

  CalenderComponent& objCalenderComponent() const { return *objCalenderComponent_; }

  bool updateReportObject() override;
  // The choice is kept also when the screen goes without a meter (the shell then skips
  // updateReportObject).
  bool cleanUpViews() override;
  void viewOnScreenAction() override;
  std::string screenModelName() const override { return "TimeFramePreferenceModel"; }

 private:
  std::shared_ptr<CalenderComponent> objCalenderComponent_;
  bool applied_ = false;
};
