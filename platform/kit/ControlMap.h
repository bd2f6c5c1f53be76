#pragma once
// Where the program's controls are on the screen, for tools that drive it from outside through
// the X server (the end-to-end tests): when VANTREL_CONTROL_MAP names a file, the GTK back end
// keeps it up to date: when a window shows, whenever a shown window moves or changes size, and
// after each drawing. A window is placed before it shows, so its first lines are where it stays. One tab-separated line per visible window, view and
// menu item, in screen pixels with the origin at the top-left:
//   window <title> <x> <y> <width> <height> <frame: titled|borderless>
//   view   <window title> <class> <tag> <x> <y> <width> <height> <text> <state>
//   menu   <title> <x> <y> <width> <height> <enabled 0|1> <check mark: checked or empty>
// A borderless window (a popup, an alert, the splash) lies over the titled ones. A view's text is its label's, title's, field's or time's text (tabs and line ends as spaces);
// its state is View::accessibilityValue(), else "selected" for a tab that is on and "checked"
// for another button that stays on (a check box). Each row an open drop-down list shows is a view line
// of class kit::ComboList::Row whose tag is the item's index (state "highlighted" when it is).
// Beside it, "<file>.seen" collects every window line, and every view line with a text or a
// state, that was not in the map before, so a reader
// also learns of windows that came and went between two looks (a short progress window).
#include <string>

namespace kit {

class View;
class Window;

class ControlMap {
 public:
  // The file named by VANTREL_CONTROL_MAP, "" when the map is off.
  static const std::string& path();
  // Appends the lines of `window`, whose content's top-left corner is at (x, y) on the screen,
  // drawn at `scale` (below 1 where the screen is too small for it).
  static void describeWindow(Window& window, int x, int y, std::string& out, double scale = 1);
  static void describeMenuItem(const std::string& title, int x, int y, int width, int height, bool enabled,
                               bool checked, std::string& out);
  // The text a view shows as a control: a label's, a button's title, a field's text.
  static std::string textOf(View& view);
  // Replaces the map file with `text` in one step, so a reader never sees half of it, and
  // appends its new lines to the history.
  static void write(const std::string& text);
};

}  // namespace kit
