#pragma once
// How long a GTK program's main thread goes without turning its loop: a thread of the bench
// sends the window manager's ping (_NET_WM_PING) to one of the program's windows every few
// milliseconds and waits for GDK to answer it, which it does from the main loop. The longest wait
// for an answer is the longest stretch the main thread was busy (or blocked) meanwhile, give or
// take the ping interval.
#include <atomic>
#include <string>
#include <thread>

// The place of X window `window` on the screen of `display` (top-left corner) and its size; false
// when it cannot be measured. (Here, where the X headers are kept apart from the rest.)
bool windowOrigin(const std::string& display, unsigned long window, int& x, int& y, int& width, int& height);
// Moves the pointer to (x, y) of the screen of `display` and clicks the first button there, at
// once (XTest); false when the display cannot be opened.
bool clickAt(const std::string& display, int x, int y);

class MainLoopPing {
 public:
  // Pings `window` on the X display `display` (":99") until stop().
  MainLoopPing(std::string display, unsigned long window);
  ~MainLoopPing();
  MainLoopPing(const MainLoopPing&) = delete;
  MainLoopPing& operator=(const MainLoopPing&) = delete;

  void start();
  void stop();

  // The longest wait for an answer, in milliseconds; the pings answered; "" or why pinging failed.
  double longestMs() const { return longestUs_.load() / 1000.0; }
  // True when every ping of the last `ms` milliseconds was answered within 50 ms.
  bool quietFor(int ms) const;
  int answered() const { return answered_.load(); }
  const std::string& error() const { return error_; }

 private:
  void run();

  std::string display_;
  unsigned long window_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> longestUs_{0};
  std::atomic<long long> startedUs_{0}, lastSlowUs_{0};
  std::atomic<int> answered_{0};
  std::string error_;
  std::thread thread_;
};
