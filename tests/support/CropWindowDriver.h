#pragma once
// Works the My Picture crop window as a person would while it runs in its modal loop: a look
// every 20 ms (in every run-loop mode) runs the next step of a script once the step's condition
// holds. The steps that ran are kept by name, so a test sees how far the script got. A step whose
// condition has not held for a minute ends the script: the window is closed (as its close button
// would), so that the test goes on and tells what it did not see.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CropViewController.h"
#include "Timer.h"

namespace vantrel_test {

class CropWindowDriver {
 public:
  struct Step {
    std::string name;
    std::function<bool(CropViewController&)> ready;  // none: at once
    std::function<void(CropViewController&)> act;
  };

  // `controller` answers the crop window's controller of the moment (null while there is none).
  CropWindowDriver(std::function<CropViewController*()> controller, std::vector<Step> steps)
      : controller_(std::move(controller)), steps_(std::move(steps)) {
    timer_ = kit::Timer::scheduled(0.02, true, [this](kit::Timer&) { look(); }, kit::CommonRunLoopModes);
  }
  ~CropWindowDriver() { timer_->invalidate(); }
  CropWindowDriver(const CropWindowDriver&) = delete;
  CropWindowDriver& operator=(const CropWindowDriver&) = delete;

  static constexpr std::chrono::seconds kStepDeadline{60};

  bool finished() const { return next_ == steps_.size(); }
  const std::vector<std::string>& done() const { return done_; }

 private:
  void look() {
    CropViewController* controller = controller_();
    if (controller == nullptr || !controller->isOpen() || finished() || gaveUp_) return;
    const auto now = std::chrono::steady_clock::now();
    if (waitingSince_ == std::chrono::steady_clock::time_point{}) waitingSince_ = now;
    Step& step = steps_[next_];
    if (step.ready && !step.ready(*controller)) {
      if (now - waitingSince_ > kStepDeadline) {
        gaveUp_ = true;
        controller->cropWindow()->performClose();
      }
      return;
    }
    waitingSince_ = now;
    ++next_;
    done_.push_back(step.name);
    if (step.act) step.act(*controller);
  }

  std::function<CropViewController*()> controller_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point waitingSince_{};
  bool gaveUp_ = false;
  std::vector<std::string> done_;
  std::shared_ptr<kit::Timer> timer_;
};

}  // namespace vantrel_test
