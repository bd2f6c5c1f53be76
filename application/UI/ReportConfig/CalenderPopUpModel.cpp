/*
 * Keeps a start and an end date in two forms, the text shown and the parsed date, together with
 * the verdict on the range. Typing, opening a calendar and picking a day each change one side and
 * then test the pair against today's date as given at construction. datesVaild raises the alert
 * but does not lower it, so its callers hide it when the test passes.
 */
#include "CalenderPopUpModel.h"

#include "CReportSettingVO.h"
#include "DateRangeRule.h"
#include "ReportType.h"

namespace {

bool complete(const CMRXDate& date) { return date.m_iday != 0 && date.m_imonth != 0 && date.m_iyear != 0; }

// A text of 7 characters, such as 1/2/202, is stored but gets no verdict.
constexpr size_t kShortestTestedText = 8;

}  // namespace

CalenderPopUpModel::CalenderPopUpModel(const CReportSettingVO& settings, ShortDateFormat format, const CMRXDate& today)
    : format_(std::move(format)), today_(today) {
  if (const auto& set = settings.getReportSet()) {
    // Stops at the first empty slot. When several daily-statistics reports have a time frame, the
    // last one sets the dates.
    for (int slot = 0; slot < CReportSetVO::kSlots && set->getReportSet(slot); ++slot) {
      const CReportVO& report = *set->getReportSet(slot);
      if (report.getReportType() != static_cast<unsigned>(ReportType::DailyStatistics) || !report.getTimeFrame())
        continue;
      theStartDate_ = report.getTimeFrame()->getStartDate();
      theEndDate_ = report.getTimeFrame()->getEndDate();
    }
  }
  const CTimeFrameVO* frame = settings.getTimeFrame().get();
  const bool frameUsable = frame && complete(frame->getEndDate());
  if (!theEndDate_) theEndDate_ = frameUsable ? frame->getEndDate() : today;
  if (!theStartDate_) theStartDate_ = frameUsable ? frame->getStartDate() : today;
  startText_ = format_.format(*theStartDate_);
  endText_ = format_.format(*theEndDate_);
}

bool CalenderPopUpModel::datesVaild(const std::optional<CMRXDate>& start, const std::optional<CMRXDate>& end) {
  const int message = DateRangeRule::message(start ? &*start : nullptr, end ? &*end : nullptr, today_);
  if (message == 0) return true;
  alertMessageId_ = message;
  alertShown_ = true;
  return false;
}

// Tests one side's text against the other side's stored date and stores nothing itself. An
// unreadable text leaves the alert as it was.
std::optional<CMRXDate> CalenderPopUpModel::stringToDate(const std::string& text, bool start) {
  const std::optional<CMRXDate> date = format_.parse(text);
  if (!date) return std::nullopt;
  if (!(start ? datesVaild(date, theEndDate_) : datesVaild(theStartDate_, date))) return std::nullopt;
  hideAlert();
  return date;
}

bool CalenderPopUpModel::updateDates() {
  // Both texts are read before the range is judged, so that a new start is not held against
  // the old end.
  isValidate_ = true;
  hideAlert();
  // An unreadable text empties its date here, while refreshDates keeps the earlier one.
  theStartDate_ = format_.parse(startText_);
  theEndDate_ = format_.parse(endText_);
  startRed_ = !theStartDate_;
  endRed_ = !theEndDate_;
  if (startRed_) closeCalendar(Calendar::End);
  if (endRed_) closeCalendar(Calendar::Start);
  if (startRed_ || endRed_) {
    isValidate_ = false;
    return false;
  }
  // A failed check has just set alertMessageId_, which tells the side to blame: the start when it
  // lies after today, otherwise the end.
  if (!datesVaild(theStartDate_, theEndDate_)) {
    (alertMessageId_ == DateRangeRule::kStartAfterToday ? startRed_ : endRed_) = true;
    isValidate_ = false;
    return false;
  }
  return true;
}

void CalenderPopUpModel::refreshDates() {
  if (auto start = format_.parse(startText_)) theStartDate_ = start;
  if (auto end = format_.parse(endText_)) theEndDate_ = end;
}

void CalenderPopUpModel::checkDates() {
  refreshDates();
  if (datesVaild(theStartDate_, theEndDate_)) {
    hideAlert();
    isValidate_ = true;
  } else {
    isValidate_ = false;
  }
}

void CalenderPopUpModel::controlTextDidBeginEditing(Field field) {
  redOf(field) = true;
  isValidate_ = true;
  hideAlert();
}

void CalenderPopUpModel::controlTextDidChange(Field field, const std::string& text) {
  textOf(field) = text;
  if (text.size() < kShortestTestedText) return;
  if (stringToDate(text, field == Field::Start)) {
    // The verdict on the pair replaces the colour that updateDates gave this side.
    redOf(field) = !updateDates();
  } else {
    redOf(field) = true;
  }
}

void CalenderPopUpModel::controlTextDidEndEditing(Field field) {
  const std::optional<CMRXDate> date = stringToDate(text(field), field == Field::Start);
  if (!date) return;
  dateOf(field) = date;
}

void CalenderPopUpModel::closeCalendar(Calendar calendar) {
  if (calendar_ == calendar) calendar_ = Calendar::None;
}

// The answer is today when the text is unreadable or would break the range; the text itself stays
// unchanged.
CMRXDate CalenderPopUpModel::openCalendar(Field field) {
  hideAlert();
  calendar_ = calendarOf(field);
  const std::optional<CMRXDate> typed = stringToDate(text(field), field == Field::Start);
  if (typed) dateOf(field) = typed;
  redOf(field) = false;
  checkDates();
  return typed ? *typed : today_;
}

void CalenderPopUpModel::takePicked(Field field, const CMRXDate& date) {
  dateOf(field) = date;
  // The text must be written before checkDates, which parses both texts again and would otherwise
  // bring the old date back.
  textOf(field) = format_.format(date);
  redOf(field) = false;
  checkDates();
  closeCalendar(calendarOf(field));
  // Without the other date, the range is this one day.
  const Field other = field == Field::Start ? Field::End : Field::Start;
  // The other date is empty after updateDates met an unreadable text. Its text gets this day, and
  // its date follows when the texts are next read.
  if (!dateOf(other)) {
    textOf(other) = textOf(field);
    isValidate_ = true;
  }
}
