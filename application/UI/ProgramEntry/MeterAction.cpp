/*
 * Turns a meter-mode tag into one call to ShellScreens, after putting the tabs, guided mode and
 * menus into their meter-mode state. Tag 4 is the one case that picks among several screens: an
 * available update comes before a clock difference, and the ready screen is what remains.
 */
#include "MeterAction.h"

#include "GlobalVariableClass.h"
#include "ScreenOperations.h"
#include "ShellScreens.h"
#include "ShellUpdateState.h"

void MeterAction::doAction(int tag) {
  GlobalVariableClass& state = GlobalVariableClass::sharedGlobalVariableClass();
  ScreenOperations::setTabsState(true);
  state.setBGuidedMeterMode(false);
  ScreenOperations::setAllMenuState(0);
  // The editors start clean.
  if ((tag >= 5 && tag <= 9) || (tag >= 11 && tag <= 14)) state.dirty = false;
  switch (tag) {
    case 1: ShellScreens::enterYourName(); break;
    case 2: ShellScreens::timeDateLanguage(); break;
    case 3: ShellScreens::readyToSave(); break;
    case 4:
      // With flag 1 the update screen is shown only while it has not been displayed yet, and the
      // body then records the display and clears the flag. An update flag of 2 shows it regardless
      // of that record, and nothing here resets it.
      if ((ShellUpdateState::flag() == 1 && !state.bUpdateAvailableOnceDisplayed()) || ShellUpdateState::updateFlag() == 2) {
        state.setBUpdateAvailableOnceDisplayed(true);
        ShellScreens::meterConnectedUpdateAvailable();
        ShellUpdateState::setFlag(0);
      } else if (state.TimeDifferenceOfSystem_Meter()) {
        ShellScreens::meterOutOfSync();
      } else {
        ShellScreens::meterReadyToUse(false);
      }
      break;
    case 5: ShellScreens::profile(); break;
    case 6: ShellScreens::settings(state.isLegacy()); break;
    case 7: ShellScreens::insulinSetting(); break;
    case 8: ShellScreens::notesComponent(); break;
    case 9: ShellScreens::reminderComponent(); break;
    case 11: ShellScreens::weeklyPattern(); break;
    case 12: ShellScreens::insulinCalculator(); break;
    case 13: ShellScreens::backUp(); break;
    case 14: ShellScreens::personalization(); break;
    case 15: ShellScreens::noMeterConnected(); break;
    case 16: ShellScreens::meterHasBeenUpdated(); break;
    default: break;  // 10 and unknown tags: the window stays without screen views
  }
}
