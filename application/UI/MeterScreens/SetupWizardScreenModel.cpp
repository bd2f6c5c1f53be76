/*
 * Has the caller's factory build the page once the base class can supply the middle frame.
 */
#include "SetupWizardScreenModel.h"

SetupWizardScreenModel::SetupWizardScreenModel(const MakePage& makePage)
    : MeterModeScreen(kStatusConnectedWithChecks, NavigationController::Menu::None) {
  page = makePage(middleFrame());
  add(page);
}
