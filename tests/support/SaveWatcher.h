#pragma once
// Watches saves to the meter as a person would, a look every 20 ms also while the save's windows
// are up: the statuses the status bar shows, the progress window's header texts (each kept as
// a picture), what is on show at each change (scenes), and the failure alert, kept as a picture
// and answered with its button (clicked, or Return pressed in it). While it lives, every save of
// a meter screen (editors, the set-up wizard, the clock sync) uses windows it can see.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SaveProgressWindows.h"
#include "Timer.h"

namespace vantrel_test {

class SaveWatcher {
 public:
  enum class Answer { Click, ReturnKey };
  explicit SaveWatcher(Answer answer = Answer::Click);
  ~SaveWatcher();
  SaveWatcher(const SaveWatcher&) = delete;
  SaveWatcher& operator=(const SaveWatcher&) = delete;

  void look();
  bool saw(int status) const;
  bool windowsUp() const;

  std::vector<int> statuses;
  std::vector<std::string> headers;
  std::vector<std::string> failureMessages;
  // What a person sees, one entry per change: the save's windows on screen ("progress",
  // "alert", both, or none) and the status bar's text, as "progress alert | Saving to meter...".
  std::vector<std::string> scenes;
  // When set, the failure alert is answered only once this holds (a person who reads it first);
  // it is recorded once, as soon as it is seen.
  std::function<bool()> answerWhen;

 private:
  std::string scene() const;

  Answer answer_;
  bool alertSeen_ = false;
  std::shared_ptr<SaveProgressWindows> windows_;
  std::shared_ptr<kit::Timer> timer_;
};

}  // namespace vantrel_test
