/*
 * Forwards text lookups to the shared configuration and state requests to the shared global
 * object.
 */
#include "ScreenContext.h"

#include "AppConfig.h"
#include "GlobalVariableClass.h"

namespace screen {

std::string text(int id) { return AppConfig::sharedConfigFile().getValueOfKey(id); }

GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }

}  // namespace screen
