/*
 * Asks the current screen's pieces for permission, prompts or clean-up, and passes menu and tab
 * changes to the shell when one is registered. An optional answer that is missing never blocks an
 * action; only an explicit false does. Cancelling with unsaved changes may start a one-shot timer,
 * whose callback runs the pending navigation through the Controller. A mode switch can be undone
 * only if modeBefore was called before it, since keepMode restores from that snapshot.
 */
#include "ScreenOperations.h"

#include <cstdio>

#include "Controller.h"
#include "CustomThemeFiles.h"
#include "GlobalVariableClass.h"
#include "MeterNavigationID.h"
#include "MyStatusBar.h"
#include "ScreenContext.h"
#include "ScreenShell.h"
#include "UIRenderer.h"
#include "stDeviceObject.h"

namespace {

std::vector<std::shared_ptr<ScreenView>> currentViews() { return UIRenderer::sharedUIRenderer().currentViews(); }
// Handed out by reference so that callers can replace or reset the one shared timer.
std::shared_ptr<kit::Timer>& statusBarTimer() {
  static std::shared_ptr<kit::Timer> timer;
  return timer;
}

}  // namespace

bool ScreenOperations::updateReportSettingObject() {
  if (stDeviceObject::sharedDevObj().m_nIsDeviceConnected == 0) return true;
  for (const auto& view : currentViews()) {
    if (std::optional<bool> valid = view->isValidate(); valid && !*valid) return false;
    // The walk ends here, so pieces after the one that takes the update are not asked for
    // isValidate either.
    if (view->updateReportObject()) return true;
  }
  return true;
}

bool ScreenOperations::bApplicationShouldClose() {
  if (!updateReportSettingObject()) return false;
  GlobalVariableClass& s = screen::state();
  const int mode = s.iApplicationMode();
  // Mode 1 is settled by bCanApplicationClose alone, here or on the next line. The dirty check and
  // the prompts below are therefore reached in mode 0 only once bApplicationCanCloseInMeterMode is
  // set.
  if (s.bCanApplicationClose() && mode == 1) return true;
  if ((!s.bCanApplicationClose() && mode == 1) || (!s.bApplicationCanCloseInMeterMode() && mode == 0)) return false;
  if (!s.dirty) return true;
  for (const auto& view : currentViews()) {
    // Must come before the alert, so that the alert's answers already know the application is
    // quitting.
    view->setTerminateFlag();
    if (std::optional<bool> valid = view->validateEntries(); valid && !*valid) return false;
    if (view->alertBoxForNavigationBar()) {
      if (s.bCanceledOperation()) {
        // The cancel answer is used up here; left set, it would also refuse the next attempt to
        // quit.
        s.setBCanceledOperation(false);
        return false;
      }
      return true;
    }
  }
  return true;
}

void ScreenOperations::screenValidation() {
  for (const auto& view : currentViews()) {
    // This tests whether an answer exists, not what it says: a piece that answers false has still
    // answered, so isValidate is not sent to it.
    if (!view->validateEntries()) view->isValidate();
  }
}

void ScreenOperations::selfControl() {
  std::shared_ptr<ScreenView> chosen;
  for (const auto& view : currentViews()) {
    // Assigned before the test, so that the last piece remains chosen when none matches.
    chosen = view;
    if (!view->isScreenFrame() && view->respondsToAlertBoxForNavigationBar()) break;
  }
  if (!chosen) return;
  const std::optional<bool> valid = chosen->isValidate();
  if (!valid || *valid) chosen->alertBoxForNavigationBar();
}

void ScreenOperations::closePopupWindow() {
  for (const auto& view : currentViews()) {
    if (view->meterSettingsWindowClose()) return;
  }
}

void ScreenOperations::removeCalenderAndGlucoseTargetWindows() {
  for (const auto& view : currentViews()) view->removeCalenderAndGlucoseTargetWindows();
}

void ScreenOperations::setPrintMenuEnabled(bool enabled) {
  if (ScreenShell* shell = ScreenShell::shared()) shell->setPrintAction(enabled);
}

void ScreenOperations::setAllMenuState(int mode) {
  if (mode != 0) {
    if (ScreenShell* shell = ScreenShell::shared()) {
      shell->setSaveBackUpDataMenuEnableState(false);
      shell->setExportDataMenuEnableState(true);
    }
  } else {
    setPrintMenuEnabled(false);
  }
}

void ScreenOperations::setTabsState(bool meterTabSelected) {
  if (ScreenShell* shell = ScreenShell::shared()) shell->selectTabs(meterTabSelected);
  // The mode is recorded even without a shell, so the state stays right when no tabs can be
  // redrawn.
  screen::state().setIApplicationMode(meterTabSelected ? 0 : 1);
}

void ScreenOperations::setModeMenus(bool meterMode) {
  if (ScreenShell* shell = ScreenShell::shared()) {
    shell->setMeterMenuState(meterMode ? 1 : 0);
    shell->setReportMenuState(meterMode ? 0 : 1);
  }
}

ScreenOperations::ModeBefore ScreenOperations::modeBefore() {
  return {screen::state().iApplicationMode(), MeterNavigationID::sharedManager()};
}

void ScreenOperations::keepMode(const ModeBefore& before) {
  // Puts the whole saved navigation back into the shared object, not just its action tag.
  MeterNavigationID::sharedManager() = before.pending;
  setTabsState(before.mode == 0);
  setModeMenus(before.mode == 0);
}

void ScreenOperations::handleUIStatusBar() {
  statusBarTimer().reset();
  // Set before the navigation runs, so that the Controller does not find the screen still locked.
  screen::state().setBViewCanChange(true);
  Controller::sharedController().execute(1, MeterNavigationID::sharedManager().actionTagID());
}

void ScreenOperations::cancelChanges_buttonAction() {
  GlobalVariableClass& s = screen::state();
  if (s.dirty) {
    s.dirty = false;
    if (s.notesStatus()) {
      for (const auto& view : currentViews()) {
        if (auto* bar = dynamic_cast<MyStatusBar*>(view.get())) {
          bar->changeStatus(kStatusSavingCancelled);
          break;
        }
      }
      // A timer still waiting from an earlier Cancel is stopped first, or the pending navigation
      // would run twice.
      if (statusBarTimer()) statusBarTimer()->invalidate();
      statusBarTimer() = kit::Timer::scheduled(1.0, false, [](kit::Timer&) { handleUIStatusBar(); });
    }
  }
  // Reached on a clean screen too. Without notesStatus, the changes are dropped but no navigation
  // is scheduled.
  s.setBCanChangeLeftNavigation(true);
  s.dirty = false;
}

void ScreenOperations::saveToMeter_buttonAction() {
  Controller::sharedController().execute(1, MeterNavigationID::sharedManager().actionTagID());
}

void ScreenOperations::resetMeterNavigationID() { MeterNavigationID::sharedManager().setActionTagID(-1); }

void ScreenOperations::deleteCustomImage() {
  CustomThemeFiles::deleteCustomThemeFiles();
}

std::shared_ptr<kit::Timer> ScreenOperations::timerForstatusBar() { return statusBarTimer(); }
