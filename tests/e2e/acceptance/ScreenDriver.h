#pragma once
// Drives a program of the suite on an X server of the test's own the way a person does: it
// reads where the controls are from the control map the program keeps (VANTREL_CONTROL_MAP),
// clicks, types and presses keys through xdotool, and takes pictures of the whole screen. A
// control is clicked only where the map and the X server agree on its window's place, and no
// window without a title (the splash, a pop-up) lies over it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace vantrel_test {

// One line of the control map: a window, a view in a window, or a menu item.
struct ScreenControl {
  std::string kind;    // "window", "view" or "menu"
  std::string window;  // the window's title (a menu item's title for "menu")
  std::string type;    // the view's class; a window's frame: "titled", or "borderless" (popups, alerts)
  int x = 0, y = 0, width = 0, height = 0;  // screen pixels, from the top-left
  std::string text;   // shown text, without leading and trailing blanks
  std::string state;  // "selected", "checked"...; a menu item's "enabled" or ""
  bool checked = false;  // a menu item's check mark
  std::string tag;    // a view's tag
  // Its window's place in the same map (a window's and a menu item's own).
  int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
  // The same control, wherever its window has gone meanwhile.
  bool sameAs(const ScreenControl& other) const;
};

class ScreenDriver {
 public:
  ScreenDriver() = default;
  ScreenDriver(const ScreenDriver&) = delete;
  ScreenDriver& operator=(const ScreenDriver&) = delete;
  ~ScreenDriver();

  // Displays the driver's servers take: high numbers, above those xvfb-run and desktops use.
  static constexpr int kFirstDisplay = 200;
  static constexpr int kDisplayRange = 300;
  // Starts a virtual X server (1280 x 1024) on a free display and points DISPLAY at it; the
  // numbers are tried upward from `from` (a number of this process's own when outside the range).
  bool startDisplay(std::string& error, int from = -1);
  // The screen's size for the next startDisplay ("1280x1024" unless set).
  void setScreenSize(const std::string& size) { screenSize_ = size; }
  const std::string& display() const { return display_; }
  // The map file the program writes, and the history of what it showed.
  void setMapFile(const std::string& path) { mapFile_ = path; }
  const std::string& mapFile() const { return mapFile_; }

  // ---- reading the screen
  std::vector<ScreenControl> controls() const;
  // Every line the program ever showed (also of windows that came and went).
  std::vector<ScreenControl> seen() const;
  // The first view whose text is `text` (and, when given, whose class is `type`).
  std::optional<ScreenControl> find(const std::string& text, const std::string& type = "") const;
  std::vector<ScreenControl> all(const std::function<bool(const ScreenControl&)>& match) const;
  // Waits (a generous deadline) until `match` finds a control; it, or nullopt.
  std::optional<ScreenControl> waitFor(const std::function<bool(const ScreenControl&)>& match, int timeoutMs = 60000) const;
  std::optional<ScreenControl> waitForText(const std::string& text, const std::string& type = "", int timeoutMs = 60000) const;
  // Waits (a generous deadline) until the window titled `title` is up; it, or nullopt.
  std::optional<ScreenControl> waitForWindow(const std::string& title, int timeoutMs = 60000) const;
  // The tile of the report captioned `name` (Create Reports, Report Set), once it shows.
  std::optional<ScreenControl> reportTile(const std::string& name, int timeoutMs) const;
  // Turns the tile of the report captioned `name` on Create Reports on or off; false (with the
  // reason in lastOutput()) when the tile is not found or does not take the state.
  bool chooseReport(const std::string& name, bool on, int timeoutMs);
  bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) const;
  // Opens the menu bar's `menu` (clicking its title again while a click was not taken) until its
  // item `item` shows; the item as the map has it, or nullopt.
  std::optional<ScreenControl> openMenu(const std::string& menu, const std::string& item, int timeoutMs);

  // ---- input through the X server
  // Clicks `control` at its centre, or `dx`, `dy` pixels from its top-left corner, once its
  // window is where the map says on the X server (as the map has it then; a generous deadline).
  bool click(const ScreenControl& control);
  bool click(const ScreenControl& control, int dx, int dy);
  // The control as the map has it now, when the X server has its window where the map says and
  // no borderless window of the map (a popup, an alert, the splash) lies over (`dx`, `dy`) of it; nullopt while not.
  std::optional<ScreenControl> placed(const ScreenControl& control, int dx, int dy);
  bool moveTo(int x, int y);
  // Keys by their X names ("ctrl+a", "Return").
  bool key(const std::string& keys);
  bool type(const std::string& text);
  // Types `text` over all that the text field (of class `type`) showing `old` holds; true once
  // the field shows it.
  bool typeOver(const std::string& old, const std::string& text, int timeoutMs, const std::string& type = "CustomTextField");
  // The X windows of the display whose title matches the regular expression `title`.
  std::vector<unsigned long> windowsTitled(const std::string& title);
  // Waits (a generous deadline) until windows titled `title` (a regular expression) are up; them, or none.
  std::vector<unsigned long> waitForWindowsTitled(const std::string& title, int timeoutMs);
  // Presses `keys` in `window`, whose title matches `title` (a regular expression), giving it the
  // keyboard each time, again until no window of that title is left; false if one stays.
  bool pressUntilGone(unsigned long window, const std::string& title, const std::string& keys, int timeoutMs);
  // `title` as the whole of a regular expression for windowsTitled.
  static std::string titlePattern(const std::string& title);
  // Gives `window` the keyboard, as a window manager does with a window that comes up.
  bool focus(unsigned long window);
  // The top-level window the X server gives the keys to now; 0 while none has them (the root,
  // or no window at all).
  unsigned long keyboardWindow() const;
  // Waits (a generous deadline) until the X server gives the keys to the window titled `title`
  // (a regular expression): a key pressed from then on goes to it. False (with where the keys go
  // in lastOutput()) if it never has them.
  bool waitForKeyboardIn(const std::string& title, int timeoutMs);
  // Answers the file panel titled `title` (a regular expression) with `path`: types it into the
  // panel's name field and presses Return, again until the panel has gone; false if it stays.
  bool answerFilePanel(const std::string& title, const std::string& path, int timeoutMs);

  // ---- pictures
  // Writes the whole screen as `path` (PNG).
  bool screenshot(const std::string& path) const;

  // The last xdotool output (for failure messages).
  const std::string& lastOutput() const { return lastOutput_; }

 private:
  bool xdotool(const std::vector<std::string>& arguments);
  bool click(int x, int y);
  // Where the X server has the shown windows that may hold `control` (x, y, width, height).
  std::vector<std::vector<int>> serverPlaces(const ScreenControl& control);
  std::vector<ScreenControl> read(const std::string& path) const;

  std::unique_ptr<ChildProcess> server_;  // the X server
  std::string display_;
  std::string mapFile_;
  std::string screenSize_ = "1280x1024";
  std::string lastOutput_;
};

}  // namespace vantrel_test
