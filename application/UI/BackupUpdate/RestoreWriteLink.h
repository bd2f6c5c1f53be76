#pragma once
// A restore seen as a save to the meter: the save's controller (status bar, progress window,
// failure alert) follows the restore's own poll, which knows when the meter has taken every
// setting, has refused one, has gone or has not answered in time.
#include <memory>

#include "DeviceDataWriteLink.h"
#include "MeterRestore.h"

class RestoreWriteLink : public MeterWriteLink {
 public:
  explicit RestoreWriteLink(std::shared_ptr<MeterRestore> restore) : restore_(std::move(restore)) {}

  void markStart() override {}
  Progress progress() override;
  void clearErrorSlots() override { slots_.clearErrorSlots(); }

 private:
  std::shared_ptr<MeterRestore> restore_;
  DeviceDataWriteLink slots_;
};
