/*
 * Lets the person choose a report time frame and keeps the report settings in step with it. The
 * constructor builds the controls and fills them from the stored frame; after that a list choice,
 * typing or a picked day changes the date texts, and the outcome goes to changeButtons. The texts
 * are the source for a custom range, while a preset is counted back from today_ again when it is
 * shown or stored. A non-null calendarWindow_ means that a calendar is open, and isValidate
 * refuses until it is closed.
 */
#include "TimeFrameComponentCreateReports.h"

#include "AccessibleName.h"
#include "Application.h"
#include "BundleImages.h"
#include "CReportSettingVO.h"
#include "CalendarPlacement.h"
#include "DateRangeCalendar.h"
#include "DateRangeRule.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "UIRenderer.h"

namespace {

constexpr int kHeaderText = 1307;
constexpr int kFirstItemText = 1444;  // 1444-1447: the last one to four weeks
constexpr int kCustomRangeText = 1521;
constexpr double kCalendarSize = 150;
constexpr double kCalendarWidth = 140;
constexpr int kStartDateName = 1108, kEndDateName = 1308, kStartCalendarName = 2803, kEndCalendarName = 2804;

CReportSettingVO& settings() { return CReportSettingVO::Instance(); }

bool hasDates(const CTimeFrameVO& frame) { return frame.getStartDate().m_imonth != 0; }
kit::CalendarDate toCalendar(const CMRXDate& d) { return {d.m_iyear, d.m_imonth, d.m_iday}; }
// CMRXDate takes month, day, year, while the calendar's date lists year, month, day, so the parts
// have to be turned round here.
CMRXDate fromCalendar(const kit::CalendarDate& d) { return CMRXDate(d.month, d.day, d.year); }

// The button is a 28-point square over the right end of the field: a field at x 15 and 150 wide
// has it at x 137. Without the picture it stays a plain button with no title.
std::shared_ptr<kit::Button> calendarButton(const kit::Rect& field) {
  auto button = std::make_shared<kit::Button>(kit::Rect(field.maxX() - 28, field.y, 28, 28), "");
  if (auto picture = loadBundleImage("CalSelection_active.png")) {
    button->setBordered(false);
    button->setImage(picture);
    button->setImagePosition(kit::ImagePosition::ImageOnly);
  }
  return button;
}

}  // namespace

// The day is taken once, so the ranges and checks of one view all count from the same day. The
// controls must exist before the stored frame is shown, since showing it writes into them.
TimeFrameComponentCreateReports::TimeFrameComponentCreateReports(const kit::Rect& frame, std::optional<CMRXDate> today)
    : kit::View(frame), today_(today ? *today : CMRXDate::today()), format_(screen::state()) {
  buildControls();
  showStoredTimeFrame();
}

// An open calendar calls back into this view, as its window's delegate and through the picked-day
// action, so it is taken down before the members go.
TimeFrameComponentCreateReports::~TimeFrameComponentCreateReports() { closeCalendar(); }

// Index 2 gives text 1444 + 2 = 1446; the custom range's text lies outside that run and is picked
// by itself.
std::string TimeFrameComponentCreateReports::selectedTimeFrameName(int index) {
  if (index < 0 || index >= kItems) return " ";
  return screen::text(index == kCustomRange ? kCustomRangeText : kFirstItemText + index);
}

void TimeFrameComponentCreateReports::buildControls() {
  const GlobalVariableClass& app = screen::state();
  const double ten = app.tenPixelMeasure() > 0 ? app.tenPixelMeasure() : 10;
  const double w = frame().width, h = frame().height;

  calenderControllCustomBox_ = std::make_shared<CustomBox>(bounds());
  calenderControllCustomBox_->setBordered(true);
  calenderControllCustomBox_->setAngle(230);
  calenderControllCustomBox_->setStartColor(kit::Color::grey(0.949));
  calenderControllCustomBox_->setFirstMidColor(kit::Color::grey(1.0));
  calenderControllCustomBox_->setFirstMidDistance(0.82f);
  calenderControllCustomBox_->setSecondMidColor(kit::Color::grey(0.875));
  calenderControllCustomBox_->setSecondMidDistance(0.82f);
  calenderControllCustomBox_->setStopColor(kit::Color::grey(0.933));
  calenderControllCustomBox_->setMultiColor(true);
  calenderControllCustomBox_->setLineColor(kit::Color::grey(0.8));
  addSubview(calenderControllCustomBox_);

  headerLabel_ =
      std::make_shared<CustomLabel>(kit::Rect(1.5 * ten, h - 15 - ten, 0.7 * w, 18), screen::text(kHeaderText));
  headerLabel_->setFont(kit::Font::helveticaBold(14));
  headerLabel_->setTextColor(toKitColor(app.headerTextColor()));
  calenderControllCustomBox_->addSubview(headerLabel_);

  const kit::Rect list(1.5 * ten, 0.82 * h - ten - 33, 0.8 * w, 35);
  comboBoxTimeFrame_ = std::make_shared<CustomComboBox>(list);
  comboBoxTimeFrame_->comboBoxCell().setBMakeDirty(false);
  for (int i = 0; i < kItems; ++i) comboBoxTimeFrame_->addItem(selectedTimeFrameName(i));
  comboBoxTimeFrame_->setAction([this](kit::Control&) { comboBoxAction(); });
  calenderControllCustomBox_->addSubview(comboBoxTimeFrame_);

  // Rows go down by subtracting from y. With w 400 and ten 10 the list is 320 wide from x 15; the
  // start field is then 150 wide, the end field begins at 185, and its right edge at 335 meets the
  // list's.
  const kit::Rect start(1.5 * ten, list.y - 33, list.width * 0.5 - 10, 28);
  const kit::Rect end(start.width + 1.5 * ten + 20, start.y, start.width, start.height);
  timeFieldforStartDate_ = std::make_shared<CustomTextField>(start);
  timeFieldforEndDate_ = std::make_shared<CustomTextField>(end);
  calenderButton1_ = calendarButton(start);
  calenderButton1_->setAction([this](kit::Control&) { SelectCalenderOne(); });
  calenderButton2_ = calendarButton(end);
  calenderButton2_->setAction([this](kit::Control&) { SelectCalenderTwo(); });
  // The fields have no label beside them: screen readers are told what each one and its
  // calendar button are for.
  timeFieldforStartDate_->setAccessibilityLabel(screen::text(kStartDateName));
  timeFieldforEndDate_->setAccessibilityLabel(screen::text(kEndDateName));
  calenderButton1_->setAccessibilityLabel(screen::text(kStartCalendarName));
  calenderButton2_->setAccessibilityLabel(screen::text(kEndCalendarName));
  for (const auto& field : {timeFieldforStartDate_, timeFieldforEndDate_}) {
    field->setDelegate(this);
    calenderControllCustomBox_->addSubview(field);
  }
  calenderControllCustomBox_->addSubview(calenderButton1_);
  calenderControllCustomBox_->addSubview(calenderButton2_);

  objAlertView_ = std::make_shared<AlertView>(kit::Rect(start.x, start.y - 40, w - start.x - 60, 30));
  objAlertView_->setHidden(true);
  calenderControllCustomBox_->addSubview(objAlertView_);
}

// The stored time frame, or the last two weeks when it has no dates; a preset shows its range
// counted back from today, a custom range its stored dates.
void TimeFrameComponentCreateReports::showStoredTimeFrame() {
  std::shared_ptr<CTimeFrameVO> stored = settings().getTimeFrame();
  if (!stored || !hasDates(*stored)) {
    stored = std::make_shared<CTimeFrameVO>();
    CMRXDate from, to;
    CMRXDate::getDayRange(1, today_, from, to);
    stored->setType(1);
    stored->setStartDate(from);
    stored->setEndDate(to);
    // Stored at once, so the settings have a frame that can carry the error flag even if the
    // person changes nothing.
    settings().setTimeFrame(stored);
  }
  const int type = std::min<int>(stored->getType(), kCustomRange);
  comboBoxTimeFrame_->selectItemAtIndex(type);
  if (type == kCustomRange) {
    const bool complete = stored->getStartDate().m_iyear != 0 && stored->getEndDate().m_iyear != 0;
    showRange(complete ? stored->getStartDate() : today_, complete ? stored->getEndDate() : today_);
    setCustomFieldsEditable(true);
  } else {
    CMRXDate from, to;
    CMRXDate::getDayRange(type, today_, from, to);
    showRange(from, to);
    setCustomFieldsEditable(false);
  }
}

void TimeFrameComponentCreateReports::showRange(const CMRXDate& start, const CMRXDate& end) {
  theStartDate_ = start;
  theEndDate_ = end;
  timeFieldforStartDate_->setStringValue(format_.format(start));
  timeFieldforEndDate_->setStringValue(format_.format(end));
  paint(*timeFieldforStartDate_, false);
  paint(*timeFieldforEndDate_, false);
}

// Only typing is governed here. The calendar buttons stay usable under a preset, since
// openCalendar turns the list to the custom range itself.
void TimeFrameComponentCreateReports::setCustomFieldsEditable(bool editable) {
  for (const auto& field : {timeFieldforStartDate_, timeFieldforEndDate_}) {
    field->setEditable(editable);
    field->setSelectable(editable);
  }
}

void TimeFrameComponentCreateReports::paint(CustomTextField& field, bool red) {
  field.setTextColor(red ? kit::Color::rgb(1, 0, 0) : kit::Color::black());
}

// ---- the list

void TimeFrameComponentCreateReports::comboBoxAction() {
  isValidate_ = true;
  bEnableMode_ = true;
  hideAlert();
  const int index = comboBoxTimeFrame_->indexOfSelectedItem();
  if (index == kCustomRange) {
    // The start the field holds stays when it is a date; the range ends today.
    const std::optional<CMRXDate> start = format_.parse(timeFieldforStartDate_->stringValue());
    showRange(start ? *start : today_, today_);
    setCustomFieldsEditable(true);
    updateDates();
    return;
  }
  if (index < 0) return;
  CMRXDate from, to;
  CMRXDate::getDayRange(index, today_, from, to);
  showRange(from, to);
  setCustomFieldsEditable(false);
  // A preset is always a valid range: it ends what a broken custom range started.
  changeButtons(true);
}

// ---- the calendars

void TimeFrameComponentCreateReports::openCalendar(bool start) {
  kit::Window* host = window();
  if (!host) return;
  isValidate_ = true;
  bEnableMode_ = true;
  hideAlert();
  // Remembered only when no calendar is open yet: if one calendar replaces another, the list
  // already stands at the custom range and the choice to go back to would be lost.
  if (!calendarWindow_) listBeforeCalendar_ = comboBoxTimeFrame_->indexOfSelectedItem();
  comboBoxTimeFrame_->selectItemAtIndex(kCustomRange);  // no action: the fields stay as they are
  // Stays false while the calendar is open; datePickerAction and removeCalenderWindow set it back
  // and enable the three controls again.
  screen::state().setBViewCanChange(false);
  calenderButton1_->setEnabled(false);
  calenderButton2_->setEnabled(false);
  comboBoxTimeFrame_->setEnabled(false);
  closeCalendar();

  CustomTextField& field = start ? *timeFieldforStartDate_ : *timeFieldforEndDate_;
  calendarWindow_ = std::make_unique<kit::Window>(calendarFrame(*host, start), kit::Window::Borderless);
  // Announced by what it sets, as its button is named.
  calendarWindow_->setTitle(kit::AccessibleName::of(start ? *calenderButton1_ : *calenderButton2_));
  calendarWindow_->setCanBecomeKeyWindow(true);
  calendarWindow_->setDelegate(this);
  calendar_ = DateRangeCalendar::make(kit::Rect(0, 0, kCalendarWidth, kCalendarSize), start);
  // A readable text sets the calendar's first day and the date member; an unreadable one opens the
  // calendar at today and leaves the member as it was.
  const std::optional<CMRXDate> typed = format_.parse(field.stringValue());
  if (typed) (start ? theStartDate_ : theEndDate_) = typed;
  calendar_->setDate(toCalendar(typed ? *typed : today_));
  calendar_->setAction([this](kit::Control& control) {
    datePickerAction(static_cast<kit::MonthCalendar&>(control).date());
  });
  calendarWindow_->contentView().addSubview(calendar_);
  calendarForStart_ = start;
  paint(field, false);
  host->addChildWindow(*calendarWindow_);
  calendarWindow_->makeKeyAndOrderFront();
  calendarWindow_->makeFirstResponder(calendar_.get());
}

// On the screen, next to its field and clear of the other one, inside the window it opens over.
kit::Rect TimeFrameComponentCreateReports::calendarFrame(const kit::Window& host, bool start) const {
  const kit::Rect content = host.contentRect();
  const auto onScreen = [&content](const kit::View& field, const kit::View& button) {
    // Field and button count as one row, first in window coordinates. Adding the content's origin
    // puts it on the screen: a row at (15, 88) in content at (300, 200) lands at (315, 288).
    const kit::Rect row = CalendarPlacement::unite(field.convertRectToWindow(field.bounds()),
                                                   button.convertRectToWindow(button.bounds()));
    return row.offsetBy(content.x, content.y);
  };
  const kit::Rect startRow = onScreen(*timeFieldforStartDate_, *calenderButton1_);
  const kit::Rect endRow = onScreen(*timeFieldforEndDate_, *calenderButton2_);
  return CalendarPlacement::place(start ? startRow : endRow, {kCalendarWidth, kCalendarSize}, content,
                                  {start ? endRow : startRow});
}

// The new text goes into its field first, because checkDates reads the texts. The calendar closes
// even when the range is refused; the alert then stays to tell why.
void TimeFrameComponentCreateReports::datePickerAction(const kit::CalendarDate& picked) {
  listBeforeCalendar_ = -1;  // a day taken: the range is the person's own
  CustomTextField& field = calendarForStart_ ? *timeFieldforStartDate_ : *timeFieldforEndDate_;
  (calendarForStart_ ? theStartDate_ : theEndDate_) = fromCalendar(picked);
  field.setStringValue(format_.format(fromCalendar(picked)));
  checkDates();
  closeCalendar();
  comboBoxTimeFrame_->setEnabled(true);
  calenderButton1_->setEnabled(true);
  calenderButton2_->setEnabled(true);
  screen::state().setBViewCanChange(true);
  setCustomFieldsEditable(comboBoxTimeFrame_->indexOfSelectedItem() == kCustomRange);
}

// Takes down the window alone and does nothing when none is open. The list, the buttons and the
// screen's flag are left to the caller, since openCalendar also uses this to replace one calendar
// with another.
void TimeFrameComponentCreateReports::closeCalendar() {
  if (!calendarWindow_) return;
  // The window it was opened over, while that is still there: this view may already be out of
  // it, or it may have gone first (the program closing with the calendar open).
  if (kit::Window* host = calendarWindow_->parentWindow()) host->removeChildWindow(*calendarWindow_);
  // Detached before closing, so that the close cannot call back into this view.
  calendarWindow_->setDelegate(nullptr);
  calendarWindow_->close();
  calendar_.reset();
  // The calendar's own click may be what closes it: its window goes after that event.
  kit::Application::releaseLater(std::move(calendarWindow_));
}

// Undoes openCalendar: with the list at 1, opening turned it to 4, and closing without a day sets
// it to 1 again and locks the fields. The date texts are not touched.
void TimeFrameComponentCreateReports::removeCalenderWindow() {
  if (!calendarWindow_) return;
  closeCalendar();
  // Closed without a day taken: the time frame is as it was.
  if (listBeforeCalendar_ >= 0) {
    comboBoxTimeFrame_->selectItemAtIndex(listBeforeCalendar_);
    setCustomFieldsEditable(listBeforeCalendar_ == kCustomRange);
    listBeforeCalendar_ = -1;
  }
  comboBoxTimeFrame_->setEnabled(true);
  calenderButton1_->setEnabled(true);
  calenderButton2_->setEnabled(true);
  screen::state().setBViewCanChange(true);
}

// ---- checks

bool TimeFrameComponentCreateReports::rangeValid(const std::optional<CMRXDate>& start,
                                                 const std::optional<CMRXDate>& end) {
  // A missing date goes to the rule as null. The rule answers 0 for a valid range, or else the
  // number of the text to show.
  const int message = DateRangeRule::message(start ? &*start : nullptr, end ? &*end : nullptr, today_);
  if (message == 0) return true;
  showAlert(message);
  return false;
}

// Takes both texts as they stand: an unreadable one clears its date and turns red, unlike in
// checkDates, which keeps the earlier date.
bool TimeFrameComponentCreateReports::updateDates() {
  theStartDate_ = format_.parse(timeFieldforStartDate_->stringValue());
  theEndDate_ = format_.parse(timeFieldforEndDate_->stringValue());
  paint(*timeFieldforStartDate_, !theStartDate_);
  paint(*timeFieldforEndDate_, !theEndDate_);
  // The rule is asked only with two dates, so a half-typed one gives red text and disabled buttons
  // but no message about the range.
  if (theStartDate_ && theEndDate_) {
    isValidate_ = rangeValid(theStartDate_, theEndDate_);
    if (isValidate_) {
      hideAlert();
      changeButtons(true);
      return true;
    }
  }
  changeButtons(false);
  return false;
}

bool TimeFrameComponentCreateReports::checkDates() {
  if (auto start = format_.parse(timeFieldforStartDate_->stringValue())) theStartDate_ = start;
  if (auto end = format_.parse(timeFieldforEndDate_->stringValue())) theEndDate_ = end;
  // The rule comes first because it shows the alert; the two tests after it refuse a missing date
  // even if the rule has no message for it.
  if (!rangeValid(theStartDate_, theEndDate_) || !theStartDate_ || !theEndDate_) {
    isValidate_ = false;
    changeButtons(false);
    return false;
  }
  hideAlert();
  isValidate_ = true;
  changeButtons(true);
  return true;
}

bool TimeFrameComponentCreateReports::checkMods() const {
  const CReportSettingVO& s = settings();
  return !(s.getAutoSave() && s.getAutoSave()->getError()) && !(s.getGlucoseTargets() && s.getGlucoseTargets()->getError());
}

// The buttons need the other modules to be free of errors too, the error flag only this one: with
// a good range and a glucose error the buttons stay off while the time frame's flag is 0. Both are
// set only when a status bar is among the current views, and the first one found is used.
void TimeFrameComponentCreateReports::changeButtons(bool valid) {
  const bool enabled = valid && checkMods();
  for (const auto& piece : UIRenderer::sharedUIRenderer().currentViews()) {
    auto* bar = dynamic_cast<MyStatusBar*>(piece.get());
    if (!bar) continue;
    bar->saveToMeter_button().setEnabled(enabled);
    bar->cancelChanges_button().setEnabled(enabled);
    if (settings().getTimeFrame()) settings().getTimeFrame()->setError(valid ? 0 : 1);
    break;
  }
  bEnableMode_ = valid;
}

void TimeFrameComponentCreateReports::showAlert(int message) {
  objAlertView_->alertMessageLable().setStringValue(screen::text(message));
  objAlertView_->setHidden(false);
}

void TimeFrameComponentCreateReports::hideAlert() { objAlertView_->setHidden(true); }

// With a calendar open it answers at once and stores nothing. Otherwise it stores the frame and
// returns the outcome of the last check, without checking again.
bool TimeFrameComponentCreateReports::isValidate() {
  if (calendarWindow_) {
    isValidate_ = false;
    return false;
  }
  storeAllData();
  return isValidate_;
}

// Builds a new frame instead of changing the old one, so whatever shares the old object keeps its
// dates until it is given another.
void TimeFrameComponentCreateReports::storeAllData() {
  auto frame = std::make_shared<CTimeFrameVO>();
  const int index = comboBoxTimeFrame_->indexOfSelectedItem();
  // No selection (-1) is stored as type 0, the last week.
  frame->setType(static_cast<unsigned>(std::max(index, 0)));
  if (index == kCustomRange) {
    const std::optional<CMRXDate> start = format_.parse(timeFieldforStartDate_->stringValue());
    const std::optional<CMRXDate> end = format_.parse(timeFieldforEndDate_->stringValue());
    if (!start || !end) return;
    frame->setStartDate(*start);
    frame->setEndDate(*end);
  } else {
    CMRXDate from, to;
    CMRXDate::getDayRange(std::max(index, 0), today_, from, to);
    frame->setStartDate(from);
    frame->setEndDate(to);
  }
  // The error flag is read by the other modules of the screen: it stays with the new value.
  if (const auto& old = settings().getTimeFrame()) frame->setError(old->getError());
  settings().setTimeFrame(frame);
}

// ---- typing

void TimeFrameComponentCreateReports::controlTextDidBeginEditing(kit::TextField& field) {
  // Red until controlTextDidChange has read a valid range. The cast holds because this view makes
  // itself the delegate of its two date fields alone.
  paint(static_cast<CustomTextField&>(field), true);
  isValidate_ = true;
  hideAlert();
  changeButtons(false);
}

void TimeFrameComponentCreateReports::controlTextDidChange(kit::TextField& field) {
  auto& custom = static_cast<CustomTextField&>(field);
  // At least 8 characters are wanted before parsing, so 1/2/24 (6) waits and 1/2/2024 (8) goes on.
  // updateDates comes last because it changes the members, the alert and the buttons; when it
  // refuses the range, a readable date turns red as well.
  const bool read = field.stringValue().size() > 7 && format_.parse(field.stringValue()) && updateDates();
  paint(custom, !read);
  if (!read) changeButtons(false);
}

void TimeFrameComponentCreateReports::controlTextDidEndEditing(kit::TextField& field) {
  const std::optional<CMRXDate> date = format_.parse(field.stringValue());
  (&field == timeFieldforStartDate_.get() ? theStartDate_ : theEndDate_) = date;
}
