/*
 * Empties and copies the flat record as raw bytes, and counts copies over the shared UI instance.
 */
#include "stDeviceObject.h"

#include <cstring>

stDeviceObject::stDeviceObject() {
  // stValidate::init() skips m_bSetDefaultNotes, so its starting 0 comes from here.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  init();
}

void stDeviceObject::init() {
  stValidate::init();
  Reset();
}

void stDeviceObject::Reset() {
#define ST_FIELD(type, name, extents, restore) std::memset(&name, 0, sizeof name);
#define ST_DEVICE_ONLY_FIELD ST_FIELD
#include "stDeviceFields.def"
  nLanguageID_$lang = -1;
  nLastIndexUsed = -1;
  nInsulinDuration_$insdur = 1;
  nbkLightStatus_$backlight = 1;
}

namespace {
uint64_t uiCopyGeneration = 0;
}  // namespace

void stDeviceObject::copyFrom(const stDeviceObject& other) {
  if (&other == this) return;
  std::memcpy(static_cast<void*>(this), &other, sizeof *this);
  // Filling a private instance leaves the count alone; even the comparison creates the UI copy if
  // it is not there yet.
  if (this == &sharedDevObj()) ++uiCopyGeneration;
}

stDeviceObject& stDeviceObject::sharedDevObj() {
  static stDeviceObject* uiCopy = new stDeviceObject;
  return *uiCopy;
}

uint64_t stDeviceObject::uiDataGeneration() { return uiCopyGeneration; }
