#include "ScreenDriver.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Eventually.h"
#include "XWindowCapture.h"

namespace vantrel_test {
namespace {

const char* kXdotool = "/usr/bin/xdotool";

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

std::optional<ScreenControl> parse(const std::string& line) {
  const std::vector<std::string> f = fields(line);
  ScreenControl c;
  // The four numbers from field `at` on.
  const auto place = [&](size_t at) {
    c.x = std::stoi(f[at]), c.y = std::stoi(f[at + 1]), c.width = std::stoi(f[at + 2]), c.height = std::stoi(f[at + 3]);
  };
  try {
    if (f.size() == 7 && f[0] == "window") {
      c.type = f[6];
      place(2);
    } else if (f.size() == 10 && f[0] == "view") {
      c.type = f[2], c.tag = f[3], c.text = trimmed(f[8]), c.state = f[9];
      place(4);
    } else if (f.size() == 8 && f[0] == "menu") {
      c.text = f[1], c.state = f[6] == "1" ? "enabled" : "", c.checked = f[7] == "checked";
      place(2);
    } else {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  c.kind = f[0], c.window = f[1];
  c.windowX = c.x, c.windowY = c.y, c.windowWidth = c.width, c.windowHeight = c.height;
  return c;
}

bool inside(int x, int y, int width, int height, const std::vector<int>& outer) {
  return outer[0] <= x && outer[1] <= y && x + width <= outer[0] + outer[2] && y + height <= outer[1] + outer[3];
}

}  // namespace

std::string ScreenDriver::titlePattern(const std::string& title) {
  std::string out = "^";
  for (char c : title) {
    if (std::string(".^$*+?()[]{}|\\").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out + "$";
}

namespace {

constexpr int kPlaceWaitMs = 60000;

constexpr int kServerStarts = 10;
constexpr int kServerReadyMs = 30000;  // the server is not sanitized: generous on a loaded machine

// A display that a server holds, or held and left its socket behind.
bool displayTaken(int number) {
  const std::string n = std::to_string(number);
  return access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 || access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0;
}

// The server names its display on a line of its own once it takes connections.
bool named(const std::string& output, int number) {
  return ("\n" + output).find("\n" + std::to_string(number) + "\n") != std::string::npos;
}

}  // namespace

ScreenDriver::~ScreenDriver() {
  if (server_ && server_->pid() > 0) {
    server_->signal(SIGTERM);
    server_->wait(10000);
  }
}

bool ScreenDriver::startDisplay(std::string& error, int from) {
  // Tests starting together seldom try the same display first when each starts at a place of
  // its own. A display another server holds without a trace in /tmp, or takes at the same
  // moment, makes ours end at once (its sockets are in use): the next free number is tried.
  const int first = from >= kFirstDisplay && from < kFirstDisplay + kDisplayRange ? from : kFirstDisplay + getpid() % kDisplayRange;
  int starts = 0;
  error = "no free display";
  for (int i = 0; i < kDisplayRange && starts < kServerStarts; ++i) {
    const int number = kFirstDisplay + (first - kFirstDisplay + i) % kDisplayRange;
    if (displayTaken(number)) continue;
    ++starts;
    server_ = std::make_unique<ChildProcess>();
    const std::string n = std::to_string(number);
    if (!server_->start("/usr/bin/Xvfb", {":" + n, "-displayfd", "1", "-screen", "0", screenSize_ + "x24", "-nolisten", "tcp", "-noreset"})) {
      error = "Xvfb did not start";
      return false;
    }
    // Returns as soon as the server names the display or ends (its output closes).
    server_->waitForOutput(n + "\n", kServerReadyMs);
    if (named(server_->output(), number)) {
      display_ = ":" + n;
      setenv("DISPLAY", display_.c_str(), 1);
      return true;
    }
    error = "Xvfb on :" + n + " did not come up: " + server_->output();
    server_->signal(SIGTERM);
    server_->wait(10000);
  }
  server_.reset();
  return false;
}

bool ScreenControl::sameAs(const ScreenControl& o) const {
  return kind == o.kind && window == o.window && type == o.type && tag == o.tag && width == o.width && height == o.height &&
         x - windowX == o.x - o.windowX && y - windowY == o.y - o.windowY;
}

std::vector<ScreenControl> ScreenDriver::read(const std::string& path) const {
  std::vector<ScreenControl> out;
  std::ifstream in(path);
  std::optional<ScreenControl> window;  // a window's line comes before its views'
  for (std::string line; std::getline(in, line);) {
    auto c = parse(line);
    if (!c) continue;
    if (c->kind == "window") window = c;
    if (c->kind == "view" && window && window->window == c->window) {
      c->windowX = window->x, c->windowY = window->y, c->windowWidth = window->width, c->windowHeight = window->height;
    }
    out.push_back(*c);
  }
  return out;
}

std::vector<ScreenControl> ScreenDriver::controls() const { return read(mapFile_); }
std::vector<ScreenControl> ScreenDriver::seen() const { return read(mapFile_ + ".seen"); }

std::vector<ScreenControl> ScreenDriver::all(const std::function<bool(const ScreenControl&)>& match) const {
  std::vector<ScreenControl> out;
  for (const ScreenControl& c : controls()) {
    if (match(c)) out.push_back(c);
  }
  return out;
}

std::optional<ScreenControl> ScreenDriver::find(const std::string& text, const std::string& type) const {
  for (const ScreenControl& c : controls()) {
    if (c.kind != "window" && c.text == text && (type.empty() || c.type == type)) return c;
  }
  return std::nullopt;
}

std::optional<ScreenControl> ScreenDriver::waitFor(const std::function<bool(const ScreenControl&)>& match,
                                                   int timeoutMs) const {
  std::optional<ScreenControl> found;
  waitUntil([&] {
    for (const ScreenControl& c : controls()) {
      if (match(c)) {
        found = c;
        return true;
      }
    }
    return false;
  }, timeoutMs);
  return found;
}

std::optional<ScreenControl> ScreenDriver::waitForText(const std::string& text, const std::string& type,
                                                       int timeoutMs) const {
  return waitFor([&](const ScreenControl& c) { return c.kind != "window" && c.text == text && (type.empty() || c.type == type); },
                 timeoutMs);
}

std::optional<ScreenControl> ScreenDriver::waitForWindow(const std::string& title, int timeoutMs) const {
  return waitFor([&](const ScreenControl& c) { return c.kind == "window" && c.window == title; }, timeoutMs);
}

std::optional<ScreenControl> ScreenDriver::reportTile(const std::string& name, int timeoutMs) const {
  std::optional<ScreenControl> tile;
  waitUntil([&] {
    tile.reset();
    const std::vector<ScreenControl> shown = controls();
    const auto label = std::find_if(shown.begin(), shown.end(), [&](const ScreenControl& c) { return c.type == "CustomLabel" && c.text == name; });
    if (label == shown.end()) return false;
    // A tile stands right above its caption: of the tiles above it in its column, the lowest.
    for (const ScreenControl& c : shown) {
      if (c.type == "MyReportImageView" && label->centreX() >= c.x && label->centreX() < c.x + c.width && c.y + c.height <= label->y + 2 &&
          (!tile || c.y > tile->y))
        tile = c;
    }
    return tile.has_value();
  }, timeoutMs);
  return tile;
}

bool ScreenDriver::chooseReport(const std::string& name, bool on, int timeoutMs) {
  const std::optional<ScreenControl> tile = reportTile(name, timeoutMs);
  if (!tile) {
    lastOutput_ = "no report tile \"" + name + "\"";
    return false;
  }
  if ((tile->state == "selected") != on && !click(*tile)) return false;
  if (waitUntil([&] {
        const std::optional<ScreenControl> now = reportTile(name, 0);
        return now && (now->state == "selected") == on;
      }, timeoutMs)) {
    return true;
  }
  lastOutput_ = "the report tile \"" + name + "\" is not " + (on ? "on" : "off");
  return false;
}

std::optional<ScreenControl> ScreenDriver::openMenu(const std::string& menu, const std::string& item, int timeoutMs) {
  const auto isItem = [&](const ScreenControl& c) { return c.kind == "menu" && c.text == item; };
  const auto title = waitFor([&](const ScreenControl& c) { return c.kind == "menu" && c.text == menu; }, timeoutMs);
  std::optional<ScreenControl> found;
  if (!title) return found;
  waitUntil([&] {
    if ((found = waitFor(isItem, 0))) return true;
    click(*title);
    return (found = waitFor(isItem, 10000)).has_value();
  }, timeoutMs);
  return found;
}

// Looks every 50 ms: each look reads the whole map, and the program needs the processor more.
bool ScreenDriver::waitUntil(const std::function<bool()>& done, int timeoutMs) const {
  return vantrel_test::eventually(done, timeoutMs, 50);
}

bool ScreenDriver::xdotool(const std::vector<std::string>& arguments) {
  const auto start = std::chrono::steady_clock::now();
  const int status = ChildProcess::run(kXdotool, arguments, {}, lastOutput_);
  if (status == 0) return true;
  // A failure says what was asked, how it ended and after how long (-1: not ended in time).
  std::string asked = "xdotool";
  for (const std::string& argument : arguments) asked += " " + argument;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  lastOutput_ = asked + ": status " + std::to_string(status) + " after " + std::to_string(ms) + " ms: " + lastOutput_;
  return false;
}

bool ScreenDriver::moveTo(int x, int y) {
  // Asking where the pointer is makes a round trip after the move: the server has made it. (Not
  // --sync: that waits for the pointer to leave where it was, and a pointer already at (x, y)
  // never does: 500 looks 30 ms apart, which a loaded machine stretches past the run's deadline.)
  return xdotool({"mousemove", std::to_string(x), std::to_string(y), "getmouselocation"});
}

// Move and press on one connection: the X server takes them in the order asked, so the press is
// at the new place. (A move with --sync to where the pointer already is, as when a button is
// clicked again, polls 500 times 30 ms apart for a move that never comes: about 16 s unloaded,
// and past the run's 20 s deadline on a loaded machine, so the click answered false unmade.)
bool ScreenDriver::click(int x, int y) { return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }

bool ScreenDriver::click(const ScreenControl& control) { return click(control, control.width / 2, control.height / 2); }

bool ScreenDriver::click(const ScreenControl& control, int dx, int dy) {
  std::optional<ScreenControl> now;
  if (!waitUntil([&] { return (now = placed(control, dx, dy)).has_value(); }, kPlaceWaitMs)) {
    std::string places;
    for (const std::vector<int>& p : serverPlaces(control)) {
      places += " " + std::to_string(p[2]) + "x" + std::to_string(p[3]) + "+" + std::to_string(p[0]) + "+" + std::to_string(p[1]);
    }
    lastOutput_ = "not where the map says: " + control.kind + " " + control.type + " \"" + control.text + "\" of the window \"" +
                  control.window + "\" at " + std::to_string(control.windowWidth) + "x" +
                  std::to_string(control.windowHeight) + "+" + std::to_string(control.windowX) + "+" +
                  std::to_string(control.windowY) +
                  "; the X server has the window at" + (places.empty() ? " none" : places);
    return false;
  }
  return click(now->x + dx, now->y + dy);
}

std::vector<std::vector<int>> ScreenDriver::serverPlaces(const ScreenControl& control) {
  std::vector<std::vector<int>> places;
  // A menu item's menu has no title: any window may hold it.
  if (!xdotool({"search", "--onlyvisible", "--name", control.kind == "menu" ? "" : titlePattern(control.window)})) return places;
  std::istringstream ids(lastOutput_);
  std::vector<std::string> windows;
  for (std::string id; std::getline(ids, id);) windows.push_back(id);
  for (const std::string& window : windows) {
    if (!xdotool({"getwindowgeometry", "--shell", window})) continue;  // gone meanwhile
    std::istringstream shell(lastOutput_);
    std::vector<int> place(4, -1);
    const std::vector<std::string> keys = {"X=", "Y=", "WIDTH=", "HEIGHT="};
    for (std::string line; std::getline(shell, line);) {
      for (size_t k = 0; k < keys.size(); ++k) {
        if (line.rfind(keys[k], 0) == 0) place[k] = std::atoi(line.c_str() + keys[k].size());
      }
    }
    if (place[2] > 0 && place[3] > 0) places.push_back(place);
  }
  return places;
}

std::optional<ScreenControl> ScreenDriver::placed(const ScreenControl& control, int dx, int dy) {
  const std::vector<ScreenControl> now = controls();
  const ScreenControl* found = nullptr;
  for (const ScreenControl& c : now) {
    if (c.sameAs(control)) found = &c;
  }
  if (!found) return std::nullopt;
  bool agreed = false;
  for (const std::vector<int>& place : serverPlaces(*found)) {
    // A window drawn at a scale to fit the screen has its map places rounded: a pixel either way.
    agreed = agreed || inside(found->windowX + 1, found->windowY + 1, found->windowWidth - 2, found->windowHeight - 2, place);
  }
  if (!agreed) return std::nullopt;
  const int x = found->x + dx, y = found->y + dy;
  for (const ScreenControl& w : now) {
    const bool own = w.x == found->windowX && w.y == found->windowY && w.width == found->windowWidth && w.height == found->windowHeight;
    if (w.kind == "window" && w.type == "borderless" && !own && inside(x, y, 1, 1, {w.x, w.y, w.width, w.height})) return std::nullopt;
  }
  return *found;
}

bool ScreenDriver::key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }

bool ScreenDriver::type(const std::string& text) { return xdotool({"type", "--delay", "40", text}); }

bool ScreenDriver::typeOver(const std::string& old, const std::string& text, int timeoutMs, const std::string& fieldType) {
  auto field = waitForText(old, fieldType, timeoutMs);
  return field && click(*field) && key("ctrl+a") && type(text) && waitForText(text, fieldType, timeoutMs);
}

std::vector<unsigned long> ScreenDriver::windowsTitled(const std::string& title) {
  std::vector<unsigned long> windows;
  if (!xdotool({"search", "--onlyvisible", "--name", title})) return windows;
  std::istringstream ids(lastOutput_);
  for (std::string id; std::getline(ids, id);) windows.push_back(std::strtoul(id.c_str(), nullptr, 10));
  return windows;
}

bool ScreenDriver::focus(unsigned long window) { return xdotool({"windowfocus", "--sync", std::to_string(window)}); }

namespace {

int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

unsigned long ScreenDriver::keyboardWindow() const {
  Display* display = XOpenDisplay(display_.c_str());
  if (!display) return 0;
  // A window that goes while it is looked at answers with an error: then none has the keys.
  const XErrorHandler before = XSetErrorHandler(ignoreXError);
  const ::Window root = DefaultRootWindow(display);
  ::Window window = None;
  int revert = 0;
  XGetInputFocus(display, &window, &revert);
  if (window == PointerRoot) window = None;
  // GTK may give the keys to a window inside its top-level one: up to the root's child.
  while (window != None && window != root) {
    ::Window treeRoot = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &treeRoot, &parent, &children, &count)) {
      window = None;
      break;
    }
    if (children) XFree(children);
    if (parent == root) break;
    window = parent;
  }
  XSync(display, False);
  XSetErrorHandler(before);
  XCloseDisplay(display);
  return window == root ? 0 : window;
}

bool ScreenDriver::waitForKeyboardIn(const std::string& title, int timeoutMs) {
  unsigned long keys = 0;
  std::vector<unsigned long> titled;
  if (waitUntil([&] {
        keys = keyboardWindow();
        titled = windowsTitled(title);
        return keys != 0 && std::find(titled.begin(), titled.end(), keys) != titled.end();
      }, timeoutMs)) {
    return true;
  }
  std::string windows;
  for (unsigned long w : titled) windows += " " + std::to_string(w);
  lastOutput_ = "the keys go to the window " + std::to_string(keys) + ", not to one titled " + title + " (" +
                (windows.empty() ? "none shows" : "shown:" + windows) + ")";
  return false;
}

std::vector<unsigned long> ScreenDriver::waitForWindowsTitled(const std::string& title, int timeoutMs) {
  std::vector<unsigned long> windows;
  waitUntil([&] { return !(windows = windowsTitled(title)).empty(); }, timeoutMs);
  return windows;
}

bool ScreenDriver::pressUntilGone(unsigned long window, const std::string& title, const std::string& keys, int timeoutMs) {
  return waitUntil([&] {
    focus(window);
    key(keys);
    return waitUntil([&] { return windowsTitled(title).empty(); }, 10000);
  }, timeoutMs);
}

bool ScreenDriver::answerFilePanel(const std::string& title, const std::string& path, int timeoutMs) {
  const std::vector<unsigned long> panels = waitForWindowsTitled(title, timeoutMs);
  if (panels.empty()) return false;
  // No window manager gives the panel the keyboard: the driver does; its name field has the
  // focus (an open panel opens its location field on the first character). Keys that came
  // before the panel took them are typed again.
  return waitUntil([&] {
    focus(panels.front());
    key("ctrl+a");
    type(path);
    key("Return");
    return waitUntil([&] { return windowsTitled(title).empty(); }, 10000);
  }, timeoutMs);
}

bool ScreenDriver::screenshot(const std::string& path) const {
  Display* display = XOpenDisplay(display_.c_str());
  if (!display) return false;
  const unsigned long root = DefaultRootWindow(display);
  XCloseDisplay(display);
  cairo_surface_t* pixels = captureXWindow(root);
  if (!pixels) return false;
  const bool written = cairo_surface_write_to_png(pixels, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pixels);
  return written;
}

}  // namespace vantrel_test
