#pragma once
// A disk that stalls on one folder: the next mkdir of the folder a test names waits until the
// test lets it go (or a generous limit passes), so that a test can show which thread waits for
// the disk and what keeps running meanwhile. The mkdir defined here takes the C library's place
// in the whole test program: include this header in one file of a program only.
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel_test {

class MkdirGate {
 public:
  // The program's one gate (never destroyed: mkdir may be called while the program ends).
  static MkdirGate& instance() {
    static MkdirGate* gate = new MkdirGate;
    return *gate;
  }

  // The next mkdir of `path` waits until release() or `limitMs`; `onHeld` is told on the waiting
  // thread once it waits.
  void arm(std::string path, std::function<void()> onHeld, int limitMs = 60000) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = std::move(path);
    onHeld_ = std::move(onHeld);
    limitMs_ = limitMs;
    holding_ = released_ = wasHeld_ = timedOut_ = false;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  // True while a mkdir waits at the gate.
  bool holding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
  }
  // Whether a mkdir was held since arm(), on which thread, and whether only the limit let it go.
  bool wasHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wasHeld_;
  }
  std::thread::id heldOn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldOn_;
  }
  bool timedOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timedOut_;
  }

  // Called by every mkdir of the program.
  void pass(const char* path) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (path_.empty() || path == nullptr || path_ != path) return;
    path_.clear();  // once
    holding_ = wasHeld_ = true;
    heldOn_ = std::this_thread::get_id();
    std::function<void()> onHeld = std::move(onHeld_);
    lock.unlock();
    if (onHeld) onHeld();
    lock.lock();
    timedOut_ = !changed_.wait_for(lock, std::chrono::milliseconds(limitMs_), [this] { return released_; });
    holding_ = false;
  }

 private:
  MkdirGate() = default;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string path_;
  std::function<void()> onHeld_;
  int limitMs_ = 60000;
  bool holding_ = false, released_ = false, wasHeld_ = false, timedOut_ = false;
  std::thread::id heldOn_;
};

}  // namespace vantrel_test

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  vantrel_test::MkdirGate::instance().pass(path);
  using Call = int (*)(const char*, mode_t);
  static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "mkdir"));
  return real(path, mode);
}
