/*
 * Presents the reports home page: one row for creating reports, one for report preferences, and
 * the meter box at the right. Building it first loads the report settings, then lays out the rows
 * downwards, each position derived from the control above. The row buttons run report commands
 * through the Controller, while the meter box's button leads to meter mode. Fonts, colours and
 * measures come from the shared state, so a changed measure shifts what lies below it.
 */
#include "ReportHomeView.h"

#include "AppConfig.h"
#include "BundleImages.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "GuidedSetUpButton.h"
#include "KitBridge.h"
#include "LocalizedFormat.h"
#include "ScreenContext.h"
#include "UpdateReportObject.h"
#include "stDeviceObject.h"

namespace {

constexpr int kReportCategory = 2;
constexpr int kCreateReportsTag = 8, kReportSetTag = 9;
constexpr int kCreateReportsText = 1062;
// "Open %@": the button's name for a screen reader, apart from the navigation's item of that screen.
constexpr int kOpenScreenName = 9570;

}  // namespace

// The sub-header is given room for 2.2 label heights: a height of 20 makes 44.
ReportHomeView::ReportHomeView(const kit::Rect& frame)
    : MeterStatusView(frame, screen::text(1351), screen::text(1342), 2.2 * screen::state().labelSubHeaderHeight()) {
  createAllSubViews(frame);
  // Reaching this page marks the guided set-up as completed, whether or not its steps were gone
  // through.
  screen::state().setBGuidedReportCompleted(true);
}

// Makes a row's title or its description. A title is bold, size 16 and in the header colour; a
// description has the instruction font and the informative colour. The label is added to
// backGroundBox() here, so callers only keep the pointer.
std::shared_ptr<CustomLabel> ReportHomeView::makeLabel(const kit::Rect& frame, int textId, bool rowHeader) {
  GlobalVariableClass& gv = screen::state();
  auto label = std::make_shared<CustomLabel>(frame, screen::text(textId));
  label->setFont(toKitFont(rowHeader ? gv.textFontBoldWithSize16() : gv.instructionTextFont()));
  label->setTextColor(toKitColor(rowHeader ? gv.headerTextColor() : gv.informativeTextColor()));
  backGroundBox().addSubview(label);
  return label;
}

void ReportHomeView::createAllSubViews(const kit::Rect& frame) {
  GlobalVariableClass& gv = screen::state();
  {
    UpdateReportObject store;
    // The settings are read before the names are refreshed, so that the refresh works on what was
    // loaded. The block ends the store's life before the page is built.
    store.readReportSettingMrx();
    store.refreshNameInReportSetting();
  }
  // Must precede the first makeLabel, which adds to backGroundBox(), and the use of
  // subHeaderPosition() below.
  makeCommonParts();
  addHeaderAndLine();
  const double W = frame.width, H = frame.height, twenty = gv.twentyPixelMeasure();
  const double subY = subHeaderPosition().y;

  // Create reports.
  createReportIcon_ = std::make_shared<kit::ImageView>(kit::Rect{twenty, subY - 2 * twenty - 70, 70, 70},
                                                       loadBundleImage("Create_Report_Icon.png"));
  backGroundBox().addSubview(createReportIcon_);
  // Text starts 15 points right of the icon: with a twenty-point measure that is 20 + 70 + 15 =
  // 105.
  const double rowX = createReportIcon_->frame().maxX() + 15;
  // With that measure the title's top edge, 40 below the sub-header's y, lines up with the icon's:
  // for subY 500 both are at 460.
  labelCreateReportHeader_ = makeLabel({rowX, subY - 60, 0.57 * W, 20}, kCreateReportsText, true);
  labelDescriptionCreate_ = makeLabel({rowX, labelCreateReportHeader_->frame().y - gv.labelDescriptionCreateHeight(),
                                       gv.labelDescriptionCreateWidth(), gv.labelDescriptionCreateHeight()},
                                      1321, false);
  // The button is 34 high and its y is 47 below the description's, which leaves a gap of 13. A
  // taller description pushes the button and the whole preferences row down.
  createReportButton_ = std::make_shared<CustomButton>(kit::Rect{rowX, labelDescriptionCreate_->frame().y - 47, 140, 34});
  createReportButton_->setBrownButton(true);
  createReportButton_->setTitle(screen::text(kCreateReportsText));
  createReportButton_->setAccessibilityLabel(localizedFormat(screen::text(kOpenScreenName), {screen::text(kCreateReportsText)}));
  createReportButton_->setAction([this](kit::Control&) { createButtonAction(); });
  backGroundBox().addSubview(createReportButton_);

  // Report preferences.
  const double createY = createReportButton_->frame().y;
  // The second row hangs from the first row's button. Icon and title both have their top edge at
  // createY - 40, since 110 less 70 and 60 less 20 are both 40.
  preferenceIcon_ = std::make_shared<kit::ImageView>(kit::Rect{twenty, createY - 110, 70, 70},
                                                     loadBundleImage("Manage_Report_Icon.png"));
  backGroundBox().addSubview(preferenceIcon_);
  labelReportPreferenceHeader_ = makeLabel({rowX, createY - 60, 0.55 * W, 20}, 1166, true);
  // The x comes from this row's icon but equals rowX, as both icons have the same x and width.
  labelDescriptionPreference_ =
      makeLabel({preferenceIcon_->frame().maxX() + 15, labelReportPreferenceHeader_->frame().y - gv.labelDescriptionPreferenceHeight(),
                 gv.labelDescriptionPreferenceWidth(), gv.labelDescriptionPreferenceHeight()},
                1237, false);
  preferenceButton_ = std::make_shared<CustomButton>(
      kit::Rect{labelDescriptionPreference_->frame().x, labelDescriptionPreference_->frame().y - 46, 140, 34});
  preferenceButton_->setBrownButton(true);
  preferenceButton_->setTitle(screen::text(1214));
  preferenceButton_->setAction([this](kit::Control&) { preferenceButtonAction(); });
  backGroundBox().addSubview(preferenceButton_);
  // A copy of the frame is moved, so the preferences button stays where it is. From x 105 and
  // width 140 the copy goes to 265 with a measure of 20, keeping y and size.
  kit::Rect besidePreferences = preferenceButton_->frame();
  besidePreferences.x = besidePreferences.maxX() + twenty;
  guidedSetUpButton_ = makeGuidedSetUpButton(besidePreferences);
  guidedSetUpButton_->setBrownButton(true);
  backGroundBox().addSubview(guidedSetUpButton_);

  addOnlineSupport();

  // The box uses the part of the page right of the rows, about x 556 to 810 on a frame 846 wide.
  // Whether it shows the clock as out of sync is decided here, when the page is built.
  objMeterView_ = addMeterBox({556.0 / 846 * W, 0.25 * H, 0.3 * W, 0.7 * H},
                              gv.TimeDifferenceOfSystem_Meter() ? MeterControl::kClockOutOfSync : MeterControl::kNormal,
                              [this] { editProfileButtonAction(); });
}

void ReportHomeView::createButtonAction() {
  // The time frames of all reports are moved to today before the creation screen opens, so that it
  // starts from the current dates.
  UpdateReportObject().refreshTimeFrameToToday(UpdateReportObject::Reports::All);
  Controller::sharedController().execute(kReportCategory, kCreateReportsTag);
}

void ReportHomeView::preferenceButtonAction() { Controller::sharedController().execute(kReportCategory, kReportSetTag); }

void ReportHomeView::editProfileButtonAction() {
  int tag = 1;
  // The start-up value is tested first here: at 0 the tag stays 1 for a legacy meter too. A
  // nonzero value gives 6 for a legacy meter and 5 for another.
  if (stDeviceObject::sharedDevObj().nFrstStrtUpSeq_$frststrt != 0) tag = screen::state().isLegacy() ? 6 : 5;
  showMeterScreenInMeterMode(tag);
}
