/*
 * Connects a timer of the main run loop to a callback that is held back while the application is
 * in a mode the timer does not allow.
 */
#include "Timer.h"

#include <cmath>

#include "Application.h"
#include "MalRunLoop.h"

namespace kit {

Timer::Timer(double seconds, bool repeats, Callback callback, unsigned modes)
    : interval_(seconds), repeats_(repeats), callback_(std::move(callback)), modes_(modes) {}

Timer::~Timer() {
  if (valid_) MalRunLoop::main().cancelTimer(loopTimer_);
}

std::shared_ptr<Timer> Timer::scheduled(double seconds, bool repeats, Callback callback, unsigned modes) {
  auto timer = std::make_shared<Timer>(seconds, repeats, std::move(callback), modes);
  auto ms = static_cast<uint32_t>(std::lround(std::max(0.0, seconds) * 1000));
  std::weak_ptr<Timer> weak = timer;
  timer->loopTimer_ = MalRunLoop::main().addTimer(ms, repeats, [weak] {
    // The loop holds only a weak reference, so it does not prolong the timer's life.
    if (auto self = weak.lock()) self->due();
  });
  Application::shared().addTimer(timer);
  return timer;
}

void Timer::due() {
  if (!valid_) return;
  if (Application::shared().currentMode() & modes_) {
    fire();
  } else {
    // A flag, not a count: a repeating timer that comes due three times meanwhile is still pending
    // once.
    pending_ = true;  // fires once when the loop is back in one of its modes
  }
}

void Timer::fire() {
  if (!valid_) return;
  auto self = shared_from_this();  // the callback may drop the last other reference
  pending_ = false;
  // Done before the callback, which therefore sees a one-shot timer as already invalid.
  if (!repeats_) invalidate();
  if (callback_) callback_(*this);
}

void Timer::invalidate() {
  if (!valid_) return;
  valid_ = false;
  pending_ = false;
  MalRunLoop::main().cancelTimer(loopTimer_);
  Application::shared().removeTimer(this);
}

}  // namespace kit
