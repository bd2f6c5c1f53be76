/*
 * Turns clicks, keys and stepper presses into changes of one 24-hour time, and draws it in either
 * clock style. User edits pass through commit(), which wraps, validates, stores and sends the
 * action; setTime() stores without sending one. The selected part decides what step() and
 * typeDigit() change. Digits build up in typed_ until a number is complete, and selecting a part,
 * stepping or gaining the keyboard drops a half-typed one.
 */
#include "DatePicker.h"

#include <cstdio>

#include "Application.h"

namespace kit {
namespace {
// The remainder of a negative number is negative in C++, hence the second round: wrap(-1, 60) is
// (-1 + 60) % 60 = 59.
int wrap(int value, int range) { return ((value % range) + range) % range; }
constexpr double kInset = 4;
}  // namespace

DatePicker::DatePicker(const Rect& frame, ClockStyle style) : Control(frame), style_(style) { font_ = Font::helvetica(13); }

void DatePicker::setTime(int hour, int minute) {
  hour_ = wrap(hour, 24);
  minute_ = wrap(minute, 60);
  setNeedsDisplay();
}

void DatePicker::setClockStyle(ClockStyle style) {
  style_ = style;
  // A 24-hour clock has no AM/PM part, so the selection moves to the part beside it.
  if (style == ClockStyle::TwentyFourHour && part_ == Part::AmPm) part_ = Part::Minute;
  setNeedsDisplay();
}

void DatePicker::selectPart(Part part) {
  if (part == Part::AmPm && style_ == ClockStyle::TwentyFourHour) return;
  part_ = part;
  typed_ = -1;
  setNeedsDisplay();
}

std::string DatePicker::partText(Part part) const {
  char buffer[8];
  switch (part) {
    case Part::Hour:
      if (style_ == ClockStyle::TwentyFourHour) {
        std::snprintf(buffer, sizeof buffer, "%02d", hour_);
      } else {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        std::snprintf(buffer, sizeof buffer, "%d", hour_ % 12 == 0 ? 12 : hour_ % 12);
      }
      return buffer;
    case Part::Minute:
      std::snprintf(buffer, sizeof buffer, "%02d", minute_);
      return buffer;
    case Part::AmPm:
      return style_ == ClockStyle::TwelveHour ? (hour_ < 12 ? "AM" : "PM") : "";
  }
  return "";
}

std::string DatePicker::text() const {
  std::string t = partText(Part::Hour).append(":").append(partText(Part::Minute));
  if (style_ == ClockStyle::TwelveHour) t.append(" ").append(partText(Part::AmPm));
  return t;
}

// partX() counts on this left-aligned, clipped layout: the highlight and the click areas match
// only while the text starts at the inset.
TextStyle DatePicker::style() const {
  TextStyle s;
  s.font = font_;
  s.color = isEnabled() ? Color::black() : Color::disabledText();
  s.alignment = TextAlignment::Left;
  s.lineBreak = LineBreak::Clip;
  s.vertical = VerticalAlignment::Center;
  return s;
}

Rect DatePicker::fieldRect() const {
  Rect b = bounds();
  return {b.x, b.y, b.width - kStepperWidth - 2, b.height};
}

double DatePicker::partWidth(Part part) const { return font_.measure(partText(part)).width; }

// Adds up the widths of the text before the part, so the separators measured here must be those
// text() inserts.
double DatePicker::partX(Part part) const {
  double x = fieldRect().x + kInset;
  if (part == Part::Hour) return x;
  x += partWidth(Part::Hour) + font_.measure(":").width;
  if (part == Part::Minute) return x;
  return x + partWidth(Part::Minute) + font_.measure(" ").width;
}

void DatePicker::draw(Graphics& g, const Rect&) {
  Rect field = fieldRect();
  g.fillRect(field, isEnabled() ? Color::white() : Color::grey(0.95));
  g.strokeRect(field.insetBy(0.5, 0.5), Color::grey(0.6));
  if (isFirstResponder()) {
    Rect inner = field.insetBy(kInset, 3);
    g.fillRect({partX(part_) - 1, inner.y, partWidth(part_) + 2, inner.height}, Color::rgb(0.7, 0.82, 1));
  }
  g.drawText(AttributedString(text()), {field.x + kInset, field.y, field.width - kInset, field.height}, style());
  // The stepper: an up and a down arrow.
  Rect stepper(bounds().maxX() - kStepperWidth, bounds().y, kStepperWidth, bounds().height);
  g.addRoundedRect(stepper.insetBy(0.5, 0.5), 3, 3);
  g.fillPathWithVerticalGradient(stepper, {{0, Color::grey(0.85)}, {1, Color::white()}});
  g.strokeRect(stepper.insetBy(0.5, 0.5), Color::grey(0.6));
  // `up` is the sign of upwards in the current coordinates, so both arrows point the right way in
  // flipped and unflipped drawing.
  double cx = stepper.midX(), up = g.flipped() ? -1 : 1, top = stepper.midY() + up * stepper.height / 4,
         bottom = stepper.midY() - up * stepper.height / 4;
  cairo_t* cr = g.cr();
  g.setColor(Color::grey(0.3));
  cairo_move_to(cr, cx - 3, top - up * 2);
  cairo_line_to(cr, cx + 3, top - up * 2);
  cairo_line_to(cr, cx, top + up * 2);
  cairo_close_path(cr);
  cairo_move_to(cr, cx - 3, bottom + up * 2);
  cairo_line_to(cr, cx + 3, bottom + up * 2);
  cairo_line_to(cr, cx, bottom - up * 2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

bool DatePicker::becomeFirstResponder() {
  typed_ = -1;
  return true;
}

// Each field wraps by itself: stepping up from 10:59 gives 10:00, not 11:00. The validator runs
// before the comparison, so if it restores the current time no action is sent.
void DatePicker::commit(int hour, int minute) {
  hour = wrap(hour, 24);
  minute = wrap(minute, 60);
  if (validator_) validator_(hour, minute);
  if (hour == hour_ && minute == minute_) return;
  setTime(hour, minute);
  sendAction();
}

void DatePicker::step(int delta) {
  typed_ = -1;
  switch (part_) {
    case Part::Hour: commit(hour_ + delta, minute_); break;
    case Part::Minute: commit(hour_, minute_ + delta); break;
    // Either direction switches the half of the day: 15 + 12 = 27 wraps to 3.
    case Part::AmPm: commit(hour_ + 12, minute_); break;
  }
}

void DatePicker::typeDigit(int digit) {
  if (part_ == Part::AmPm) return;
  bool hours = part_ == Part::Hour;
  int limit = hours ? (style_ == ClockStyle::TwentyFourHour ? 23 : 12) : 59;
  // On a 24-hour clock, 1 then 3 gives 13, while 2 then 7 would exceed 23, so the 7 stands alone.
  // A first digit of 3 is complete at once, since 30 is too large.
  int value = typed_ >= 0 && typed_ * 10 + digit <= limit ? typed_ * 10 + digit : digit;
  typed_ = (typed_ >= 0 || value * 10 > limit) ? -1 : value;  // two digits, or no second one possible
  if (!hours) return commit(hour_, std::min(value, 59));
  if (style_ == ClockStyle::TwentyFourHour) return commit(std::min(value, 23), minute_);
  // The 0 stays in typed_, so 0 then 9 still enters 9.
  if (value == 0) return;  // 12-hour clocks have no hour 0
  // Keeps the current half of the day: at 15:00 a typed 4 becomes 16, and 12 becomes 12 in the
  // afternoon but 0 in the morning.
  int h = value % 12 + (hour_ >= 12 ? 12 : 0);
  commit(h, minute_);
}

void DatePicker::mouseDown(const Event& e) {
  if (!isEnabled()) return;
  Point p = convertFromWindow(e.location);
  if (p.x >= bounds().maxX() - kStepperWidth) {
    bool upper = isFlipped() ? p.y < bounds().midY() : p.y >= bounds().midY();
    step(upper ? 1 : -1);
    return;
  }
  // The parts run left to right, so each later test that passes overrides the earlier choice.
  Part picked = Part::Hour;
  if (p.x >= partX(Part::Minute) - 2) picked = Part::Minute;
  if (style_ == ClockStyle::TwelveHour && p.x >= partX(Part::AmPm) - 2) picked = Part::AmPm;
  selectPart(picked);
}

void DatePicker::keyDown(const Event& e) {
  bool twelve = style_ == ClockStyle::TwelveHour;
  switch (e.key) {
    case Key::Up: step(1); return;
    case Key::Down: step(-1); return;
    case Key::Left: selectPart(part_ == Part::AmPm ? Part::Minute : Part::Hour); return;
    case Key::Right: selectPart(part_ == Part::Hour ? Part::Minute : (twelve ? Part::AmPm : Part::Minute)); return;
    case Key::None:
      if (e.characters.size() == 1 && e.characters[0] >= '0' && e.characters[0] <= '9') {
        typeDigit(e.characters[0] - '0');
        return;
      }
      if (twelve && part_ == Part::AmPm && e.characters.size() == 1) {
        // Setting bit 0x20 makes an ASCII letter lower case, so A and a act alike. The hour checks
        // make a repeated letter do nothing.
        char c = static_cast<char>(e.characters[0] | 0x20);
        if (c == 'a' && hour_ >= 12) commit(hour_ - 12, minute_);
        if (c == 'p' && hour_ < 12) commit(hour_ + 12, minute_);
        return;
      }
      break;
    default: break;
  }
  Control::keyDown(e);
}

}  // namespace kit
