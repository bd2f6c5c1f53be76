#include "RestoreWriteLink.h"

// The restore's poll decides; a meter that went ends it as failed there too.
MeterWriteLink::Progress RestoreWriteLink::progress() {
  const int answer = restore_->isSavingToMeterDone();
  Progress p;
  p.connected = true;
  p.ended = answer != MeterRestore::kWaiting;
  p.failedSlot = answer == MeterRestore::kFailed;
  return p;
}
