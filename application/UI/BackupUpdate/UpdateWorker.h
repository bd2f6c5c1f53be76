#pragma once
// One piece of update work at a time on a thread of its own, its result handed to the main
// loop. The update classes use it so that no transfer blocks the windows.
//
// `work` runs on the worker thread and returns the closure that finishes the job on the main
// loop (it applies the results and calls the caller's completion). After stop() or the
// worker's end, a closure still waiting is dropped, so a completion never reaches an owner that
// is gone. abortRequested() tells the work's transfers to end at once.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class UpdateWorker {
 public:
  using Finish = std::function<void()>;
  using Work = std::function<Finish()>;

  UpdateWorker() = default;
  UpdateWorker(const UpdateWorker&) = delete;
  UpdateWorker& operator=(const UpdateWorker&) = delete;
  // Stops the work and waits for its thread.
  ~UpdateWorker();

  // Starts `work` (waiting first for the end of the previous one). Main thread.
  void start(Work work);
  // From the work: runs `step` on the main loop now (progress), unless the worker was stopped.
  void report(Finish step);
  // Asks the running transfers to end; the work still finishes and its closure runs.
  void abort() { abort_ = true; }
  // Aborts, waits for the thread, and drops the closure if it has not run yet. Main thread.
  void stop();

  const std::atomic<bool>& abortRequested() const { return abort_; }
  // True from start() until the closure has run on the main loop (or was dropped).
  bool busy() const { return busy_; }

 private:
  std::thread thread_;
  std::atomic<bool> abort_{false};
  std::shared_ptr<bool> alive_;
  bool busy_ = false;
};
