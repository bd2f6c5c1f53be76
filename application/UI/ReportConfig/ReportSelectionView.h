#pragma once
// The panel of six report icons from which the user picks the reports of the report set, in
// the fixed order snapshot, modal day, logbook, daily statistics, meal-event averages, meter
// settings. Three screens host it: the report-choice step of the guided report set-up and the
// create-reports screen (`mode` YES), and the report-set preference screen (`mode` NO). The
// daily-statistics icon carries its own date range and the meal-event icon its targets, each
// edited in a popup that runs modal over the main window. What is selected and how the report
// set is rebuilt lives in ReportSelectionModel; this view shows it and hands it the clicks.
#include <array>
#include <memory>

#include "Button.h"
#include "CalenderPopUp.h"
#include "CustomBox.h"
#include "CustomLabel.h"
#include "GlucoseTargetTriangle.h"
#include "MyReportImageView.h"
#include "PopUpWindow.h"
#include "ReportSelectionModel.h"
#include "ReportSettingsEditor.h"
#include "View.h"

// The host of a panel: told when a popup is about to run and when it ended (the sender is the
// icon, the edit button or the popup's Done button).
class ReportSelectionDelegate {
 public:
  virtual ~ReportSelectionDelegate() = default;
  virtual void delegateMethod(kit::View& sender) = 0;
};

class ReportSelectionView : public kit::View, public MyReportImageViewDelegate, public ReportSettingsEditor {
 public:
  explicit ReportSelectionView(const kit::Rect& frame);
  ~ReportSelectionView() override;

  // Builds the panel (only the size of `panelFrame` is used; `iconFrame` gives the first icon's
  // x and y and every icon's width and height) and selects the icons of the stored set.
  // A legacy meter is asked of the meter link.
  void createReportSelection(const kit::Rect& panelFrame, const kit::Rect& iconFrame, bool largeSizeMode, bool mode);
  void createReportSelection(const kit::Rect& panelFrame, const kit::Rect& iconFrame, bool largeSizeMode, bool mode,
                             bool legacyMeter);

  // Rebuilding the set does not write the preferences file (guided set-up, create reports).
  void setBCreateReportsView(bool on) { model_.setBCreateReportsView(on); }
  void setBShouldPrintEnabled(bool on) { model_.setBShouldPrintEnabled(on); }
  void setDelegateObject(ReportSelectionDelegate* host) { delegateObject_ = host; }
  // Selects or deselects an icon from the host (setBSnapShotSelected: and the like).
  void setReportSelected(ReportType type, bool selected);

  void setTimeFrameForAllReports();
  // The chosen reports take the settings' time frame.
  void applyToReportSettings(CReportSettingVO&) override { setTimeFrameForAllReports(); }
  // YES when no popup is on screen (the host may leave the screen).
  bool closePopUp() const { return model_.closePopUp(); }
  // Closes the popups without their values; each icon returns to its earlier selection.
  void removeChildWindows();
  void setPrintAction() { model_.setPrintAction(); }
  // The screen is going: the set is rebuilt once more (and written on the report-set screen).
  void panelWillClose();

  bool bDailyStatiticsDisplayed() const { return model_.bDailyStatiticsDisplayed(); }
  bool bMealEventDisplayed() const { return model_.bMealEventDisplayed(); }
  ReportSelectionModel& model() { return model_; }

  // The icons and their labels (null for an icon the panel does not offer).
  MyReportImageView* icon(ReportType type) const { return icons_[indexOf(type)].get(); }
  CustomLabel* label(ReportType type) const { return labels_[indexOf(type)].get(); }
  CustomBox& reportsView() const { return *reportsView_; }
  CustomLabel* headerForReportSelectionLabel() const { return headerForReportSelectionLabel_.get(); }

  // The popups while they exist (the daily-statistics popup is kept until the next opening).
  PopUpWindow* dailyStatisticsPopUp() const { return dailyStatisticsPopUp_.get(); }
  CalenderPopUp* calenderPopUpWindow() const { return calenderPopUpWindow_.get(); }
  kit::Button* doneButtonForTimerFrame() const { return doneButtonForTimerFrame_.get(); }
  GlucoseTargetTriangle* glucoseTriangleWindowMeal() const { return glucoseTriangleWindowMeal_.get(); }

  // ---- callbacks
  void mouseEnterToView(MyReportImageView& icon) override;
  void mouseClickedInReport(MyReportImageView& icon) override;
  void dailyStatiticsEditClicked();
  void mealEventEditClicked();
  // The daily popup's Done: keeps the popup open while its dates are not valid.
  void doneButtonActionMethod(kit::View& sender);
  // The meal popup's Done with valid values.
  void doneButtonActionMethodForMealEvent(kit::View& sender);

  // The selected blue of labels and Done buttons.
  static kit::Color selectedColor() { return kit::Color::rgb(0.114, 0.549, 0.812); }

 private:
  static size_t indexOf(ReportType type) { return static_cast<unsigned>(type) - kFirstReportType; }
  void layOutIcons(const kit::Rect& panelFrame, const kit::Rect& iconFrame);
  void layOutSecondRowFrame(double iconWidth, double iconHeight);
  // Shows the model: selection, enabling, values and settings texts of the icons, label colours.
  void syncFromModel();
  void setLabelColor(ReportType type);
  void tellHost(kit::View& sender);
  // The popups: built, shown above the main window and run modal; the call returns when they end.
  void createDailyStatiCalender(MyReportImageView& icon);
  void createPopUp(MyReportImageView& icon);
  // Runs `popup` of `tile` modally; the popup is titled by the tile's report.
  void runModal(PopUpWindow& popup, MyReportImageView& tile);
  void closePopUpWindow(PopUpWindow& popup);
  // The screen rectangle of an icon.
  kit::Rect screenRectOf(const kit::View& icon) const;
  kit::Window* mainWindow() const;

  ReportSelectionModel model_;
  ReportSelectionDelegate* delegateObject_ = nullptr;
  bool bLargeSize_ = false;
  std::shared_ptr<CustomBox> reportsView_;
  std::shared_ptr<CustomLabel> headerForReportSelectionLabel_;
  std::array<std::shared_ptr<MyReportImageView>, ReportSelectionModel::kIcons> icons_;
  std::array<std::shared_ptr<CustomLabel>, ReportSelectionModel::kIcons> labels_;
  std::shared_ptr<CustomBox> secondRowFrame_;
  std::shared_ptr<CustomLabel> secondRowCaption_;
  std::unique_ptr<PopUpWindow> dailyStatisticsPopUp_;
  std::shared_ptr<CalenderPopUp> calenderPopUpWindow_;
  std::shared_ptr<kit::Button> doneButtonForTimerFrame_;
  std::shared_ptr<CustomLabel> timeFrameHeader_;
  std::unique_ptr<GlucoseTargetTriangle> glucoseTriangleWindowMeal_;
};
