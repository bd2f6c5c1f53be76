#include "AccessibleName.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ComboBox.h"
#include "ComboList.h"
#include "ControlMap.h"
#include "Label.h"
#include "View.h"

namespace kit {

std::string AccessibleName::groupFormat_ = "%@: %@";
std::string AccessibleName::percentFormat_ = "%d%%";
std::string AccessibleName::indeterminateText_ = "In progress";

namespace {

// Spaces that pad a title on the screen are not read out, nor the colon that ends a label.
std::string trimmed(std::string text) {
  const size_t last = text.find_last_not_of(" \t\n\u00a0");
  text.erase(last == std::string::npos ? 0 : last + 1);
  const size_t first = text.find_first_not_of(" \t\n");
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string withoutClosingColon(std::string text) {
  text = trimmed(text);
  if (!text.empty() && text.back() == ':') text.pop_back();
  // A non-breaking space stands before the colon in French.
  static const std::string nbsp = "\u00a0", narrow = "\u202f";
  for (const std::string& space : {nbsp, narrow}) {
    if (text.size() >= space.size() && text.compare(text.size() - space.size(), space.size(), space) == 0) {
      text.erase(text.size() - space.size());
    }
  }
  return trimmed(text);
}

// A label of signs alone ("-" between two limits, ":") names nothing.
bool says(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x80 || std::isalnum(c); });
}

enum class Side { LeftOrAbove, Below };

// How far a caption, or a group's label, may stand from what it names.
constexpr double kCaptionReach = 30, kGroupLabelReach = 20;

// Where a label's text ends on the right: a label drawn from its left edge may be wider than
// its text, and reach under the control it names with blank space alone.
double textEnd(Label& label, const Rect& frame) {
  const TextAlignment alignment = label.alignment();
  if (alignment != TextAlignment::Left && alignment != TextAlignment::Natural) return frame.maxX();
  return std::min(frame.maxX(), frame.x + Label::kTextInset + label.textSize().width);
}

// The nearest label of the same superview, at most `reach` points away, whose text ends left of
// `view` on the same line or that stands above it (Side::LeftOrAbove), or that hangs right under
// it (Side::Below, a caption).
std::string labelBeside(View& view, Side side, double reach = 120) {
  View* parent = view.superview();
  if (!parent) return {};
  const Rect f = view.convertRectToWindow(view.bounds());
  double best = 1e9;
  std::string name;
  for (const auto& sub : parent->subviews()) {
    auto* label = dynamic_cast<Label*>(sub.get());
    if (!label || label->isHidden() || !says(label->stringValue())) continue;
    const Rect l = label->convertRectToWindow(label->bounds());
    const bool overlapsAcross = l.x < f.maxX() && l.maxX() > f.x;
    double distance = 1e9;
    if (side == Side::LeftOrAbove) {
      const double end = l.maxX() <= f.x + 2 ? l.maxX() : textEnd(*label, l);
      if (end <= f.x + 2 && l.y < f.maxY() && l.maxY() > f.y) distance = f.x - end;
      if (l.y >= f.maxY() - 2 && overlapsAcross) distance = std::min(distance, l.y - f.maxY());
    } else if (l.maxY() <= f.y + 2 && overlapsAcross) {
      distance = f.y - l.maxY();
    }
    if (distance < best && distance < reach) {
      best = distance;
      name = label->stringValue();
    }
  }
  return withoutClosingColon(name);
}

std::string joined(const std::string& format, const std::string& group, const std::string& title) {
  std::string out = format;
  for (const std::string* part : {&group, &title}) {
    const size_t at = out.find("%@");
    if (at == std::string::npos) break;
    out.replace(at, 2, *part);
  }
  return out;
}

// The nearest group `view` belongs to: an exposed ancestor of the Group role, before any other
// exposed ancestor.
View* groupOf(View& view) {
  for (View* v = view.superview(); v; v = v->superview()) {
    const AccessibilityRole role = v->accessibilityRole();
    if (role == AccessibilityRole::Group) return v;
    if (role != AccessibilityRole::None) return nullptr;
  }
  return nullptr;
}

bool isControl(AccessibilityRole role) {
  switch (role) {
    case AccessibilityRole::PushButton:
    case AccessibilityRole::ToggleButton:
    case AccessibilityRole::CheckBox:
    case AccessibilityRole::RadioButton:
    case AccessibilityRole::Link:
    case AccessibilityRole::Text:
    case AccessibilityRole::ComboBox:
    case AccessibilityRole::Slider: return true;
    default: return false;
  }
}

}  // namespace

void AccessibleName::setGroupFormat(const std::string& format) {
  // A form that cannot hold both parts would lose one of them: the default stays.
  const size_t first = format.find("%@");
  if (first != std::string::npos && format.find("%@", first + 2) != std::string::npos) groupFormat_ = format;
}

std::string AccessibleName::inGroup(const std::string& group, const std::string& own) {
  return group.empty() || own.empty() ? own : joined(groupFormat_, group, own);
}

void AccessibleName::setPercentFormat(const std::string& format) {
  // A form without exactly one figure would say no number or two: the default stays.
  const size_t first = format.find("%d");
  if (first != std::string::npos && format.find("%d", first + 2) == std::string::npos) percentFormat_ = format;
}

std::string AccessibleName::percentText(const AccessibilityRange& range) {
  const double span = range.maximum - range.minimum;
  const long percent = span > 0 ? std::lround(100 * (range.value - range.minimum) / span) : 0;
  // Filled by hand, not by printf: the form comes from a string table.
  std::string out;
  for (size_t i = 0; i < percentFormat_.size(); ++i) {
    if (percentFormat_.compare(i, 2, "%d") == 0) {
      out += std::to_string(percent);
      ++i;
    } else if (percentFormat_.compare(i, 2, "%%") == 0) {
      out += '%';
      ++i;
    } else {
      out += percentFormat_[i];
    }
  }
  return out;
}

void AccessibleName::setIndeterminateText(const std::string& text) {
  if (!text.empty()) indeterminateText_ = text;
}

std::string AccessibleName::rangeText(const AccessibilityRange& range) {
  return range.indeterminate ? indeterminateText_ : percentText(range);
}

std::string AccessibleName::of(View& view) {
  const std::string own = ownName(view);
  View* group = isControl(view.accessibilityRole()) ? groupOf(view) : nullptr;
  const std::string groupName = group ? withoutClosingColon(of(*group)) : std::string();
  // A control without a name of its own stays without one: the group's alone would not tell it
  // from the group.
  return groupName.empty() || own.empty() ? own : joined(groupFormat_, groupName, own);
}

std::string AccessibleName::ownName(View& view) {
  if (!view.accessibilityLabel().empty()) return view.accessibilityLabel();
  // An open drop-down's list takes the keyboard: it is called what its box chooses.
  if (auto* list = dynamic_cast<ComboList*>(&view)) return of(list->box());
  const std::string text = trimmed(ControlMap::textOf(view));
  switch (view.accessibilityRole()) {
    case AccessibilityRole::Text: {
      const std::string label = labelBeside(view, Side::LeftOrAbove);
      return label.empty() ? labelBeside(view, Side::Below, kCaptionReach) : label;
    }
    case AccessibilityRole::ComboBox: {
      const std::string label = labelBeside(view, Side::LeftOrAbove);
      return label.empty() ? text : label;
    }
    // A group's label stands close: a heading further up is the box's, not the group's.
    case AccessibilityRole::Group: return labelBeside(view, Side::LeftOrAbove, kGroupLabelReach);
    case AccessibilityRole::ToggleButton: return text.empty() ? labelBeside(view, Side::Below, kCaptionReach) : text;
    default: return text;
  }
}

}  // namespace kit
