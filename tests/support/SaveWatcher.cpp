/*
 * A repeating timer calls look() every 20 ms, and look() compares what is on show with the last
 * entry of each list, so a list grows only when something changes. The windows come from the
 * factory set in the constructor: the save uses them and windows_ keeps a share, which lets look()
 * read and answer them. Timer and factory both point back at the watcher, so its life must enclose
 * the saves it watches.
 */
#include "SaveWatcher.h"

#include <algorithm>

#include "AppHarness.h"
#include "EventInjector.h"
#include "MyStatusBar.h"
#include "WriteBackEditor.h"

using vantrel::testing::AppHarness;

namespace vantrel_test {

SaveWatcher::SaveWatcher(Answer answer) : answer_(answer) {
  WriteBackEditor::setWindowsFactory([this](const WriteBackPolicy&) {
    windows_ = std::make_shared<SaveProgressWindows>(kit::Rect(0, 0, 650, 190));
    return windows_;
  });
  timer_ = kit::Timer::scheduled(0.02, true, [this](kit::Timer&) { look(); }, kit::CommonRunLoopModes);
}

SaveWatcher::~SaveWatcher() {
  // Both callbacks hold `this`; with either left in place, the next tick or the next save would
  // use a destroyed object.
  timer_->invalidate();
  WriteBackEditor::setWindowsFactory(nullptr);
}

void SaveWatcher::look() {
  if (MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>(); bar != nullptr && (statuses.empty() || statuses.back() != bar->status()))
    statuses.push_back(bar->status());
  if (const std::string now = scene(); scenes.empty() || scenes.back() != now) scenes.push_back(now);
  if (!windows_) return;
  if (ProgressBar* progress = windows_->progressBar(); progress != nullptr && progress->isRunning()) {
    const std::string header = progress->objHeaderLabel().stringValue();
    // The picture's number is the count after the push, so the first header gives "progress-1".
    if (headers.empty() || headers.back() != header) {
      headers.push_back(header);
      AppHarness::writePNG(progress->progressWindow(), "progress-" + std::to_string(headers.size()));
    }
  }
  AlertBox* alert = windows_->failureAlert();
  if (alert == nullptr || !alert->isOpen()) {
    // Forgetting the closed alert lets the next one be recorded as a new failure, even with the
    // same text.
    alertSeen_ = false;
    return;
  }
  if (!alertSeen_) {
    alertSeen_ = true;
    failureMessages.push_back(alert->alertMessageLabel()->stringValue());
    AppHarness::writePNG(*alert->alertWindow(), "failure-alert");
  }
  // Returning here leaves the alert open, and the next tick asks again.
  if (answerWhen && !answerWhen()) return;
  if (answer_ == Answer::Click) {
    AppHarness::click(*alert->firstButton());
  } else {
    kit::EventInjector::pressKey(*alert->alertWindow(), kit::Key::Return);
  }
}

std::string SaveWatcher::scene() const {
  std::string shown;
  if (windows_) {
    ProgressBar* progress = windows_->progressBar();
    if (progress != nullptr && progress->progressWindow().isVisible()) shown += "progress ";
    AlertBox* alert = windows_->failureAlert();
    if (alert != nullptr && alert->isOpen() && alert->alertWindow()->isVisible()) shown += "alert ";
  }
  MyStatusBar* bar = AppHarness::currentPiece<MyStatusBar>();
  return shown + "| " + (bar != nullptr ? bar->meterstatus().stringValue() : std::string());
}

bool SaveWatcher::saw(int status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }

bool SaveWatcher::windowsUp() const {
  return windows_ && (windows_->progressOpen() || (windows_->failureAlert() && windows_->failureAlert()->isOpen()));
}

}  // namespace vantrel_test
