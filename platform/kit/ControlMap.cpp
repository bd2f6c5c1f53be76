#include "ControlMap.h"

#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>

#include "Button.h"
#include "ComboBox.h"
#include "ComboList.h"
#include "DatePicker.h"
#include "Label.h"
#include "TextField.h"
#include "View.h"
#include "Window.h"

namespace kit {
namespace {

std::string oneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::string className(const View& view) {
  const char* mangled = typeid(view).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? name.get() : mangled;
}

// Appends to the history the lines of `text` that the map did not hold before.
void appendNewLines(const std::string& text) {
  static std::set<std::string> before;
  std::set<std::string> now;
  std::string fresh;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Views without a text and a state (their last two fields empty) tell a reader nothing.
    const bool telling = line.rfind("view\t", 0) != 0 || !line.ends_with("\t\t");
    if (!before.count(line) && telling) fresh += line + "\n";
    now.insert(line);
  }
  before = std::move(now);
  if (fresh.empty()) return;
  if (FILE* file = std::fopen((ControlMap::path() + ".seen").c_str(), "ab")) {
    std::fwrite(fresh.data(), 1, fresh.size(), file);
    std::fclose(file);
  }
}

// A view's state as the map tells it: its accessible value, else a button's while it is on.
std::string stateOf(View& view) {
  std::string value = view.accessibilityValue();
  auto* button = dynamic_cast<Button*>(&view);
  if (value.empty() && button) value = button->onState();
  return value;
}

std::string number(double value) { return std::to_string(static_cast<long>(value < 0 ? value - 0.5 : value + 0.5)); }

// Where a window's content shows on the screen: its top-left corner and the scale it is drawn at.
struct Placement {
  int x, y;
  double contentHeight, scale;
  // A rectangle of window coordinates (y upwards) as the map's screen fields.
  std::string fields(double left, double bottom, double right, double top) const {
    return number(x + left * scale) + "\t" + number(y + (contentHeight - top) * scale) + "\t" + number((right - left) * scale) +
           "\t" + number((top - bottom) * scale);
  }
};

void describeViews(View& view, const std::string& title, const Placement& at, std::string& out) {
  if (view.isHidden()) return;
  // What shows of the view (inside its superviews), in window coordinates (y upwards), clipped
  // to the window's content.
  const Rect shown = view.convertRectToWindow(view.visibleRect());
  double left = std::max(0.0, shown.x), right = shown.maxX();
  double bottom = std::max(0.0, shown.y), top = std::min(at.contentHeight, shown.maxY());
  if (right > left && top > bottom) {
    out += "view\t" + title + "\t" + className(view) + "\t" + std::to_string(view.tag()) + "\t" + at.fields(left, bottom, right, top) +
           "\t" + oneLine(ControlMap::textOf(view)) + "\t" + oneLine(stateOf(view)) + "\n";
  }
  // A drop-down list draws its rows itself: each shown row is a line of its own (its tag the
  // item's index), so that a reader can pick an entry.
  if (auto* list = dynamic_cast<ComboList*>(&view)) {
    for (const ComboList::ShownRow& row : list->shownRows()) {
      const Rect r = list->convertRectToWindow(row.frame);
      out += "view\t" + title + "\tkit::ComboList::Row\t" + std::to_string(row.item) + "\t" + at.fields(r.x, r.y, r.maxX(), r.maxY()) +
             "\t" + oneLine(row.text) + "\t" + (row.highlighted ? "highlighted" : "") + "\n";
    }
  }
  for (const auto& subview : view.subviews()) describeViews(*subview, title, at, out);
}

}  // namespace

const std::string& ControlMap::path() {
  static const std::string file = [] {
    const char* value = std::getenv("VANTREL_CONTROL_MAP");
    return std::string(value ? value : "");
  }();
  return file;
}

void ControlMap::describeWindow(Window& window, int x, int y, std::string& out, double scale) {
  const std::string title = oneLine(window.title());
  const Rect content = window.contentRect();
  const Placement at{x, y, content.height, scale};
  // A window without a title bar (a popup, an alert, the splash) lies over the others.
  const char* frame = (window.style() & Window::Titled) != 0 ? "titled" : "borderless";
  out += "window\t" + title + "\t" + at.fields(0, 0, content.width, content.height) + "\t" + frame + "\n";
  describeViews(window.contentView(), title, at, out);
}

void ControlMap::describeMenuItem(const std::string& title, int x, int y, int width, int height, bool enabled,
                                  bool checked, std::string& out) {
  out += "menu\t" + oneLine(title) + "\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" + std::to_string(width) +
         "\t" + std::to_string(height) + "\t" + (enabled ? "1" : "0") + "\t" + (checked ? "checked" : "") + "\n";
}

std::string ControlMap::textOf(View& view) {
  if (auto* label = dynamic_cast<Label*>(&view)) return label->stringValue();
  if (auto* button = dynamic_cast<Button*>(&view)) return button->title();
  if (auto* field = dynamic_cast<TextField*>(&view)) return field->stringValue();
  if (auto* combo = dynamic_cast<ComboBox*>(&view)) return combo->selectedTitle();
  if (auto* time = dynamic_cast<DatePicker*>(&view)) return time->text();
  return "";
}

void ControlMap::write(const std::string& text) {
  if (path().empty()) return;
  appendNewLines(text);
  const std::string partial = path() + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) == 0 && written) {
    std::rename(partial.c_str(), path().c_str());
  } else {
    unlink(partial.c_str());
  }
}

}  // namespace kit
