/*
 * Times how long a window's program takes to answer window manager pings, and offers two one-off X
 * helpers. The ping thread has its own display connection and keeps one ping outstanding at a
 * time. It publishes its figures through atomics, which quietFor() reads from other threads while
 * pinging goes on. stop() ends the thread and joins it.
 */
#include "MainLoopPing.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);
constexpr long long kSlowUs = 50000;

long long nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool windowOrigin(const std::string& display, unsigned long window, int& x, int& y, int& width, int& height) {
  Display* x11 = XOpenDisplay(display.c_str());
  if (!x11) return false;
  XWindowAttributes attributes{};
  Window child = 0;
  const bool measured = XGetWindowAttributes(x11, window, &attributes) &&
                        XTranslateCoordinates(x11, window, DefaultRootWindow(x11), 0, 0, &x, &y, &child);
  XCloseDisplay(x11);
  // The attributes start zeroed, so a failed query gives a size of 0 by 0.
  width = attributes.width;
  height = attributes.height;
  return measured;
}

bool clickAt(const std::string& display, int x, int y) {
  Display* x11 = XOpenDisplay(display.c_str());
  if (!x11) return false;
  // The move comes first because a button event acts wherever the pointer is; -1 means the screen
  // it is already on.
  XTestFakeMotionEvent(x11, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(x11, 1, True, CurrentTime);
  XTestFakeButtonEvent(x11, 1, False, CurrentTime);
  XFlush(x11);
  XCloseDisplay(x11);
  return true;
}

MainLoopPing::MainLoopPing(std::string display, unsigned long window) : display_(std::move(display)), window_(window) {}

MainLoopPing::~MainLoopPing() { stop(); }

bool MainLoopPing::quietFor(int ms) const {
  // Quiet time counts from the later of the start and the last slow answer: with ms = 1000, a slow
  // answer 400 ms ago gives false for another 600 ms.
  const long long since = std::max(startedUs_.load(), lastSlowUs_.load());
  return answered_ > 0 && nowUs() - since >= ms * 1000LL;
}

void MainLoopPing::start() {
  stop_ = false;
  // Set before the thread exists, so quietFor() never measures from an unset start.
  startedUs_ = nowUs();
  thread_ = std::thread([this] { run(); });
}

void MainLoopPing::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void MainLoopPing::run() {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) {
    error_ = "no display " + display_;
    return;
  }
  const Window root = DefaultRootWindow(x);
  // GDK sends the answer to the root window for the window manager: the bench listens there.
  XSelectInput(x, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False), ping = XInternAtom(x, "_NET_WM_PING", False);
  long serial = 1;
  while (!stop_) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = ++serial;  // the ping's "time": the answer carries it back
    event.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(x, window_, False, NoEventMask, &event);
    XFlush(x);
    const long long sent = nowUs();
    bool answered = false;
    while (!answered && !stop_) {
      // Other root window events arrive here too, so the queue is drained and only the current
      // serial counts. XPending must run before poll: Xlib may already hold events that the socket
      // no longer shows.
      while (XPending(x) > 0) {
        XEvent reply;
        XNextEvent(x, &reply);
        answered = answered || (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                                reply.xclient.data.l[1] == serial);
      }
      if (answered) break;
      pollfd fd{ConnectionNumber(x), POLLIN, 0};
      // The short timeout lets the loop notice stop_ even when no answer comes.
      poll(&fd, 1, 10);
    }
    // Reached when stop() cut the wait short; that unfinished ping is not counted.
    if (!answered) break;
    ++answered_;
    const long long waited = nowUs() - sent;
    if (waited > longestUs_) longestUs_ = waited;
    if (waited > kSlowUs) lastSlowUs_ = nowUs();
    std::this_thread::sleep_for(kInterval);
  }
  XCloseDisplay(x);
}
