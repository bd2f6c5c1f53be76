/*
 * Lets the user choose the report period from a list of fixed ranges and, when mode_ is set, a
 * custom range with a start and an end date. In that mode a choice from the list sets the date
 * texts, and the custom entry also turns on the two calendar buttons. A button opens a calendar,
 * whose pick goes to takeDate: it checks both dates together, shows or hides the alert and closes
 * the calendar. While a calendar is open, or after a pick that failed the check, isValidate
 * answers false and the screen state is told that the view may not change.
 */
#include "CalenderComponent.h"

#include "BundleImages.h"
#include "CReportSettingVO.h"
#include "CalendarPlacement.h"
#include "DateRangeCalendar.h"
#include "DateRangeRule.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "Window.h"

namespace {

// A date with a zero year, month or day counts as not set.
bool complete(const CMRXDate& d) { return d.m_iyear != 0 && d.m_imonth != 0 && d.m_iday != 0; }
kit::CalendarDate calendarDate(const CMRXDate& d) { return {d.m_iyear, d.m_imonth, d.m_iday}; }
// The order of the parts changes here: the kit's date is year, month, day, while CMRXDate takes
// month, day, year.
CMRXDate mrxDate(const kit::CalendarDate& d) { return CMRXDate(d.month, d.day, d.year); }
const kit::Color kCustomLine = rgb255(1, 134, 203);
// What screen readers call the dates and their calendar buttons.
constexpr int kStartDateName = 1108, kEndDateName = 1308, kStartCalendarName = 2803, kEndCalendarName = 2804;
// The list is called by what it chooses: its label's words are also the Time Frame screen's
// navigation item's.
constexpr int kTimeFrameName = 9784;
constexpr double kCalendarSize = 150;

}  // namespace

// Without mode_ the constructor returns before the date row is built, so the date fields, calendar
// buttons and alert stay null. Methods that can run in both modes therefore test these pointers or
// leave early.
CalenderComponent::CalenderComponent(const kit::Rect& frame, bool mode)
    : kit::View(frame), mode_(mode), format_(screen::state()) {
  GlobalVariableClass& gv = screen::state();
  // The position in this list is also the stored type number, so the order of the texts must not
  // change and the custom range has to come last.
  for (int id : {1444, 1445, 1446, 1447}) dataSourceArray_.push_back(screen::text(id));
  if (mode_) dataSourceArray_.push_back(screen::text(1521));

  const kit::Rect box = mode_ ? kit::Rect{0, 100, 778, 150} : kit::Rect{0, 0, frame.width, frame.height};
  calenderControllCustomBox_ = std::make_shared<CustomBox>(box);
  calenderControllCustomBox_->setBordered(true);
  calenderControllCustomBox_->setAngle(230);
  calenderControllCustomBox_->initializeGradientPatternWithDefault();
  addSubview(calenderControllCustomBox_);

  const double twenty = gv.twentyPixelMeasure(), titleWidth = gv.calenderComponentTitleWidth();
  title_ = std::make_shared<CustomLabel>(kit::Rect{twenty, mode_ ? 97.0 : 17.0, titleWidth, 30}, screen::text(1270));
  title_->setFont(toKitFont(gv.textFontBoldWithSize14()));
  title_->setTextColor(toKitColor(gv.informativeTextColor()));
  calenderControllCustomBox_->addSubview(title_);

  timeFrameComboBox_ = std::make_shared<CustomComboBox>(kit::Rect{titleWidth, mode_ ? 100.0 : 20.0, twenty + 280, 35});
  timeFrameComboBox_->comboBoxCell().setBMakeDirty(false);
  timeFrameComboBox_->setAccessibilityLabel(screen::text(kTimeFrameName));
  timeFrameComboBox_->addItems(dataSourceArray_);
  timeFrameComboBox_->setAction([this](kit::Control&) { comboBoxAction(); });
  calenderControllCustomBox_->addSubview(timeFrameComboBox_);

  CReportSettingVO& settings = CReportSettingVO::Instance();
  if (!settings.getTimeFrame()) settings.setTimeFrame(std::make_shared<CTimeFrameVO>());
  CTimeFrameVO& stored = *settings.getTimeFrame();
  if (!mode_) {
    // The preference screen offers no custom range: a stored one becomes the last two weeks.
    if (stored.getType() >= kCustomRange) stored.setType(1);
    timeFrameComboBox_->selectItemAtIndex(static_cast<int>(stored.getType()));
    return;
  }
  // Needs the list's frame, so it runs after the list is made, and before the dates are shown in
  // the fields it creates.
  buildDateRow(box);
  // A type beyond the list (a hand-edited file) shows as the last two weeks.
  const int type = stored.getType() > kCustomRange ? 1 : static_cast<int>(stored.getType());
  timeFrameComboBox_->selectItemAtIndex(type);
  if (type == kCustomRange) {
    calenderControllCustomBox_->setLineWidth(2);
    enableCalender();
  }
  // Stored dates are shown whatever the type is. An incomplete end becomes today, and an
  // incomplete start becomes the first day of the last two weeks.
  theEndDate_ = complete(stored.getEndDate()) ? stored.getEndDate() : CMRXDate::today();
  theStartDate_ = complete(stored.getStartDate()) ? stored.getStartDate() : getDateFromNow(-2);
  showDates(theStartDate_, theEndDate_);
}

// Lays the row out from left to right: the start field, its button, the end field, its button.
// Each position is taken from the frame of the piece before it, so the pieces must be made in this
// order.
void CalenderComponent::buildDateRow(const kit::Rect& box) {
  GlobalVariableClass& gv = screen::state();
  const double twenty = gv.twentyPixelMeasure();
  const double x = timeFrameComboBox_->frame().x, y = box.y - twenty - 20;
  const auto makeField = [&](double fx) {
    auto field = std::make_shared<CustomTextField>(kit::Rect{fx, y, 115, 25});
    field->setEditable(false);
    field->setAutoresizingMask(45);
    addSubview(field);
    return field;
  };
  // Taking the method as a parameter lets one helper build both buttons. They start disabled and
  // are turned on when the custom range is chosen.
  const auto makeButton = [&](double bx, void (CalenderComponent::*action)()) {
    auto button = std::make_shared<kit::Button>(kit::Rect{bx, y, 25, 25});
    button->setImage(loadBundleImage("CalSelection_active.png"));
    button->setImagePosition(kit::ImagePosition::ImageOnly);
    button->setBordered(false);
    button->setEnabled(false);
    button->setAction([this, action](kit::Control&) { (this->*action)(); });
    addSubview(button);
    return button;
  };
  const auto makeCaption = [&](double cx, int id) {
    auto caption = std::make_shared<CustomLabel>(kit::Rect{cx - 2, y - 30, 120, 25}, screen::text(id));
    caption->setFont(toKitFont(gv.textFontBoldWithSize10()));
    caption->setTextColor(toKitColor(gv.colorRGB_125_125_125()));
    addSubview(caption);
    return caption;
  };
  timeFieldforStartDate_ = makeField(x);
  calenderButton1_ = makeButton(timeFieldforStartDate_->frame().maxX() - 1, &CalenderComponent::SelectCalenderOne);
  timeFieldforEndDate_ = makeField(calenderButton1_->frame().maxX() + twenty);
  calenderButton2_ = makeButton(timeFieldforEndDate_->frame().maxX() - 1, &CalenderComponent::SelectCalenderTwo);
  timeFieldforStartDate_->setAccessibilityLabel(screen::text(kStartDateName));
  timeFieldforEndDate_->setAccessibilityLabel(screen::text(kEndDateName));
  calenderButton1_->setAccessibilityLabel(screen::text(kStartCalendarName));
  calenderButton2_->setAccessibilityLabel(screen::text(kEndCalendarName));
  startCaption_ = makeCaption(x, kStartDateName);
  endCaption_ = makeCaption(timeFieldforEndDate_->frame().x, kEndDateName);

  const double alertY = startCaption_->frame().y - (gv.iApplicationLanguage() == 9 ? 24 : 20);
  objAlertView_ = std::make_shared<AlertView>(
      kit::Rect{startCaption_->frame().x, alertY, static_cast<double>(static_cast<int>(frame().width - startCaption_->frame().x + 180)), 30});
  objAlertView_->alertOuterBox().setStartColor(kit::Color::clear());
  objAlertView_->alertOuterBox().setStopColor(kit::Color::clear());
  objAlertView_->setHidden(true);
  addSubview(objAlertView_);
}

// Gives the first day of a range that ends today. The added 1 counts today as one of the days: for
// -2 the shift is -2 * 7 + 1 = -13, so on 15 March the range starts on 2 March and covers 14 days.
CMRXDate CalenderComponent::getDateFromNow(int weeks) {
  CMRXDate date;
  CMRXDate::AddDays(CMRXDate::today(), date, weeks * 7 + 1);
  return date;
}

void CalenderComponent::enableCalender() {
  setCalendarButtonsEnabled(true);
  calenderControllCustomBox_->setLineColor(kCustomLine);
}

void CalenderComponent::setCalendarButtonsEnabled(bool enabled) {
  if (calenderButton1_) calenderButton1_->setEnabled(enabled);
  if (calenderButton2_) calenderButton2_->setEnabled(enabled);
}

void CalenderComponent::showDates(const CMRXDate& start, const CMRXDate& end) {
  if (timeFieldforStartDate_) timeFieldforStartDate_->setStringValue(format_.format(start));
  if (timeFieldforEndDate_) timeFieldforEndDate_->setStringValue(format_.format(end));
}

// An open calendar means a date is still being chosen, so the range is not settled even if the
// last pick was good.
bool CalenderComponent::isValidate() const {
  if (bStartCalenderDisplayed_ || bEndCalenderDisplayed_) return false;
  return !bInvalid_;
}

// A new choice from the list drops the complaint about an earlier pick and lets the view change
// again, in both modes. The dates are touched only when there is a date row.
void CalenderComponent::comboBoxAction() {
  screen::state().setBViewCanChange(true);
  if (objAlertView_) objAlertView_->setHidden(true);
  bInvalid_ = false;
  if (!mode_) return;
  const int index = timeFrameComboBox_->indexOfSelectedItem();
  if (index == kCustomRange) {
    // The custom range starts on the first day the fields showed and ends today; a start text
    // that is not a date keeps the earlier start.
    theEndDate_ = CMRXDate::today();
    if (std::optional<CMRXDate> start = format_.parse(timeFieldforStartDate_->stringValue())) theStartDate_ = *start;
    showDates(theStartDate_, theEndDate_);
    setCalendarButtonsEnabled(true);
  } else if (index >= 0) {
    // Index 0 is one week, index 1 two weeks and so on: index 3 starts 27 days before today. Only
    // the texts change here; the two date members keep their values, which is why the custom
    // branch reads the start back from its field.
    showDates(getDateFromNow(-(index + 1)), CMRXDate::today());
    setCalendarButtonsEnabled(false);
  }
}

void CalenderComponent::SelectCalenderOne() { openCalendar(true); }
void CalenderComponent::SelectCalenderTwo() { openCalendar(false); }

// Opens one side's calendar and holds the view until a pick or Escape. The button of the open side
// is disabled, while the other one stays usable, so the user can go straight from one calendar to
// the other.
void CalenderComponent::openCalendar(bool start) {
  screen::state().setBViewCanChange(false);
  (start ? calenderButton2_ : calenderButton1_)->setEnabled(true);
  (start ? calenderButton1_ : calenderButton2_)->setEnabled(false);
  // The range type must not change under an open calendar; closeCalendar enables the list again.
  timeFrameComboBox_->setEnabled(false);
  // Both flags are set together, so at most one side counts as open.
  bStartCalenderDisplayed_ = start;
  bEndCalenderDisplayed_ = !start;
  // The other side's calendar goes without its date being taken.
  std::shared_ptr<kit::MonthCalendar>& other = start ? datePickerControlforEndDate_ : datePickerControlforStartDate_;
  if (other) other->removeFromSuperview();
  std::shared_ptr<kit::MonthCalendar>& calendar = start ? datePickerControlforStartDate_ : datePickerControlforEndDate_;
  if (calendar) calendar->removeFromSuperview();
  // A fresh calendar is made at each opening and starts on the date held in the member, not on the
  // field's text.
  calendar = DateRangeCalendar::make(calendarFrame(start), start);
  calendar->setDate(calendarDate(start ? theStartDate_ : theEndDate_));
  // The calendar tells each pick once: every pick is taken.
  calendar->setAction([this, start](kit::Control& sender) {
    // The cast holds because this action is set on the calendar itself, which is therefore the
    // sender.
    const CMRXDate picked = mrxDate(static_cast<kit::MonthCalendar&>(sender).date());
    if (start) {
      datePickerActionOne(picked);
    } else {
      datePickerActionTwo(picked);
    }
  });
  addSubview(calendar);
  // Moving the keyboard to the calendar is what closeCalendar later looks for when it decides
  // whether to hand it back.
  if (kit::Window* w = window()) w->makeFirstResponder(calendar.get());
}

// Beside its own field, clear of the other one, inside this view.
kit::Rect CalenderComponent::calendarFrame(bool start) const {
  // A field and its button count as one rectangle, so the calendar is placed with regard to the
  // pair.
  const kit::Rect startRow = CalendarPlacement::unite(timeFieldforStartDate_->frame(), calenderButton1_->frame());
  const kit::Rect endRow = CalendarPlacement::unite(timeFieldforEndDate_->frame(), calenderButton2_->frame());
  return CalendarPlacement::place(start ? startRow : endRow, {kCalendarSize, kCalendarSize}, bounds(),
                                  {start ? endRow : startRow});
}

void CalenderComponent::datePickerActionOne(const CMRXDate& picked) { takeDate(true, picked); }

void CalenderComponent::datePickerActionTwo(const CMRXDate& picked) { takeDate(false, picked); }

// Stores the pick even when it fails the check: the field then shows the chosen date next to the
// alert that explains it, and bInvalid_ blocks the view until a later pick or a new choice from
// the list.
void CalenderComponent::takeDate(bool start, const CMRXDate& picked) {
  (start ? theStartDate_ : theEndDate_) = picked;
  const CMRXDate today = CMRXDate::today();
  // The end's pick does not blame the start for lying after today.
  int message = DateRangeRule::message(theStartDate_, theEndDate_, today);
  // Suppose today is 10 June and the start is 12 June. If the rule answers kStartAfterToday, an
  // end of 11 June is reported as lying before the start, while an end of 12 June is checked on
  // its own against today.
  if (!start && message == DateRangeRule::kStartAfterToday)
    message = theEndDate_.Compare(theStartDate_) < 0 ? DateRangeRule::kEndBeforeStart
                                                     : DateRangeRule::message(nullptr, &theEndDate_, today);
  if (message != 0) {
    objAlertView_->alertMessageLable().setStringValue(screen::text(message));
    objAlertView_->setHidden(false);
  } else {
    objAlertView_->setHidden(true);
  }
  // Outlives the calendar: isValidate and the Escape key both go by this result.
  bInvalid_ = message != 0;
  screen::state().setBViewCanChange(message == 0);
  CustomTextField& field = start ? *timeFieldforStartDate_ : *timeFieldforEndDate_;
  field.setStringValue(format_.format(start ? theStartDate_ : theEndDate_));
  closeCalendar(start);
}

// A calendar that had the keyboard hands it to its button: left with a view no longer on the
// screen, the keyboard would start again at the window's top.
void CalenderComponent::closeCalendar(bool start) {
  kit::Button& button = start ? *calenderButton1_ : *calenderButton2_;
  button.setEnabled(true);
  std::shared_ptr<kit::MonthCalendar>& calendar = start ? datePickerControlforStartDate_ : datePickerControlforEndDate_;
  kit::Window* w = window();
  // Asked before the calendar is removed, since afterwards the window may no longer name it as the
  // keyboard's holder.
  const bool hadKeyboard = calendar && w && w->firstResponder() == calendar.get();
  if (calendar) calendar->removeFromSuperview();
  (start ? bStartCalenderDisplayed_ : bEndCalenderDisplayed_) = false;
  // When the start side closes, the end flag is already false because openCalendar sets just one,
  // so closing either side gives the list back.
  if (!bEndCalenderDisplayed_) timeFrameComboBox_->setEnabled(true);
  if (hadKeyboard) w->makeFirstResponder(&button);
}

// Escape closes the open calendar without taking a date. Other keys, and Escape with no calendar
// open, go on to the base view.
void CalenderComponent::keyDown(const kit::Event& e) {
  if (e.key != kit::Key::Escape || !(bStartCalenderDisplayed_ || bEndCalenderDisplayed_)) return kit::View::keyDown(e);
  // One of the two flags is set here, so a false start flag means that the end calendar is the
  // open one.
  closeCalendar(bStartCalenderDisplayed_);
  // The dates are as before the calendar opened.
  screen::state().setBViewCanChange(!bInvalid_);
}
