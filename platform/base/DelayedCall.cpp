#include "DelayedCall.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "fileio.h"

struct DelayedCall::State {
  std::mutex lock;
  std::condition_variable changed;
  bool cancelled = false;
  int threads = 0;  // threads that still hold a call, waiting or running
  int running = 0;
};

// Waits out the delay unless cancelled, then runs the call. The call is destroyed before the
// thread counts itself gone, so that nothing it holds outlives cancel().
void DelayedCall::waitThenRun(const std::shared_ptr<State>& state, unsigned ms, std::function<void()> call) {
  std::unique_lock<std::mutex> guard(state->lock);
  bool cancelled = state->changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return state->cancelled; });
  if (!cancelled) {
    ++state->running;
    guard.unlock();
    call();
    call = nullptr;
    guard.lock();
    --state->running;
  } else {
    guard.unlock();
    call = nullptr;
    guard.lock();
  }
  --state->threads;
  state->changed.notify_all();
}

DelayedCall::DelayedCall() : state_(std::make_shared<State>()) {}

DelayedCall::~DelayedCall() { cancel(); }

int DelayedCall::start(unsigned ms, std::function<void()> call) {
  std::shared_ptr<State> state = state_;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->cancelled) return -1;
    ++state->threads;
  }
  try {
    std::thread(waitThenRun, state, ms, std::move(call)).detach();
    return 0;
  } catch (const std::system_error& error) {
    eprintf(1, "DelayedCall - thread failed (%d)\n", error.code().value());
    std::lock_guard<std::mutex> guard(state->lock);
    --state->threads;
    state->changed.notify_all();
    return -1;
  }
}

int DelayedCall::cancel() {
  std::unique_lock<std::mutex> guard(state_->lock);
  int dropped = state_->cancelled ? 0 : state_->threads - state_->running;
  state_->cancelled = true;
  state_->changed.notify_all();
  state_->changed.wait(guard, [&] { return state_->threads == 0; });
  return dropped;
}
