#pragma once
// How long a GTK program's main thread goes without turning its loop: a thread of the bench
// sends the window manager's ping (_NET_WM_PING) to one of the program's windows every few
// milliseconds and waits for GDK to answer it, which it does from the main loop. The longest wait
// for an answer is the longest stretch the main thread was busy (or blocked) meanwhile, give or
// take the ping interval.
#include <atomic>
#include <string>
#include <thread>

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
  int answered() const { return answered_.load(); }
  const std::string& error() const { return error_; }

 private:
  void run();

  std::string display_;
  unsigned long window_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> longestUs_{0};
  std::atomic<int> answered_{0};
  std::string error_;
  std::thread thread_;
};
