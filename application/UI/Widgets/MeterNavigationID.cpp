/*
 * Keeps one shared object, created on first use and never destroyed.
 */
#include "MeterNavigationID.h"

MeterNavigationID& MeterNavigationID::sharedManager() {
  static MeterNavigationID* pending = new MeterNavigationID;
  return *pending;
}
