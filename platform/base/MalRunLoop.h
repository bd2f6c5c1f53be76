#pragma once
// A thread's run loop: a GLib main context with posted work and timers measured on MalClock.
// Each thread that needs timers or posted work has one; the process's main thread uses the
// default GLib context, so that a GTK window system can share it.
#include <cstdint>
#include <functional>
#include <glib.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MalRunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = uint64_t;

  // A loop on a new context (or on `context` when given).
  explicit MalRunLoop(GMainContext* context = nullptr);
  ~MalRunLoop();
  MalRunLoop(const MalRunLoop&) = delete;
  MalRunLoop& operator=(const MalRunLoop&) = delete;

  // The calling thread's loop, made on first use.
  static MalRunLoop& current();
  // The loop of the process's main thread (made on first use).
  static MalRunLoop& main();

  // Runs until stop() is called (from any thread, or from work on this loop). A stop made while
  // the loop was not running ends the next run at once.
  void run();
  void stop();
  // One pass; with mayBlock it waits for work. True when something was dispatched.
  bool iterate(bool mayBlock);
  // Dispatches everything that is ready now: posted work and due timers.
  void runUntilIdle();
  // Runs until `done` returns true or `timeoutMs` of real time passed; returns done().
  bool runUntil(const std::function<bool()>& done, int timeoutMs);

  // Runs `task` on this loop's thread, in the order posted. Safe from any thread, also while
  // the loop's thread is ending: once the loop is being destroyed the task is refused (dropped,
  // false returned) and no wake-up reaches a descriptor that may be closed.
  bool post(Task task);

  // A timer that runs `callback` on this loop after `ms` (and every `ms` when repeating).
  TimerId addTimer(uint32_t ms, bool repeat, Task callback);
  void cancelTimer(TimerId id);
  size_t timerCount() const;

  GMainContext* context() const { return context_; }
  // Wakes every loop of the process (used when the virtual clock moves).
  static void wakeAll();

 private:
  struct Timer {
    int64_t due;
    uint32_t interval;
    bool repeat;
    std::shared_ptr<Task> callback;
  };
  struct LoopSource;
  // What other threads touch: it lives as long as a poster or stopper still uses it, and keeps
  // the GLib context (and so its wake-up descriptor) open until the last of them is done.
  struct Shared {
    explicit Shared(GMainContext* context) : context(context) {}
    ~Shared() { g_main_context_unref(context); }
    GMainContext* const context;
    std::mutex mutex;
    std::vector<Task> tasks;
    bool stopRequested = false;
    bool closed = false;
  };

  static gboolean prepare(GSource* source, gint* timeout);
  static gboolean check(GSource* source);
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
  bool hasReadyWork(int* timeoutMs) const;
  void dispatchReady();
  bool fireOneDueTimer();

  GMainContext* context_;
  GSource* source_;
  const std::shared_ptr<Shared> shared_;
  mutable std::mutex mutex_;  // the timers
  std::map<TimerId, Timer> timers_;
  TimerId nextTimerId_ = 1;
};
