#pragma once
// The Help menu's Check for updates: the update service is asked (showing its alerts when there
// is no connection or no update); when it offers a package and the service answers the online
// test, a connected meter's home screen (the update-available screen) is shown and the software
// update window opens over it. The network work runs on worker threads; the menu returns at once.
#include <memory>

#include "AlertBox.h"
#include "SoftwareUpdateView.h"
#include "UpdateChecker.h"

class CheckForUpdateCommand {
 public:
  // The frame the command gives the update window.
  static constexpr double kViewFrame[4] = {300, 145, 500, 460};

  CheckForUpdateCommand() = default;
  ~CheckForUpdateCommand() { *alive_ = false; }
  CheckForUpdateCommand(const CheckForUpdateCommand&) = delete;
  CheckForUpdateCommand& operator=(const CheckForUpdateCommand&) = delete;

  // The menu command; a check still running is not started again.
  void checkForUpdate();

  // ---- state, for tests
  bool running() const { return updateChecker_ && updateChecker_->running(); }
  SoftwareUpdateView* updateView() const { return updateView_.get(); }
  AlertBox* alert() const { return alert_.get(); }

 private:
  void checked(int alertMessageId);
  void online(bool online);

  std::unique_ptr<UpdateChecker> updateChecker_;
  std::shared_ptr<SoftwareUpdateView> updateView_;
  std::shared_ptr<AlertBox> alert_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
