/*
 * Runs the update check as a chain of callbacks: checkForUpdate starts a checker, checked judges
 * its result, and online opens the update window.
 */
#include "CheckForUpdateCommand.h"

#include "Controller.h"
#include "UpdateManager.h"
#include "UpdateNotice.h"
#include "stDeviceObject.h"

void CheckForUpdateCommand::checkForUpdate() {
  // Replacing updateChecker_ destroys the previous checker, so a running one must not get past
  // this line.
  if (running() || SoftwareUpdateView::anyInstallRunning()) return;
  updateChecker_ = std::make_unique<UpdateChecker>();
  updateChecker_->start(true, [this](int alertMessageId) { checked(alertMessageId); });
}

void CheckForUpdateCommand::checked(int alertMessageId) {
  if (alertMessageId != 0) {
    alert_ = UpdateNotice::show(alertMessageId);
    return;
  }
  if (UpdateManager::sharedManager().flag() != 1) return;
  // The checker's completion is running: the online test starts once it is over.
  std::weak_ptr<bool> alive = alive_;
  kit::Application::performOnMainThread([this, alive] {
    // The token expires with the command, so it is tested before any member is touched.
    if (!alive.lock() || !updateChecker_) return;
    updateChecker_->connectedToInternet([this](bool answered) { online(answered); });
  });
}

void CheckForUpdateCommand::online(bool answered) {
  if (!answered) return;
  // The screen changes first, so that the update window opens over it.
  if (stDeviceObject::sharedDevObj().m_nIsDeviceConnected != 0) Controller::sharedController().execute(1, 4);
  updateView_ = SoftwareUpdateView::open({kViewFrame[0], kViewFrame[1], kViewFrame[2], kViewFrame[3]});
}
