#pragma once
// The lock over the private device data object and the meter link adapter's state.
//
// It is recursive, because screens call the write operations both with and without holding it.
// Nobody may wait for another thread while holding it, so work that can block (a send to the
// device server) is handed to defer(): it runs right after the outermost unlock of the thread
// that holds the lock, outside the lock.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class DeviceDataMutex {
 public:
  void lock();
  void unlock();
  bool try_lock();

  // Runs `work` after the current holder's outermost unlock. The caller must hold the lock.
  void defer(std::function<void()> work);
  // True when the calling thread holds the lock.
  bool heldByCurrentThread() const;

  // The one instance of the application.
  static DeviceDataMutex& shared();

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
  std::vector<std::function<void()>> deferred_;
};
