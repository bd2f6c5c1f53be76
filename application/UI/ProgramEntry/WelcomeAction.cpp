/*
 * Picks the first screen of meter mode from the tag, the meter's start-up state and two checks.
 * Any tag but 1 or 2 opens nothing.
 */
#include "WelcomeAction.h"

#include "GlobalVariableClass.h"
#include "ShellScreens.h"
#include "ShellUpdateState.h"
#include "stDeviceObject.h"

void WelcomeAction::doAction(int tag) {
  devObject_ = &stDeviceObject::sharedDevObj();
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  if (tag == 2) {
    ShellScreens::meterOutOfSync();
    return;
  }
  if (tag != 1) return;
  switch (devObject_->nFrstStrtUpSeq_$frststrt) {
    case 1:
      // The update notice comes before the clock check and shows once: with its flag set, the next
      // pass goes on to the clock check.
      if (ShellUpdateState::flag() == 1 && !state.bUpdateAvailableOnceDisplayed()) {
        state.setBUpdateAvailableOnceDisplayed(true);
        ShellScreens::meterConnectedUpdateAvailable();
      } else if (state.TimeDifferenceOfSystem_Meter()) {
        ShellScreens::meterOutOfSync();
      } else {
        ShellScreens::meterReadyToUse(true);
      }
      return;
    case 0:
      ShellScreens::meterGuidedWelcome();
      return;
    default:
      return;  // the window stays without screen views
  }
}
