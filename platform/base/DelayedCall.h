#pragma once
// Calls run once, each on a thread of its own after a delay, that never outlive their owner: an
// object whose delayed work reaches back into itself holds one of these, and its destruction
// drops the calls still waiting and waits for one that is running. (A detached sleeper handed a
// raw pointer would use the object after it was freed.)
#include <functional>
#include <memory>

class DelayedCall {
 public:
  DelayedCall();
  ~DelayedCall();
  DelayedCall(const DelayedCall&) = delete;
  DelayedCall& operator=(const DelayedCall&) = delete;

  // Runs `call` once, `ms` milliseconds later, on a new thread. 0 when the thread started; -1 when
  // it could not start or cancel() has run. A running call may start another one.
  int start(unsigned ms, std::function<void()> call);

  // Drops every call still waiting, waits for the running ones and for every thread to let go of
  // its call; later starts are refused. Returns how many calls were dropped. Never from a call.
  int cancel();

 private:
  struct State;
  // The body of one call's thread.
  static void waitThenRun(const std::shared_ptr<State>& state, unsigned ms, std::function<void()> call);

  std::shared_ptr<State> state_;
};
