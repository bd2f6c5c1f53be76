#pragma once
// The meter link of the running application: the private device data and the adapter of the
// app-wide state.
#include "MeterWriteLink.h"

class DeviceDataWriteLink : public MeterWriteLink {
 public:
  void markStart() override;
  Progress progress() override;
  void clearErrorSlots() override;
  void dropStaged() override;
  void awaitMeterRecords(int timeoutMs) override;

 private:
  unsigned startMark_ = 0;
};
