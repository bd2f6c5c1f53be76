#pragma once
// The windows of a save to the meter: the progress window and the one-button failure alert.
// Both return at once; the alert reports its answer through the callback.
#include <functional>

class WriteBackWindows {
 public:
  virtual ~WriteBackWindows() = default;
  // The progress window with its header (string 1835), indeterminate, application-modal.
  virtual void openProgress() = 0;
  // The completion display (string 1251), after which the window closes by itself.
  virtual void completeProgress() = 0;
  virtual void closeProgress() = 0;
  virtual bool progressOpen() const = 0;
  // The failure alert (string 1512, button string 1202), once the progress window has closed.
  virtual void showFailureAlert(std::function<void()> answered) = 0;
};
