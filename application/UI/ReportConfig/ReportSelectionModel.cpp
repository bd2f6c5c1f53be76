/*
 * Keeps the report icons as a working copy of the stored report set and turns them back into a
 * fresh set after changes. createReportSelection loads the icons from the settings and comes
 * first; clicks and popups then alter the icons, and setTimeFrameForAllReports replaces the stored
 * set with one built from them. A click that opens a popup leaves its rebuild pending until Done
 * or Escape. The exact mg/dL meal targets are held in the shared GlobalVariableClass state, beside
 * the values shown for them, so that a rebuild in mmol can give back unchanged ones.
 */
#include "ReportSelectionModel.h"

#include <cmath>

#include "AppConfig.h"
#include "AppConfiguration.h"
#include "CReportSettingVO.h"
#include "GlobalVariableClass.h"
#include "LocalizedFormat.h"
#include "ReportPreferencesPath.h"
#include "ScreenContext.h"
#include "ShortDateFormat.h"
#include "UpdateReportObject.h"

namespace {

Date dateOf(const CMRXDate& date) {
  Date made;
  made.setDay(date.m_iday);
  made.setMonth(date.m_imonth);
  made.setYear(date.m_iyear);
  return made;
}

// The constructor takes the month before the day: 14 March goes in as 3, 14 and then the year.
CMRXDate calendarDateOf(const Date& date) { return CMRXDate(date.month(), date.day(), date.year()); }

bool isMeal(ReportType type) { return type == ReportType::MealEventAverages; }
bool isDaily(ReportType type) { return type == ReportType::DailyStatistics; }

}  // namespace

ReportSelectionModel::ReportSelectionModel() : ReportSelectionModel(CReportSettingVO::Instance()) {}

// An icon's type follows from its position, which lets indexOf find it by subtraction. The hooks
// start with defaults, so the model runs without a view; the write hook asks for the preferences
// path anew at each call.
ReportSelectionModel::ReportSelectionModel(CReportSettingVO& settings) : settings_(settings) {
  for (size_t i = 0; i < icons_.size(); ++i) icons_[i].type = static_cast<ReportType>(kFirstReportType + i);
  hooks_.writePreferences = [this] {
    UpdateReportObject(settings_, screen::state(), reportPreferencesPath()).reportSettingWrite();
  };
  hooks_.viewOnScreenButtonState = [](int) {};
  hooks_.printMenuEnabled = [](bool) {};
  hooks_.disableStatusBarButtons = [] {};
  hooks_.today = [] { return CMRXDate::today(); };
}

ReportSelectionModel::~ReportSelectionModel() = default;

// An id outside the report types falls back to position 0. The result can therefore index icons_
// without a check, but such a caller gets the first icon.
size_t ReportSelectionModel::indexOf(ReportType type) {
  const unsigned id = static_cast<unsigned>(type);
  return isReportType(id) ? id - kFirstReportType : 0;
}

std::string ReportSelectionModel::dayCountText(const CMRXDate& start, const CMRXDate& end) {
  return dayCountText(AppConfig::sharedConfigFile().getValueOfKey(kDayCountText), start, end);
}

// Both ends count, hence the added 1: 1 March to 14 March is a difference of 13 and gives 14, and
// a single day gives 1.
std::string ReportSelectionModel::dayCountText(std::string_view text, const CMRXDate& start, const CMRXDate& end) {
  // Calendar days: no time zone can move either end.
  const long long days = CMRXDate::civilDays(end.m_iyear, end.m_imonth, end.m_iday) -
                         CMRXDate::civilDays(start.m_iyear, start.m_imonth, start.m_iday) + 1;
  return localizedFormat(text, {std::to_string(days)});
}

void ReportSelectionModel::createReportSelection(bool largeSizeMode, bool mode, bool legacyMeter) {
  mode_ = mode;
  bLargeSize_ = largeSizeMode;
  bCreateReportsView_ = false;
  bDoNotDisableIconAfterEditSelected_ = false;
  // The present flags have to be settled before the stored set is read below, since
  // setAllReportsInitialState skips icons that are not offered.
  for (Icon& icon : icons_) {
    icon.present = !(mode && legacyMeter && (isMeal(icon.type) || icon.type == ReportType::MeterSettings));
    icon.selected = false;
    icon.enabled = true;
  }
  setAllReportsInitialState();
  setMealValuesToGlobal();
}

// Selects the icon of each offered report in the stored set and copies its dates or targets. The
// set itself stays as it is until the next rebuild.
void ReportSelectionModel::setAllReportsInitialState() {
  const bool firstTime = settings_.isFirstTime();
  if (firstTime) settings_.setFirstTime(0);
  bool anySelected = false;
  const auto set = settings_.getReportSet();
  // Reports fill the slots from 0 without gaps, so the first empty slot ends the loop.
  for (int slot = 0; set && slot < CReportSetVO::kSlots && set->getReportSet(slot); ++slot) {
    const CReportVO& report = *set->getReportSet(slot);
    const unsigned id = report.getReportType();
    if (!isReportType(id)) continue;
    Icon& icon = iconOf(static_cast<ReportType>(id));
    if (!icon.present) continue;
    icon.selected = true;
    if (isDaily(icon.type)) {
      dailyStatReportState_ = 1;
      // The report's own range wins; without one the settings' time frame stands in, and with
      // neither the icon keeps its dates and text.
      const CTimeFrameVO* frame = report.getTimeFrame() ? report.getTimeFrame().get() : settings_.getTimeFrame().get();
      if (frame) {
        icon.startDate = dateOf(frame->getStartDate());
        icon.endDate = dateOf(frame->getEndDate());
        icon.settingsLabel = dayCountText(frame->getStartDate(), frame->getEndDate());
      }
    } else if (isMeal(icon.type)) {
      mealEventReportState_ = 1;
      // The conversion takes whole mg/dL, so a fraction is cut off first: 70.9 is converted as 70.
      const auto shown = [](double mgdl) { return screen::state().convertMgdlToMmol(static_cast<int>(mgdl)); };
      const bool mmol = screen::state().displaysMmol();
      icon.postMealMinValue = mmol ? shown(report.beforeMealMin) : static_cast<float>(report.beforeMealMin);
      icon.postMealMaxValue = mmol ? shown(report.beforeMealMax) : static_cast<float>(report.beforeMealMax);
      icon.afterMealGlucoseMinValue = mmol ? shown(report.afterMealMin) : static_cast<float>(report.afterMealMin);
      icon.afterMealGlucoseMaxValue = mmol ? shown(report.afterMealMax) : static_cast<float>(report.afterMealMax);
    }
    // On first use a report taken from the set is marked as configured for both layouts; later
    // only the flag of the current layout, large or small, is set.
    if (firstTime || bLargeSize_) settings_.setReportConfigured(id, 1);
    if (firstTime || !bLargeSize_) settings_.setReportConfiguredSmall(id, 1);
    anySelected = true;
  }
  // A panel with nothing selected starts with the snapshot report. This also covers a stored set
  // whose reports are not offered for this meter.
  if (!anySelected) {
    iconOf(ReportType::Snapshot).selected = true;
    settings_.setReportConfigured(static_cast<unsigned>(ReportType::Snapshot), 1);
    settings_.setReportConfiguredSmall(static_cast<unsigned>(ReportType::Snapshot), 1);
  }
  setPrintAction();
}

// Does nothing in mg/dL, where the icon values need no conversion, and nothing once the targets of
// a stored report were taken.
void ReportSelectionModel::setMealValuesToGlobal() {
  GlobalVariableClass& gv = screen::state();
  if (!gv.displaysMmol() || bFirstTimeForMeal_) return;
  const auto& set = settings_.getReportSet();
  const auto meal = set ? set->getReportSet(static_cast<unsigned>(ReportType::MealEventAverages), true) : nullptr;
  // The mg/dL targets and the values shown for them: an unchanged shown value keeps its exact
  // mg/dL target when the set is rebuilt. They are the meal-event report's, else the ones a
  // fresh popup starts from.
  const auto keep = [&](double mgdl, void (GlobalVariableClass::*setMgdl)(const float&),
                        void (GlobalVariableClass::*setShown)(const float&)) {
    // Both values come from the same whole number, so the pair stays consistent: 70.9 is kept as
    // 70 together with the conversion of 70.
    const int whole = static_cast<int>(mgdl);
    (gv.*setMgdl)(static_cast<float>(whole));
    (gv.*setShown)(gv.convertMgdlToMmol(whole));
  };
  using Field = MealEventTargetsModel::Field;
  const AppConfiguration& config = AppConfiguration::sharedConfigFile();
  const auto target = [&](double CReportVO::*stored, Field field) {
    return meal ? (*meal).*stored : MealEventTargetsModel::defaultTarget(config, field);
  };
  keep(target(&CReportVO::beforeMealMin, Field::BeforeMealMin), &GlobalVariableClass::setM_nBeforeMealMinTargetInMgdl,
       &GlobalVariableClass::setM_nBeforeMealMinTargetFromMgdl);
  keep(target(&CReportVO::beforeMealMax, Field::BeforeMealMax), &GlobalVariableClass::setM_nBeforeMealMaxTargetInMgdl,
       &GlobalVariableClass::setM_nBeforeMealMaxTargetFromMgdl);
  keep(target(&CReportVO::afterMealMin, Field::AfterMealMin), &GlobalVariableClass::setM_nAfterMealMinTargetInMgdl,
       &GlobalVariableClass::setM_nAfterMealMinTargetFromMgdl);
  keep(target(&CReportVO::afterMealMax, Field::AfterMealMax), &GlobalVariableClass::setM_nAfterMealMaxTargetInMgdl,
       &GlobalVariableClass::setM_nAfterMealMaxTargetFromMgdl);
  // Set only when a report supplied the targets. While defaults are in use, a later call can still
  // pick up a report that a rebuild has since put in the set.
  if (meal) bFirstTimeForMeal_ = true;
}

// The small layout leaves the configured flag alone, and an icon that is not offered is ignored.
// The report set is not rebuilt here.
void ReportSelectionModel::setSelected(ReportType type, bool selected) {
  Icon& icon = iconOf(type);
  if (!icon.present) return;
  icon.selected = selected;
  if (bLargeSize_) settings_.setReportConfigured(static_cast<unsigned>(type), selected);
}

void ReportSelectionModel::setAllReportsEnabled(bool enabled) {
  for (Icon& icon : icons_) icon.enabled = enabled;
}

ReportSelectionModel::Popup ReportSelectionModel::mouseClickedInReport(ReportType type) {
  Icon& icon = iconOf(type);
  if (!icon.present || !icon.enabled) return Popup::None;
  bool selected = !icon.selected;
  Popup popup = Popup::None;
  if (isMeal(type)) {
    // Has to come before the rebuild at the end of the click, which may drop the meal-event report
    // that holds the exact targets.
    setMealValuesToGlobal();
    setSelected(type, selected);
    // Marks the selection as unconfirmed: if the popup is left with Escape, removeChildWindows
    // finds 0 and deselects the icon. Done sets it to 1.
    mealEventReportState_ = 0;
    if (selected) popup = openMealEventPopUp();
  } else if (isDaily(type)) {
    // An edit click sets this flag; the next click on the icon uses it up, keeping the icon
    // selected and opening no popup.
    if (bDoNotDisableIconAfterEditSelected_) selected = true;
    setSelected(type, selected);
    dailyStatReportState_ = 0;
    // Only the hosts that edit the daily range (mode YES) open its popup on a click.
    if (selected && mode_ && !bDoNotDisableIconAfterEditSelected_) popup = openDailyStatisticsPopUp();
    bDoNotDisableIconAfterEditSelected_ = false;
  } else {
    setSelected(type, selected);
  }
  // With a popup open the rebuild has to wait, or the report would enter the set with dates or
  // targets not yet confirmed.
  if (popup == Popup::None) {
    finishClick();
  } else {
    clickWaitsForPopUp_ = true;
  }
  return popup;
}

// Unlike a click, an edit leaves the earlier state and clickWaitsForPopUp_ alone. Escape thus
// brings back the last confirmed selection, and the end of the popup rebuilds the set without the
// print and error checks.
ReportSelectionModel::Popup ReportSelectionModel::dailyStatiticsEditClicked() {
  if (!mode_ || !closePopUp()) return Popup::None;
  bDoNotDisableIconAfterEditSelected_ = true;
  return openDailyStatisticsPopUp();
}

ReportSelectionModel::Popup ReportSelectionModel::mealEventEditClicked() {
  if (!closePopUp() || !icon(ReportType::MealEventAverages).present) return Popup::None;
  return openMealEventPopUp();
}

// Disables the icons so that no click opens a second popup. The popup model stays after closing
// until the next opening replaces it, so bDailyStatiticsDisplayed_, not the pointer, tells whether
// the popup is open.
ReportSelectionModel::Popup ReportSelectionModel::openDailyStatisticsPopUp() {
  setAllReportsEnabled(false);
  calenderPopUp_ = std::make_unique<CalenderPopUpModel>(settings_, ShortDateFormat(screen::state()), hooks_.today());
  bDailyStatiticsDisplayed_ = true;
  return Popup::DailyStatistics;
}

ReportSelectionModel::Popup ReportSelectionModel::openMealEventPopUp() {
  setAllReportsEnabled(false);
  GlobalVariableClass& gv = screen::state();
  mealEventPopUp_ = std::make_unique<MealEventTargetsModel>(gv.displaysMmol(),
                                                            static_cast<char>(GlobalVariableClass::decimalSeparatorChar()));
  mealEventPopUp_->createControlsForGlucoseTarget(settings_, AppConfiguration::sharedConfigFile());
  const Icon& meal = icon(ReportType::MealEventAverages);
  // The controls were just filled from the settings; values the icon already carries replace them.
  // A zero after-meal minimum stands for an icon without targets and decides for all four.
  if (meal.afterMealGlucoseMinValue != 0) {
    mealEventPopUp_->setValue(MealEventTargetsModel::BeforeMealMin, meal.postMealMinValue);
    mealEventPopUp_->setValue(MealEventTargetsModel::BeforeMealMax, meal.postMealMaxValue);
    mealEventPopUp_->setValue(MealEventTargetsModel::AfterMealMin, meal.afterMealGlucoseMinValue);
    mealEventPopUp_->setValue(MealEventTargetsModel::AfterMealMax, meal.afterMealGlucoseMaxValue);
  }
  bMealEventDisplayed_ = true;
  return Popup::MealEvent;
}

bool ReportSelectionModel::dailyStatisticsDone() {
  if (!bDailyStatiticsDisplayed_ || !calenderPopUp_) return false;
  if (!calenderPopUp_->updateDates()) {
    calenderPopUp_->showAlert();
    return false;
  }
  // Only dates that were taken count as the icon's earlier state for a later Escape.
  dailyStatReportState_ = 1;
  Icon& daily = iconOf(ReportType::DailyStatistics);
  // Dereferencing both dates relies on updateDates having succeeded above.
  const CMRXDate start = *calenderPopUp_->theStartDate(), end = *calenderPopUp_->theEndDate();
  daily.startDate = dateOf(start);
  daily.endDate = dateOf(end);
  daily.settingsLabel = dayCountText(start, end);
  bDailyStatiticsDisplayed_ = false;
  setAllReportsEnabled(true);
  // Runs after the icon took the dates, because in mode YES the rebuild reads the range from the
  // icon, not from the popup.
  setTimeFrameForAllReports();
  finishClickAfterPopUp();
  return true;
}

void ReportSelectionModel::mealEventDone() {
  if (!bMealEventDisplayed_ || !mealEventPopUp_) return;
  mealEventReportState_ = 1;
  Icon& meal = iconOf(ReportType::MealEventAverages);
  meal.postMealMinValue = mealEventPopUp_->floatValue(MealEventTargetsModel::BeforeMealMin);
  meal.postMealMaxValue = mealEventPopUp_->floatValue(MealEventTargetsModel::BeforeMealMax);
  meal.afterMealGlucoseMinValue = mealEventPopUp_->floatValue(MealEventTargetsModel::AfterMealMin);
  meal.afterMealGlucoseMaxValue = mealEventPopUp_->floatValue(MealEventTargetsModel::AfterMealMax);
  bMealEventDisplayed_ = false;
  setAllReportsEnabled(true);
  setTimeFrameForAllReports();
  const unsigned mealType = static_cast<unsigned>(ReportType::MealEventAverages);
  const auto& set = settings_.getReportSet();
  // There is no such report when the icon is not selected, since the rebuild takes selected icons
  // only.
  if (set && set->getReportSet(mealType, true)) {
    // Confirmed targets are kept on every screen: the file holds the report with them, also
    // where the small panel leaves the configured flags alone (the file keeps configured
    // reports only).
    settings_.setReportConfigured(mealType, 1);
    // The rebuild above ran before the flag was set, and on the create-reports screen it writes
    // nothing, so the file is written here.
    hooks_.writePreferences();
  }
  finishClickAfterPopUp();
}

// A click on an unselected icon selects it with state 0, so Escape deselects it; an edit of a
// confirmed icon finds state 1 and leaves it selected. With no popup open, this enables the icons
// and rebuilds the set.
void ReportSelectionModel::removeChildWindows() {
  if (bDailyStatiticsDisplayed_) {
    iconOf(ReportType::DailyStatistics).selected = dailyStatReportState_ == 1;
    bDailyStatiticsDisplayed_ = false;
  }
  if (bMealEventDisplayed_) {
    iconOf(ReportType::MealEventAverages).selected = mealEventReportState_ == 1;
    bMealEventDisplayed_ = false;
  }
  setAllReportsEnabled(true);
  setTimeFrameForAllReports();
  finishClickAfterPopUp();
}

void ReportSelectionModel::finishClickAfterPopUp() {
  if (!clickWaitsForPopUp_) return;
  clickWaitsForPopUp_ = false;
  finishClick();
}

// The rebuild comes first because the print state is read from the new set.
void ReportSelectionModel::finishClick() {
  setTimeFrameForAllReports();
  setPrintAction();
  checkErrors();
}

// Only switches the buttons off; this class does not turn them on again when the error is gone.
void ReportSelectionModel::checkErrors() {
  const auto& autoSave = settings_.getAutoSave();
  const auto& frame = settings_.getTimeFrame();
  const auto& targets = settings_.getGlucoseTargets();
  if ((autoSave && autoSave->getError()) || (frame && frame->getError()) || (targets && targets->getError()))
    hooks_.disableStatusBarButtons();
}

// The floats have to be exactly equal; after even a small edit the converted value is used. A kept
// 70 mg/dL thus comes back as 70, whatever rounding its shown value went through.
double ReportSelectionModel::mealTargetInMgdl(float shown, float keptShown, float keptMgdl) const {
  // A value the user left as it was shown keeps its exact mg/dL target (no conversion drift).
  if (shown == keptShown) return keptMgdl;
  return screen::state().convertMmmolToMgdl(shown);
}

// Fills a new set and hands it to the settings only when complete, instead of changing the stored
// one in place.
void ReportSelectionModel::setTimeFrameForAllReports() {
  auto set = std::make_shared<CReportSetVO>();
  const CTimeFrameVO settingsFrame = settings_.getTimeFrame() ? *settings_.getTimeFrame() : CTimeFrameVO();
  GlobalVariableClass& gv = screen::state();
  // Counts only the reports taken, so the slots have no gaps: icons 2 and 5 land in slots 0 and 1.
  // Loading stops at the first empty slot and the print state looks at slot 0, so a gap would lose
  // reports.
  int index = 0;
  for (Icon& icon : icons_) {
    if (!icon.present || !icon.selected) continue;
    auto report = std::make_shared<CReportVO>();
    auto frame = std::make_shared<CTimeFrameVO>();
    report->setReportType(static_cast<unsigned>(icon.type));
    CMRXDate start = settingsFrame.getStartDate(), end = settingsFrame.getEndDate();
    if (isMeal(icon.type)) {
      if (gv.displaysMmol()) {
        report->setBeforeMealTargets(
            mealTargetInMgdl(icon.postMealMinValue, gv.m_nBeforeMealMinTargetFromMgdl(), gv.m_nBeforeMealMinTargetInMgdl()),
            mealTargetInMgdl(icon.postMealMaxValue, gv.m_nBeforeMealMaxTargetFromMgdl(), gv.m_nBeforeMealMaxTargetInMgdl()));
        report->setAfterMealGlucoseTargets(
            mealTargetInMgdl(icon.afterMealGlucoseMinValue, gv.m_nAfterMealMinTargetFromMgdl(),
                             gv.m_nAfterMealMinTargetInMgdl()),
            mealTargetInMgdl(icon.afterMealGlucoseMaxValue, gv.m_nAfterMealMaxTargetFromMgdl(),
                             gv.m_nAfterMealMaxTargetInMgdl()));
      } else {
        report->setBeforeMealTargets(icon.postMealMinValue, icon.postMealMaxValue);
        report->setAfterMealGlucoseTargets(icon.afterMealGlucoseMinValue, icon.afterMealGlucoseMaxValue);
      }
    } else if (isDaily(icon.type)) {
      // The hosts that edit the range use the icon's; the report-set screen follows the time frame.
      if (mode_) {
        start = calendarDateOf(icon.startDate);
        end = calendarDateOf(icon.endDate);
      }
      // The text follows the range just chosen, so on the report-set screen it changes with the
      // time frame.
      icon.settingsLabel = dayCountText(start, end);
    }
    frame->setStartDate(start);
    frame->setEndDate(end);
    report->setTimeFrame(std::move(frame));
    set->setReportSet(std::move(report), index++);
  }
  settings_.setReportSet(set);
  // On the create-reports screen a rebuild stays in memory; only confirmed meal targets are
  // written there, by mealEventDone.
  if (!bCreateReportsView_) hooks_.writePreferences();
  hooks_.viewOnScreenButtonState(set->count());
}

void ReportSelectionModel::setPrintAction() {
  const auto& set = settings_.getReportSet();
  // An empty set has nothing in slot 0, which turns printing off even where the host allows it.
  hooks_.printMenuEnabled(bShouldPrintEnabled_ && set && set->getReportSet(0));
}
