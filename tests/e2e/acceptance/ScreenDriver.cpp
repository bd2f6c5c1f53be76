#include "ScreenDriver.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <signal.h>
#include <unistd.h>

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
  try {
    if (f.size() == 6 && f[0] == "window") {
      c = {f[0], f[1], "", std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), "", ""};
    } else if (f.size() == 10 && f[0] == "view") {
      c = {f[0], f[1], f[2], std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]), trimmed(f[8]), f[9]};
    } else if (f.size() == 7 && f[0] == "menu") {
      c = {f[0], f[1], "", std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), f[1], f[6] == "1" ? "enabled" : ""};
    } else {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return c;
}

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

std::vector<ScreenControl> ScreenDriver::read(const std::string& path) const {
  std::vector<ScreenControl> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (auto c = parse(line)) out.push_back(*c);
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

// Looks every 50 ms: each look reads the whole map, and the program needs the processor more.
bool ScreenDriver::waitUntil(const std::function<bool()>& done, int timeoutMs) const {
  return vantrel_test::eventually(done, timeoutMs, 50);
}

bool ScreenDriver::xdotool(const std::vector<std::string>& arguments) {
  return ChildProcess::run(kXdotool, arguments, {}, lastOutput_) == 0;
}

bool ScreenDriver::moveTo(int x, int y) {
  // --sync waits until the pointer is there.
  return xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

bool ScreenDriver::click(int x, int y) { return moveTo(x, y) && xdotool({"click", "1"}); }

bool ScreenDriver::key(const std::string& keys) { return xdotool({"key", "--clearmodifiers", keys}); }

bool ScreenDriver::type(const std::string& text) { return xdotool({"type", "--delay", "40", text}); }

std::vector<unsigned long> ScreenDriver::windowsTitled(const std::string& title) {
  std::vector<unsigned long> windows;
  if (!xdotool({"search", "--onlyvisible", "--name", title})) return windows;
  std::istringstream ids(lastOutput_);
  for (std::string id; std::getline(ids, id);) windows.push_back(std::strtoul(id.c_str(), nullptr, 10));
  return windows;
}

bool ScreenDriver::focus(unsigned long window) { return xdotool({"windowfocus", "--sync", std::to_string(window)}); }

bool ScreenDriver::answerFilePanel(const std::string& title, const std::string& path, int timeoutMs) {
  std::vector<unsigned long> panels;
  if (!waitUntil([&] { return !(panels = windowsTitled(title)).empty(); }, timeoutMs)) return false;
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
