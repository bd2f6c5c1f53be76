#pragma once
// One save of an editor to the meter, from the editor's write to the status bar's last word.
//
// start() sets the status bar to "saving", runs the editor's write operations and, when the
// meter link took them, opens the progress window and polls the link (in the default and
// modal-panel modes, so the poll runs while the window is up). The save ends:
//  - saved: the write ended without a failed command. Status "saving complete", the progress
//    window's completion display, then after a pause in the default mode only (so after the
//    window's modal session) status "connected" and, for editors that ask, the pending navigation;
//  - failed: the write was refused or not taken (no meter link, another write pending, not
//    supported), a command failed, the meter went, or no answer came within the time-out. A
//    write not taken drops whatever it staged. The poll stops first; the progress window stays
//    while the meter link reads the meter again, then closes, the status bar says "saving
//    failed" and the failure alert shows. Its answer keeps the user on the editor with the
//    changes unsaved: dirty YES, navigation refused and pointed back at the editor, the
//    operation counted as cancelled, the error slots cleared. The status bar goes back to the
//    editor's own status; nothing shows "saved".
//
// The controller keeps itself (and the status bar it found) alive through its timers and the
// alert's answer, so a screen torn down meanwhile leaves the save to end on its own.
#include <functional>
#include <memory>

#include "MalClock.h"
#include "MeterWriteLink.h"
#include "Timer.h"
#include "WriteBackWindows.h"

class MyStatusBar;

struct WriteBackPolicy {
  int ownTag = 0;                    // the editor's meter action tag
  double pollSeconds = 1.0;          // the notes editor polls every 0.5 seconds
  double successDelaySeconds = 0.5;  // the weekly pattern editor waits 1.0 second
  double timeoutSeconds = 30;
  bool followPendingNavigation = false;  // after success, execute the pending meter navigation
};

class WriteBackController : public std::enable_shared_from_this<WriteBackController> {
 public:
  enum class Result { Pending, Saved, Refused, NoMeterLink, CommandFailed, Detached, TimedOut };

  static std::shared_ptr<WriteBackController> create(const WriteBackPolicy& policy, std::shared_ptr<MeterWriteLink> link,
                                                     std::shared_ptr<WriteBackWindows> windows);

  // `write` runs the editor's write operations and answers the first non-zero result (0 when
  // the sending write was taken). `finished` hears the result once the save has ended for good.
  void start(const std::function<int()>& write, std::function<void(Result)> finished = {});
  // Runs the kit's loop until the progress window and the failure alert are gone (the editors'
  // save request returns only then).
  void waitWhileWindowsUp();

  Result result() const { return result_; }
  bool windowsUp() const;
  static bool succeeded(Result result) { return result == Result::Saved; }

 private:
  WriteBackController(const WriteBackPolicy& policy, std::shared_ptr<MeterWriteLink> link,
                      std::shared_ptr<WriteBackWindows> windows);
  void setStatus(int status);
  void poll();
  void stopPoll();
  void succeed();
  void fail(Result result);
  void afterFailureAlert();
  void end(Result result);

  WriteBackPolicy policy_;
  std::shared_ptr<MeterWriteLink> link_;
  std::shared_ptr<WriteBackWindows> windows_;
  std::shared_ptr<MyStatusBar> statusBar_;
  std::function<void(Result)> finished_;
  std::shared_ptr<kit::Timer> pollTimer_;
  std::shared_ptr<kit::Timer> successTimer_;
  int64_t startedMs_ = 0;
  bool alertUp_ = false;
  Result result_ = Result::Pending;
};
