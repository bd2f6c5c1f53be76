#include "DeviceDataWriteLink.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace {
GlobalVariableClass& state() { return GlobalVariableClass::sharedGlobalVariableClass(); }
}  // namespace

void DeviceDataWriteLink::markStart() { startMark_ = state().writesFinished(); }

MeterWriteLink::Progress DeviceDataWriteLink::progress() {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *state().readMeterData();
  Progress p;
  p.ended = state().writesFinished() != startMark_;
  p.connected = priv.m_nIsDeviceConnected == 1;
  p.failedSlot = std::find(std::begin(priv.nErrorValuesAgainstEachCommand), std::end(priv.nErrorValuesAgainstEachCommand),
                           -1) != std::end(priv.nErrorValuesAgainstEachCommand);
  return p;
}

void DeviceDataWriteLink::clearErrorSlots() {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  stDeviceObject& priv = *state().readMeterData();
  std::fill(std::begin(priv.nErrorValuesAgainstEachCommand), std::end(priv.nErrorValuesAgainstEachCommand), 0);
}
