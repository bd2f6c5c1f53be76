/*
 * Creates the shared update record and derives display facts from it.
 */
#include "UpdateManager.h"

#include <cstdio>

#include "AppBundle.h"

UpdateManager& UpdateManager::sharedManager() {
  static UpdateManager* manager = new UpdateManager();
  return *manager;
}

UpdateManager::UpdateManager() { currentVersion_ = AppBundle::infoDictionaryValue("CFBundleVersion"); }

// Both labels start as a space, which counts as present, so this is false until the application
// label is cleared.
bool UpdateManager::firmwareOnly() const { return mtUpdateLabel_.has_value() && !swUpdateLabel_.has_value(); }

std::string UpdateManager::fileSizeText() const {
  char text[32];
  snprintf(text, sizeof text, "%.0fMB", fileSize_ / 1048576.0);
  return text;
}
