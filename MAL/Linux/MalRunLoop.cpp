#include "MalRunLoop.h"

#include <algorithm>
#include <set>
#include <unistd.h>

#include "MalClock.h"

struct MalRunLoop::LoopSource {
  GSource base;
  MalRunLoop* loop;
};

namespace {
std::mutex registryMutex;
std::set<MalRunLoop*>& registry() {
  static std::set<MalRunLoop*> loops;
  return loops;
}
thread_local MalRunLoop* threadLoop = nullptr;
bool isProcessMainThread() { return gettid() == getpid(); }
}  // namespace

MalRunLoop::MalRunLoop(GMainContext* context)
    : context_(context ? g_main_context_ref(context) : g_main_context_new()),
      shared_(std::make_shared<Shared>(g_main_context_ref(context_))) {
  static GSourceFuncs funcs = {&MalRunLoop::prepare, &MalRunLoop::check, &MalRunLoop::dispatch,
                               nullptr, nullptr, nullptr};
  MalClock::setChangeListener(&MalRunLoop::wakeAll);
  source_ = g_source_new(&funcs, sizeof(LoopSource));
  reinterpret_cast<LoopSource*>(source_)->loop = this;
  // Work and timers may run nested loops (a modal window opened from a timer or posted task).
  g_source_set_can_recurse(source_, TRUE);
  g_source_attach(source_, context_);
  std::lock_guard<std::mutex> guard(registryMutex);
  registry().insert(this);
}

MalRunLoop::~MalRunLoop() {
  {
    std::lock_guard<std::mutex> guard(registryMutex);
    registry().erase(this);
  }
  // From here on posts are refused. Work still queued is dropped outside the lock: its captures
  // may post again.
  std::vector<Task> dropped;
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->closed = true;
    dropped.swap(shared_->tasks);
  }
  dropped.clear();
  g_source_destroy(source_);
  g_source_unref(source_);
  g_main_context_unref(context_);
  if (threadLoop == this) threadLoop = nullptr;
}

MalRunLoop& MalRunLoop::main() {
  static MalRunLoop* loop = new MalRunLoop(g_main_context_default());
  return *loop;
}

MalRunLoop& MalRunLoop::current() {
  if (threadLoop == nullptr) {
    if (isProcessMainThread()) {
      threadLoop = &main();
    } else {
      // Owned by the thread: freed when the thread ends.
      static thread_local std::unique_ptr<MalRunLoop> owned(new MalRunLoop());
      threadLoop = owned.get();
    }
  }
  return *threadLoop;
}

void MalRunLoop::wakeAll() {
  std::lock_guard<std::mutex> guard(registryMutex);
  for (MalRunLoop* loop : registry()) g_main_context_wakeup(loop->context_);
}

void MalRunLoop::run() {
  // A stop that came before the loop started running (another thread, a signal) ends this run at
  // once; the request is used up here so that a later run() runs again.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(shared_->mutex);
      if (shared_->stopRequested) {
        shared_->stopRequested = false;
        break;
      }
    }
    g_main_context_iteration(context_, TRUE);
  }
}

void MalRunLoop::stop() {
  // The loop's thread may end and destroy the loop as soon as the flag is seen: only the shared
  // part is touched after that.
  std::shared_ptr<Shared> shared = shared_;
  std::lock_guard<std::mutex> guard(shared->mutex);
  shared->stopRequested = true;
  if (!shared->closed) g_main_context_wakeup(shared->context);
}

bool MalRunLoop::iterate(bool mayBlock) { return g_main_context_iteration(context_, mayBlock); }

void MalRunLoop::runUntilIdle() {
  while (g_main_context_iteration(context_, FALSE)) {
  }
}

bool MalRunLoop::runUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t start = MalRealClock().nowMs();
  // A real-time tick keeps the wait bounded even when nothing else wakes the loop.
  GSource* tick = g_timeout_source_new(20);
  g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(tick, context_);
  while (!done() && MalRealClock().nowMs() - start < timeoutMs) g_main_context_iteration(context_, TRUE);
  g_source_destroy(tick);
  g_source_unref(tick);
  return done();
}

bool MalRunLoop::post(Task task) {
  // The task may end the loop's thread (and the loop) before this returns: only the shared part
  // is touched once it is queued.
  std::shared_ptr<Shared> shared = shared_;
  std::lock_guard<std::mutex> guard(shared->mutex);
  if (shared->closed) return false;
  shared->tasks.push_back(std::move(task));
  g_main_context_wakeup(shared->context);
  return true;
}

MalRunLoop::TimerId MalRunLoop::addTimer(uint32_t ms, bool repeat, Task callback) {
  std::shared_ptr<Shared> shared = shared_;  // the wake-up below outlives a loop ending meanwhile
  int64_t now = MalClock::instance()->nowMs();
  TimerId id;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    id = nextTimerId_++;
    // A repeating timer of 0 ms would fire without end within one pass.
    uint32_t interval = std::max<uint32_t>(ms, repeat ? 1 : 0);
    timers_[id] = Timer{now + interval, interval, repeat, std::make_shared<Task>(std::move(callback))};
  }
  g_main_context_wakeup(shared->context);
  return id;
}

void MalRunLoop::cancelTimer(TimerId id) {
  std::lock_guard<std::mutex> guard(mutex_);
  timers_.erase(id);
}

size_t MalRunLoop::timerCount() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return timers_.size();
}

bool MalRunLoop::hasReadyWork(int* timeoutMs) const {
  std::shared_ptr<MalClock> clock = MalClock::instance();
  int64_t now = clock->nowMs();
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    if (!shared_->tasks.empty() || shared_->stopRequested) {
      *timeoutMs = 0;
      return !shared_->tasks.empty();
    }
  }
  std::lock_guard<std::mutex> guard(mutex_);
  int64_t earliest = INT64_MAX;
  for (const auto& [id, timer] : timers_) earliest = std::min(earliest, timer.due);
  if (earliest == INT64_MAX) {
    *timeoutMs = -1;
    return false;
  }
  if (earliest <= now) {
    *timeoutMs = 0;
    return true;
  }
  // On a virtual clock only advance() makes a timer due; it wakes the loop.
  *timeoutMs = clock->isVirtual() ? -1 : static_cast<int>(std::min<int64_t>(earliest - now, INT32_MAX));
  return false;
}

gboolean MalRunLoop::prepare(GSource* source, gint* timeout) {
  return reinterpret_cast<LoopSource*>(source)->loop->hasReadyWork(timeout);
}

gboolean MalRunLoop::check(GSource* source) {
  int timeout = 0;
  return reinterpret_cast<LoopSource*>(source)->loop->hasReadyWork(&timeout);
}

gboolean MalRunLoop::dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<LoopSource*>(source)->loop->dispatchReady();
  return G_SOURCE_CONTINUE;
}

void MalRunLoop::dispatchReady() {
  std::vector<Task> tasks;
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    tasks.swap(shared_->tasks);
  }
  for (Task& task : tasks) task();
  while (fireOneDueTimer()) {
  }
}

// Fires the earliest due timer (ties in the order they were made); false when none is due.
bool MalRunLoop::fireOneDueTimer() {
  int64_t now = MalClock::instance()->nowMs();
  std::shared_ptr<Task> callback;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= now && (due == timers_.end() || it->second.due < due->second.due)) due = it;
    }
    if (due == timers_.end()) return false;
    callback = due->second.callback;
    if (due->second.repeat) {
      due->second.due += due->second.interval;
      // A real clock that jumped far ahead (a suspended machine) does not replay missed ticks.
      if (!MalClock::instance()->isVirtual() && due->second.due <= now) due->second.due = now + due->second.interval;
    } else {
      timers_.erase(due);
    }
  }
  (*callback)();
  return true;
}
