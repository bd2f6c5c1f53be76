/*
 * Creates the shared update state on first use and never deletes it, so references to it stay
 * valid.
 */
#include "UpdateManager.h"

#include "AppBundle.h"

UpdateManager& UpdateManager::sharedManager() {
  static UpdateManager* manager = new UpdateManager();
  return *manager;
}

UpdateManager::UpdateManager() { currentVersion_ = AppBundle::infoDictionaryValue("CFBundleVersion"); }

bool UpdateManager::firmwareOnly() const { return mtUpdateLabel_.has_value() && !swUpdateLabel_.has_value(); }
