#pragma once
// The meter the language tests' screens show: set up, in mg/dL, its owner named, its clock right,
// and screens free to change.
#include <cstring>

#include "AppHarness.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

inline void giveTheScreensAMeter() {
  stDeviceObject& u = stDeviceObject::sharedDevObj();
  u.nGluUnits_$gunits = 1;
  u.nFrstStrtUpSeq_$frststrt = 1;
  std::strcpy(u.sz_FirstName_$ptname, "Ada");
  vantrel::testing::AppHarness::setMeterClock();
  GlobalVariableClass::sharedGlobalVariableClass().setBViewCanChange(true);
}
