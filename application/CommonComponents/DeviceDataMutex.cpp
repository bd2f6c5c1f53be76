#include "DeviceDataMutex.h"

void DeviceDataMutex::lock() {
  mutex_.lock();
  owner_ = std::this_thread::get_id();
  ++depth_;
}

bool DeviceDataMutex::try_lock() {
  if (!mutex_.try_lock()) return false;
  owner_ = std::this_thread::get_id();
  ++depth_;
  return true;
}

void DeviceDataMutex::unlock() {
  std::vector<std::function<void()>> work;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    work.swap(deferred_);
  }
  mutex_.unlock();
  // Deferred work may take the lock again and defer more; that runs at its own unlock.
  for (auto& task : work) task();
}

void DeviceDataMutex::defer(std::function<void()> work) { deferred_.push_back(std::move(work)); }

bool DeviceDataMutex::heldByCurrentThread() const {
  // owner_ holds this thread's id only while this thread holds the lock.
  return owner_.load() == std::this_thread::get_id();
}

DeviceDataMutex& DeviceDataMutex::shared() {
  static DeviceDataMutex mutex;
  return mutex;
}
