#include "ScreenDriver.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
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

// True once the child `pid` has ended; it is left to be collected by whoever waits for it.
// (A server that finds a display taken tells so on its output and tries the next one: only
// its end says it gave up.)
bool ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

ScreenDriver::~ScreenDriver() {
  if (server_ && server_->pid() > 0) {
    server_->signal(SIGTERM);
    server_->wait(10000);
  }
}

bool ScreenDriver::startDisplay(std::string& error) {
  // The server picks a free display and names it on its output once it takes connections. Two
  // servers starting at the same moment may pick the same display: the one that loses ends,
  // and a new one picks again.
  const std::regex number("(^|\n)([0-9]+)\n");
  std::smatch found;
  for (int attempt = 0; attempt < 5; ++attempt) {
    server_ = std::make_unique<ChildProcess>();
    if (!server_->start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"})) {
      error = "Xvfb did not start";
      return false;
    }
    const bool named = waitUntil([&] {
      server_->waitForOutput("\n", 200);
      return std::regex_search(server_->output(), found, number) || ended(server_->pid());
    }, 30000);
    if (named && std::regex_search(server_->output(), found, number)) {
      display_ = ":" + found[2].str();
      setenv("DISPLAY", display_.c_str(), 1);
      return true;
    }
    error = "Xvfb named no display: " + server_->output();
    server_->signal(SIGTERM);
    server_->wait(10000);
  }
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
