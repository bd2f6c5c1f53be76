/*
 * Shows a date-range model as two text fields, two calendar buttons and an alert line, and passes
 * typing, button presses and picked days back to it. Each event takes the same path: the handler
 * calls the model, which changes its texts, colours, alert and open calendar, and refresh then
 * copies that state to the controls. No date is judged here. The calendars are made on first use,
 * taken out of the view when closed and kept for the next opening.
 */
#include "CalenderPopUp.h"

#include "BundleImages.h"
#include "CalendarPlacement.h"
#include "DateRangeCalendar.h"
#include "GlobalVariableClass.h"
#include "KitBridge.h"
#include "ScreenContext.h"
#include "Window.h"

namespace {

constexpr unsigned kFixedSizeFlexibleMargins = 45;
// What screen readers call the dates and their calendar buttons.
constexpr int kStartDateName = 1108, kEndDateName = 1308, kStartCalendarName = 2803, kEndCalendarName = 2804;
constexpr double kCalendarSize = 150;

kit::CalendarDate calendarDate(const CMRXDate& d) { return {d.m_iyear, d.m_imonth, d.m_iday}; }
// The two date types order their parts differently: 5 March 2024 comes in as {2024, 3, 5} and must
// go out as CMRXDate(3, 5, 2024).
CMRXDate mrxDate(const kit::CalendarDate& d) { return CMRXDate(d.month, d.day, d.year); }

}  // namespace

CalenderPopUp::CalenderPopUp(const kit::Rect& frame, CalenderPopUpModel& model) : kit::View(frame), model_(model) {
  GlobalVariableClass& gv = GlobalVariableClass::sharedGlobalVariableClass();
  const double W = frame.width, H = frame.height;

  // With the popup's 260 x 280 frame the box is 210 high, the fields span y 180 to 205 in it and
  // the captions y 150 to 175.
  calenderControllCustomBox_ = std::make_shared<CustomBox>(kit::Rect{0, 5, 255, H - 70});
  calenderControllCustomBox_->setLineColor(kit::Color::clear());
  calenderControllCustomBox_->setCornerRadii(0);
  calenderControllCustomBox_->initializeUnicolor(kit::Color::white());
  addSubview(calenderControllCustomBox_);

  // The fields start read-only and without a delegate, so typing reaches the model only after
  // makeDatesEditable.
  const auto makeField = [&](double x) {
    auto field = std::make_shared<CustomTextField>(kit::Rect{x, H - 100, 90, 25});
    field->setAutoresizingMask(kFixedSizeFlexibleMargins);
    field->setEditable(false);
    calenderControllCustomBox_->addSubview(field);
    return field;
  };
  timeFieldforStartDate_ = makeField(5);
  timeFieldforEndDate_ = makeField(135);

  const auto makeCaption = [&](double x, int id) {
    auto caption = std::make_shared<CustomLabel>(kit::Rect{x, H - 100 - 30, 120, 25}, screen::text(id));
    caption->setFont(toKitFont(gv.textFontBoldWithSize10()));
    caption->setTextColor(toKitColor(gv.colorRGB_125_125_125()));
    calenderControllCustomBox_->addSubview(caption);
    return caption;
  };
  startCaption_ = makeCaption(5, kStartDateName);
  endCaption_ = makeCaption(135, kEndDateName);

  const auto makeCalendarButton = [&](double x, void (CalenderPopUp::*action)()) {
    auto button = std::make_shared<kit::Button>(kit::Rect{x, H - 100, 25, 25});
    button->setImage(loadBundleImage("CalSelection_active.png"));
    button->setImagePosition(kit::ImagePosition::ImageOnly);
    button->setBordered(false);
    // The action holds a plain pointer to this view, so a button must not fire after the view is
    // gone.
    button->setAction([this, action](kit::Control&) { (this->*action)(); });
    calenderControllCustomBox_->addSubview(button);
    return button;
  };
  startCalendarButton_ = makeCalendarButton(95, &CalenderPopUp::SelectCalenderOne);
  endCalendarButton_ = makeCalendarButton(225, &CalenderPopUp::SelectCalenderTwo);
  timeFieldforStartDate_->setAccessibilityLabel(screen::text(kStartDateName));
  timeFieldforEndDate_->setAccessibilityLabel(screen::text(kEndDateName));
  startCalendarButton_->setAccessibilityLabel(screen::text(kStartCalendarName));
  endCalendarButton_->setAccessibilityLabel(screen::text(kEndCalendarName));

  objAlertView_ = std::make_shared<AlertView>(kit::Rect{5, 5, W - 10, gv.iApplicationLanguage() == 9 ? 25.0 : 30.0});
  objAlertView_->setHidden(true);
  calenderControllCustomBox_->addSubview(objAlertView_);
  // Comes last because refresh dereferences both fields and the alert view.
  refresh(true);
}

void CalenderPopUp::makeDatesEditable() {
  for (CustomTextField* field : {timeFieldforStartDate_.get(), timeFieldforEndDate_.get()}) {
    field->setEditable(true);
    field->setSelectable(true);
    field->setDelegate(this);
  }
  timeFieldforStartDate_->setNextKeyView(timeFieldforEndDate_.get());
  timeFieldforEndDate_->setNextKeyView(timeFieldforStartDate_.get());
}

bool CalenderPopUp::isDateField(const kit::TextField& field) const {
  return &field == timeFieldforStartDate_.get() || &field == timeFieldforEndDate_.get();
}

// Answers Start for a field that is not the end date's, so callers ask isDateField first.
CalenderPopUp::Field CalenderPopUp::fieldOf(const kit::TextField& field) const {
  return &field == timeFieldforEndDate_.get() ? Field::End : Field::Start;
}

// Copies the model to the controls. The typing handlers pass false so that the text being edited
// is not written over; a pick passes true because the model has rewritten a text.
void CalenderPopUp::refresh(bool withTexts) {
  const auto show = [&](CustomTextField& field, Field which) {
    if (withTexts && field.stringValue() != model_.text(which)) field.setStringValue(model_.text(which));
    field.setTextColor(model_.isRed(which) ? kit::Color::rgb(1, 0, 0) : kit::Color::black());
  };
  show(*timeFieldforStartDate_, Field::Start);
  show(*timeFieldforEndDate_, Field::End);
  // The model keeps its last message id after the alert is hidden, so the id only chooses the
  // words and alertShown alone decides whether they are seen.
  if (model_.alertMessageId() != 0)
    objAlertView_->alertMessageLable().setStringValue(screen::text(model_.alertMessageId()));
  objAlertView_->setHidden(!model_.alertShown());
  const CalenderPopUpModel::Calendar shown = model_.calendarShown();
  // Only takes calendars away; putting one on screen is openCalendar's part.
  if (datePickerControlforStartDate_ && shown != CalenderPopUpModel::Calendar::Start)
    datePickerControlforStartDate_->removeFromSuperview();
  if (datePickerControlforEndDate_ && shown != CalenderPopUpModel::Calendar::End)
    datePickerControlforEndDate_->removeFromSuperview();
}

std::shared_ptr<kit::MonthCalendar> CalenderPopUp::makeCalendar(Field field) {
  auto calendar = DateRangeCalendar::make(kit::Rect{0, 0, kCalendarSize, kCalendarSize}, field == Field::Start);
  calendar->setAction([this, field](kit::Control& sender) {
    const auto& picker = static_cast<kit::MonthCalendar&>(sender);
    const CMRXDate picked = mrxDate(picker.date());
    const kit::Window* w = window();
    // Must be read before refresh, which removes the closed calendar and with it the evidence that
    // it had the keyboard.
    const bool hadKeyboard = w != nullptr && w->firstResponder() == &picker;
    if (field == Field::Start) {
      model_.datePickerActionOne(picked);
    } else {
      model_.datePickerActionTwo(picked);
    }
    refresh(true);
    handOnKeyboard(field, picker, hadKeyboard);
  });
  return calendar;
}

void CalenderPopUp::handOnKeyboard(Field picked, const kit::MonthCalendar& calendar, bool hadKeyboard) {
  kit::Window* w = window();
  // A calendar still in the view keeps the keyboard, and a pick made while the keyboard was
  // elsewhere must not pull it here.
  if (w == nullptr || !hadKeyboard || calendar.superview() != nullptr) return;
  // The control after the dates is held weakly; when none was set or it is gone, the end date's
  // calendar button takes the keyboard instead.
  std::shared_ptr<kit::View> next = picked == Field::Start ? nullptr : controlAfterDates_.lock();
  w->makeFirstResponder(next ? next.get() : endCalendarButton_.get());
}

// The model goes first: it marks this side's calendar as the open one, so the refresh below
// removes the other calendar and leaves this one. The keyboard moves last, once the calendar is in
// the view.
void CalenderPopUp::openCalendar(Field field) {
  const bool start = field == Field::Start;
  const CMRXDate shown = start ? model_.SelectCalenderOne() : model_.SelectCalenderTwo();
  // A reference to the member, so that a calendar made on the next line is stored and found again
  // at the next opening.
  std::shared_ptr<kit::MonthCalendar>& calendar = start ? datePickerControlforStartDate_ : datePickerControlforEndDate_;
  if (!calendar) calendar = makeCalendar(field);
  calendar->setFrame(calendarFrame(field));
  calendar->setDate(calendarDate(shown));
  refresh(false);
  // Pressing the button again while its calendar is open only updates the date and the frame.
  if (calendar->superview() == nullptr) addSubview(calendar);
  if (kit::Window* w = window()) w->makeFirstResponder(calendar.get());
}

// A date's field, calendar button and caption as one block in this view's coordinates.
kit::Rect CalenderPopUp::dateBlock(Field field) const {
  const bool start = field == Field::Start;
  const kit::View* parts[] = {start ? timeFieldforStartDate_.get() : timeFieldforEndDate_.get(),
                              start ? startCalendarButton_.get() : endCalendarButton_.get(),
                              start ? startCaption_.get() : endCaption_.get()};
  // The parts' frames are in the box's coordinates and the box sits at y 5, so at 260 x 280 the
  // start date's block runs from x 5 to 125 and from y 155 to 210 in this view.
  const auto inThisView = [this](const kit::View& part) {
    const kit::Point origin = calenderControllCustomBox_->convertToSuperview(part.frame().origin());
    return kit::Rect{origin.x, origin.y, part.frame().width, part.frame().height};
  };
  kit::Rect block = inThisView(*parts[0]);
  for (const kit::View* part : parts) block = CalendarPlacement::unite(block, inThisView(*part));
  return block;
}

// The calendar goes next to its field, past the caption under it, so that both dates and their
// captions stay readable, inside the part of the popup that is seen.
kit::Rect CalenderPopUp::calendarFrame(Field field) const {
  const Field other = field == Field::Start ? Field::End : Field::Start;
  return CalendarPlacement::place(dateBlock(field), {kCalendarSize, kCalendarSize}, visibleRect(), {dateBlock(other)});
}

void CalenderPopUp::SelectCalenderOne() { openCalendar(Field::Start); }
void CalenderPopUp::SelectCalenderTwo() { openCalendar(Field::End); }

void CalenderPopUp::controlTextDidBeginEditing(kit::TextField& field) {
  if (!isDateField(field)) return;
  model_.controlTextDidBeginEditing(fieldOf(field));
  refresh(false);
}

void CalenderPopUp::controlTextDidChange(kit::TextField& field) {
  if (!isDateField(field)) return;
  model_.controlTextDidChange(fieldOf(field), field.stringValue());
  refresh(false);
}

void CalenderPopUp::controlTextDidEndEditing(kit::TextField& field) {
  if (!isDateField(field)) return;
  // The final text goes through the change step first, because the model's end step reads the
  // stored text. This also gives a text that was entered but not altered its colour back, since
  // beginning to edit marked it red.
  model_.controlTextDidChange(fieldOf(field), field.stringValue());
  model_.controlTextDidEndEditing(fieldOf(field));
  refresh(false);
}
