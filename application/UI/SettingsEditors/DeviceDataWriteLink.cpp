/*
 * Lets a meter write be followed from the app-wide state. markStart notes the count of finished
 * writes, and progress calls the write ended once that count differs, so the mark has to be taken
 * before the write can finish. The error slots are read and cleared under the device data mutex.
 */
#include "DeviceDataWriteLink.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "Application.h"
#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "ScreenContext.h"
#include "stDeviceObject.h"

void DeviceDataWriteLink::markStart() { startMark_ = screen::state().writesFinished(); }

MeterWriteLink::Progress DeviceDataWriteLink::progress() {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  const stDeviceObject& priv = *screen::state().readMeterData();
  Progress p;
  p.ended = screen::state().writesFinished() != startMark_;
  p.connected = priv.m_nIsDeviceConnected == 1;
  // A single slot holding -1 counts as a failure, so one left from an earlier write would too
  // until clearErrorSlots runs.
  p.failedSlot = std::find(std::begin(priv.nErrorValuesAgainstEachCommand), std::end(priv.nErrorValuesAgainstEachCommand),
                           -1) != std::end(priv.nErrorValuesAgainstEachCommand);
  return p;
}

void DeviceDataWriteLink::clearErrorSlots() {
  std::lock_guard<DeviceDataMutex> guard(DeviceDataMutex::shared());
  stDeviceObject& priv = *screen::state().readMeterData();
  std::fill(std::begin(priv.nErrorValuesAgainstEachCommand), std::end(priv.nErrorValuesAgainstEachCommand), 0);
}

void DeviceDataWriteLink::dropStaged() { screen::state().dropStagedWrites(); }

void DeviceDataWriteLink::awaitMeterRecords(int timeoutMs) {
  // Returns on timeout as well, without telling the caller which happened.
  kit::Application::shared().runUntil([] { return !screen::state().meterReadPending(); }, timeoutMs);
}
