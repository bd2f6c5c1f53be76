#pragma once
// The guided report set-up's reports step: the report selection panel in its large form, the
// snapshot report chosen every time the step opens. The buttons go on only while none of the
// panel's popups is open; each rebuilds the report set first.
#include <memory>

#include "GuidedReportStepView.h"
#include "ReportSelectionView.h"

class ReportsClassView : public GuidedReportStepView, public ReportSelectionDelegate {
 public:
  explicit ReportsClassView(const kit::Rect& frame);
  ~ReportsClassView() override;

  ReportSelectionView& newReportSelectionView() const { return *newReportSelectionView_; }

  void previousButtonClick() override;
  void nextButtonClick() override;
  void exitSetupButtonClick() override;
  // The panel's popups close (and the set is rebuilt); the screen may always be left.
  std::optional<bool> isValidate() override;
  // The screen may not be left while a popup of the panel is up.
  void delegateMethod(kit::View& sender) override;
  void removeCalenderAndGlucoseTargetWindows() override;
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "ReportsScreenModel"; }

 private:
  // The panel's popups are all closed: the set is rebuilt and the set-up moves to `tag`.
  bool leaveFor(int tag);

  std::shared_ptr<ReportSelectionView> newReportSelectionView_;
};
