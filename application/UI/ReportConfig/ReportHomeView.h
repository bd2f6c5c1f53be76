#pragma once
// The reports home: the first report screen once the guided report set-up was done. Two rows
// lead on (create reports now, change the report preferences); beside them the meter box with
// the patient's name and the meter's clock, and the help box below. Building it reads the report
// preferences file, takes the patient's name from the meter and marks the set-up completed. The
// preferences row also offers the guided set-up again.
#include <memory>

#include "CustomButton.h"
#include "CustomLabel.h"
#include "ImageView.h"
#include "MeterControl.h"
#include "MeterStatusView.h"

class ReportHomeView : public MeterStatusView {
 public:
  explicit ReportHomeView(const kit::Rect& frame);

  // Create reports: a custom time frame becomes the last two weeks, counted back from today for
  // the settings and every report; then the create-reports screen (report tag 8).
  void createButtonAction();
  // The report-set preference screen (report tag 9).
  void preferenceButtonAction();
  // The meter box's button: the meter's profile (its settings for a legacy meter), or the
  // set-up wizard's first step for a meter never set up; the application goes to meter mode.
  void editProfileButtonAction();

  CustomButton& createReportButton() const { return *createReportButton_; }
  CustomButton& preferenceButton() const { return *preferenceButton_; }
  // Beside Preferences: the guided set-up, to go through the preferences step by step again.
  CustomButton& guidedSetUpButton() const { return *guidedSetUpButton_; }
  CustomLabel& labelCreateReportHeader() const { return *labelCreateReportHeader_; }
  CustomLabel& labelReportPreferenceHeader() const { return *labelReportPreferenceHeader_; }
  CustomLabel& labelDescriptionCreate() const { return *labelDescriptionCreate_; }
  CustomLabel& labelDescriptionPreference() const { return *labelDescriptionPreference_; }
  kit::ImageView& createReportIcon() const { return *createReportIcon_; }
  kit::ImageView& preferenceIcon() const { return *preferenceIcon_; }
  const std::shared_ptr<MeterControl>& objMeterView() const { return objMeterView_; }

  std::string screenModelName() const override { return "ReportHomeModel"; }

 private:
  void createAllSubViews(const kit::Rect& frame);
  std::shared_ptr<CustomLabel> makeLabel(const kit::Rect& frame, int textId, bool rowHeader);

  std::shared_ptr<kit::ImageView> createReportIcon_, preferenceIcon_;
  std::shared_ptr<CustomLabel> labelCreateReportHeader_, labelReportPreferenceHeader_;
  std::shared_ptr<CustomLabel> labelDescriptionCreate_, labelDescriptionPreference_;
  std::shared_ptr<CustomButton> createReportButton_, preferenceButton_, guidedSetUpButton_;
  std::shared_ptr<MeterControl> objMeterView_;
};
