/*
 * Runs rounds of work on standing threads, using one mutex, a round number that releases them and
 * a count that reports the last one finished.
 */
#include "RoundThreads.h"

RoundThreads::RoundThreads(int count, std::function<void(int)> work) : work_(std::move(work)) {
  for (int k = 0; k < count; ++k) threads_.emplace_back([this, k] { loop(k); });
}

RoundThreads::~RoundThreads() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void RoundThreads::runRound() {
  std::unique_lock<std::mutex> guard(lock_);
  running_ = static_cast<int>(threads_.size());
  ++round_;
  start_.notify_all();
  done_.wait(guard, [this] { return running_ == 0; });
}

void RoundThreads::loop(int k) {
  long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      // Comparing numbers instead of relying on the notification lets a thread that arrives late
      // still run its round.
      start_.wait(guard, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    // Runs unlocked so the parts overlap.
    work_(k);
    std::lock_guard<std::mutex> guard(lock_);
    if (--running_ == 0) done_.notify_one();
  }
}
