#pragma once
// Threads started once that each run their part of a benchmark iteration when asked: a baseline
// or a client set measured this way times the work, not starting threads.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RoundThreads {
 public:
  // Starts `count` threads; in every round thread k runs work(k) once.
  RoundThreads(int count, std::function<void(int)> work);
  ~RoundThreads();
  RoundThreads(const RoundThreads&) = delete;
  RoundThreads& operator=(const RoundThreads&) = delete;

  // Runs one round on all threads and returns when every thread has finished its part.
  void runRound();

 private:
  void loop(int k);

  std::function<void(int)> work_;
  std::mutex lock_;
  std::condition_variable start_, done_;
  long round_ = 0;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
