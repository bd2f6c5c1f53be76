#pragma once
// The main view of the create-reports screen: the heading, the patient name (left) and the time
// frame (right) under it, the report icons across the middle, and the glucose targets (left) and
// auto-save (right) at the bottom. It coordinates the modules' enable flags, checks that reports
// may start and hands the choices over to the report settings.
//
// The glucose-target and auto-save modules come from moduleMakers() (the small editors by
// default); a maker left empty leaves its module out, and the stored values are used as they are.
#include <functional>
#include <memory>

#include "CreateReportsModule.h"
#include "CustomButton.h"
#include "CustomLabel.h"
#include "NameModuleController.h"
#include "ReportSelectionView.h"
#include "ScreenView.h"
#include "TimeFrameComponentCreateReports.h"

class CreateReportsView : public ScreenMainView,
                          public CreateReportNameModuleDelegate,
                          public CreateReportTimeFrameDelegate,
                          public ReportSelectionDelegate {
 public:
  using ModuleMakers = CreateReportsModuleMakers;
  static ModuleMakers& moduleMakers();

  explicit CreateReportsView(const kit::Rect& frame);
  ~CreateReportsView() override;

  // Builds the heading and the modules.
  void createReports();

  // ---- module coordination
  void setAllFrameMode(bool enable);
  void editButton(NameModule& module, bool mode) override;
  void editButton(TimeFrameComponentCreateReports& module, bool mode) override;
  // A module made elsewhere left its edit state (mode 0) or entered it.
  void editButton(CreateReportsModule& module, int mode);
  // The report icons panel opened or closed a popup.
  void delegateMethod(kit::View& sender) override;
  // A popup was cancelled or the popup windows were removed.
  void changeAllReportModuleState();

  // The start check of both buttons: the screen may change, no popup is open, every module is
  // enabled and a report is chosen; then the choices go into the report settings and the set
  // is rebuilt. NO (nothing shown) when reports may not start.
  bool canStartRenderReport();

  // ---- the screen validation protocol
  std::optional<bool> isValidate() override;
  bool cleanUpViews() override;
  void removeCalenderAndGlucoseTargetWindows() override;
  std::string screenModelName() const override { return "CreateReportsModel"; }

  NameModuleController& objNameController() const { return *objNameController_; }
  ReportSelectionView& objReportSelectionView() const { return *objReportSelectionView_; }
  TimeFrameComponentCreateReports& objTimeFrameComponent() const { return *objTimeFrameComponent_; }
  CreateReportsModule* objGlucoseTargetView() const { return objGlucoseTargetView_.get(); }
  CreateReportsModule* objAutoSaveView() const { return objAutoSaveView_.get(); }
  CustomLabel& headerLabel() const { return *headerLabel_; }
  // The way into the guided set-up; null once the report preferences were set up.
  CustomButton* guidedSetUpButton() const { return guidedSetUpButton_.get(); }

  void draw(kit::Graphics& g, const kit::Rect& dirty) override;

 private:
  void createHeader();
  void refreshTimeFrame();
  void createReportSelection(const kit::Rect& frame);
  void createNameModule(const kit::Rect& frame, bool fromViewer);
  std::vector<CreateReportsModule*> otherModules() const;
  bool popupShown() const;

  std::shared_ptr<CustomLabel> headerLabel_;
  std::shared_ptr<CustomButton> guidedSetUpButton_;
  std::unique_ptr<NameModuleController> objNameController_;
  std::shared_ptr<ReportSelectionView> objReportSelectionView_;
  std::shared_ptr<TimeFrameComponentCreateReports> objTimeFrameComponent_;
  std::shared_ptr<CreateReportsModule> objGlucoseTargetView_, objAutoSaveView_;
};
