// The meter link operations of the app-wide state. The meter link adapter adds its operations
// here; until one is made (readMeterData), every operation answers as for "no adapter".
#include "GlobalVariableClass.h"

void GlobalVariableClass::lockSharedMemory() { sharedMemoryLock_.lock(); }

void GlobalVariableClass::unlockSharedMemory() { sharedMemoryLock_.unlock(); }

bool GlobalVariableClass::isLegacy() const { return false; }

int GlobalVariableClass::getLegacyMeterFamily() const { return -1; }
