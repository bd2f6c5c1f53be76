#pragma once
// The report-set preference screen's main view: a header, an explanation and the report
// selection panel with all six reports for every meter. Each change of the selection rebuilds
// the report set and writes the report preferences file (through the panel); the daily
// statistics report follows the report time frame here.
#include <memory>

#include "CustomLabel.h"
#include "ReportSelectionView.h"
#include "ScreenView.h"

class ReportSetView : public ScreenMainView, public ReportSelectionDelegate {
 public:
  explicit ReportSetView(const kit::Rect& frame);

  ReportSelectionView& objReportSelection() const { return *objReportSelection_; }
  CustomLabel& labelHeader() const { return *labelHeader_; }
  CustomLabel& labelSubHeader() const { return *labelSubHeader_; }

  // The status bar's View on Screen: the report viewer, when the set holds a report.
  void viewOnScreenAction();

  // The screen may not be left while a popup of the panel is up.
  void delegateMethod(kit::View& sender) override;
  // Closes the panel's popups; the screen may always be left.
  std::optional<bool> isValidate() override;
  // Escape: closes the panel's popups, rebuilds the set, and lets the screen be left again.
  void removeCalenderAndGlucoseTargetWindows() override;
  // The screen goes: an open popup closes, the set is rebuilt and written once more.
  bool cleanUpViews() override;
  std::string screenModelName() const override { return "ReportSetModel"; }
  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  void setupView(const kit::Rect& frame);

  std::shared_ptr<CustomLabel> labelHeader_, labelSubHeader_;
  std::shared_ptr<ReportSelectionView> objReportSelection_;
};
