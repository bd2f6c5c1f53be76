/*
 * Posts the work together with a promise and waits on its future, so the loop's thread computes
 * and the caller collects.
 */
#include "MalLoopCall.h"

#include <chrono>
#include <future>
#include <memory>

#include "MalRunLoop.h"
#include "fileio.h"

int MalLoopCall(MalRunLoop& loop, std::function<int()> work, int fallback, const char* who, int waitMs) {
  // Shared with the posted lambda, so that work which runs after the caller gave up can still set
  // its result.
  auto result = std::make_shared<std::promise<int>>();
  std::future<int> answer = result->get_future();
  // A loop that is ending refuses the work, or drops it unrun (a broken promise).
  bool queued = loop.post([work = std::move(work), result]() { result->set_value(work()); });
  if (!queued || answer.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) {
    eprintf(1, "%s - the run loop did not answer\n", who);
    return fallback;
  }
  try {
    return answer.get();
  } catch (const std::future_error&) {
    eprintf(1, "%s - the run loop ended before the work ran\n", who);
    return fallback;
  }
}
