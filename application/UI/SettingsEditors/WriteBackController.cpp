/*
 * Runs a save as a chain of steps on the kit's loop: start() makes the write, poll() watches the
 * link for its outcome, succeed() or fail() settles the result, and end() hands it to the caller.
 * result_ is never set back to Pending, so a new save needs a new controller. alertUp_ spans a
 * failure from its first step to the alert's answer, and windowsUp() relies on it to hold the
 * caller in waitWhileWindowsUp().
 */
#include "WriteBackController.h"

#include "Application.h"
#include "Controller.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "NavigationController.h"
#include "ScreenContext.h"
#include "UIRenderer.h"
#include "fileio.h"

namespace {

constexpr int kMeterCategory = 1;

// Null when no status bar is among the current views; setStatus() then does nothing and the save
// runs without a status display.
std::shared_ptr<MyStatusBar> firstStatusBar() {
  for (const auto& view : UIRenderer::sharedUIRenderer().currentViews()) {
    if (auto bar = std::dynamic_pointer_cast<MyStatusBar>(view)) return bar;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<WriteBackController> WriteBackController::create(const WriteBackPolicy& policy,
                                                                 std::shared_ptr<MeterWriteLink> link,
                                                                 std::shared_ptr<WriteBackWindows> windows) {
  // The constructor is private, which rules out make_shared; shared ownership is required because
  // the timers and the alert use shared_from_this().
  return std::shared_ptr<WriteBackController>(new WriteBackController(policy, std::move(link), std::move(windows)));
}

WriteBackController::WriteBackController(const WriteBackPolicy& policy, std::shared_ptr<MeterWriteLink> link,
                                         std::shared_ptr<WriteBackWindows> windows)
    : policy_(policy), link_(std::move(link)), windows_(std::move(windows)) {}

void WriteBackController::setStatus(int status) {
  if (statusBar_) statusBar_->changeStatus(status);
}

void WriteBackController::start(const std::function<int()>& write, std::function<void(Result)> finished) {
  finished_ = std::move(finished);
  statusBar_ = firstStatusBar();
  setStatus(kStatusSaving);
  link_->markStart();
  int answer = write();
  if (answer != 0) {
    eprintf(1, "WriteBackController: write not taken (%d)\n", answer);
    // Staged values go before fail(), which has the link read the meter again.
    link_->dropStaged();
    fail(answer == GlobalVariableClass::kNoMeterLink ? Result::NoMeterLink : Result::Refused);
    return;
  }
  windows_->openProgress();
  // The time-out counts from here, so time spent inside write() is not part of it.
  startedMs_ = MalClock::instance()->nowMs();
  auto self = shared_from_this();
  pollTimer_ = kit::Timer::scheduled(
      policy_.pollSeconds, true, [self](kit::Timer&) { self->poll(); },
      kit::DefaultRunLoopMode | kit::ModalPanelRunLoopMode);
}

void WriteBackController::stopPoll() {
  if (pollTimer_) pollTimer_->invalidate();
  pollTimer_.reset();
}

// The end of the write is tested first: a write that ended by the tick at which the meter is also
// gone or the time is up is still judged by its failed slot. With timeoutSeconds 30 the limit is
// 30 * 1000 = 30000 ms, noticed at the first tick at or past it.
void WriteBackController::poll() {
  if (result_ != Result::Pending || alertUp_) return;
  MeterWriteLink::Progress p = link_->progress();
  if (p.ended) {
    if (p.failedSlot) {
      fail(Result::CommandFailed);
    } else {
      succeed();
    }
  } else if (!p.connected) {
    fail(Result::Detached);
  } else if (MalClock::instance()->nowMs() - startedMs_ >= static_cast<int64_t>(policy_.timeoutSeconds * 1000)) {
    fail(Result::TimedOut);
  }
}

void WriteBackController::succeed() {
  stopPoll();
  // Set before the delay, so a caller released when the progress window closes already reads
  // Saved, while the finished callback comes later from the timer.
  result_ = Result::Saved;
  setStatus(kStatusSavingComplete);
  windows_->completeProgress();
  auto self = shared_from_this();
  successTimer_ = kit::Timer::scheduled(
      policy_.successDelaySeconds, false,
      [self](kit::Timer&) {
        self->setStatus(kStatusConnectedWithChecks);
        MeterNavigationID& pending = MeterNavigationID::sharedManager();
        self->end(Result::Saved);
        if (self->policy_.followPendingNavigation && pending.executeID() == kMeterCategory)
          Controller::sharedController().execute(kMeterCategory, pending.actionTagID());
      },
      kit::DefaultRunLoopMode);
}

void WriteBackController::fail(Result result) {
  // The poll stops before the alert, so no second alert stacks up while the first is up.
  stopPoll();
  result_ = result;
  // Raised before the progress window closes; otherwise windowsUp() could be false between the two
  // windows and release the caller too early.
  alertUp_ = true;
  auto self = shared_from_this();
  // The progress window stays while the meter link reads the meter again, so that whatever the
  // screens copy next is what the meter holds. Then it goes and the status bar tells the outcome
  // before the alert asks for an answer: nothing may still say "saving" behind the alert.
  link_->awaitMeterRecords(static_cast<int>(policy_.timeoutSeconds * 1000));
  // Also reached when write() was refused and no progress window was opened, so closeProgress()
  // has to accept that.
  windows_->closeProgress();
  setStatus(kStatusSavingFailed);
  windows_->showFailureAlert([self] { self->afterFailureAlert(); });
}

void WriteBackController::afterFailureAlert() {
  // Lets a second answer from the same alert pass without effect.
  if (!alertUp_) return;
  alertUp_ = false;
  GlobalVariableClass& gv = screen::state();
  gv.setBCanChangeLeftNavigation(false);
  MeterNavigationID::sharedManager().setActionTagID(policy_.ownTag);
  NavigationController::setRepeatBlock(0);
  gv.dirty = true;
  gv.setBCanceledOperation(true);
  link_->clearErrorSlots();
  setStatus(kStatusUnsavedChanges);
  end(result_);
}

void WriteBackController::end(Result result) {
  successTimer_.reset();
  // The callback is moved out first, so it runs at most once and what it captured is released
  // after the call.
  auto finished = std::move(finished_);
  finished_ = nullptr;
  statusBar_.reset();
  if (finished) finished(result);
}

bool WriteBackController::windowsUp() const { return alertUp_ || windows_->progressOpen(); }

void WriteBackController::waitWhileWindowsUp() {
  // Holds the controller while the loop handles events that may drop other references to it.
  auto self = shared_from_this();
  while (windowsUp()) kit::Application::shared().runOnce(true);
}
