#include "stDeviceObject.h"

#include <cstring>

namespace {

// Zero-fills the record from `begin` (inclusive) to the end of the object.
void zeroFrom(stDeviceObject* object, const void* begin) {
  auto* start = static_cast<unsigned char*>(const_cast<void*>(begin));
  auto* end = reinterpret_cast<unsigned char*>(object) + sizeof(stDeviceObject);
  std::memset(start, 0, static_cast<size_t>(end - start));
}

}  // namespace

stDeviceObject::stDeviceObject() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  init();
}

void stDeviceObject::init() {
  stValidate::init();
  Reset();
}

void stDeviceObject::Reset() {
  // The device fields start with nNumberOfCommands and run to the end of the object.
  zeroFrom(this, &nNumberOfCommands);
  nLanguageID_$lang = -1;
  nLastIndexUsed = -1;
  nInsulinDuration_$insdur = 1;
  nbkLightStatus_$backlight = 1;
}

void stDeviceObject::copyFrom(const stDeviceObject& other) {
  if (&other != this) std::memcpy(static_cast<void*>(this), &other, sizeof *this);
}

stDeviceObject& stDeviceObject::sharedDevObj() {
  static stDeviceObject* uiCopy = new stDeviceObject;
  return *uiCopy;
}
