/*
 * Holds the device-data lock for the life of one stage and takes snapshots of both copies at its
 * start, so that the destructor can put them back when request() was not reached. Callers change
 * the device copy, may add commands, and end with request(), which records the command list before
 * it sets the flag.
 */
#include "MeterWriteStage.h"

#include <algorithm>
#include <utility>

#include "DeviceDataMutex.h"
#include "GlobalVariableClass.h"
#include "stDeviceObject.h"

namespace {

std::unique_ptr<stDeviceObject> copyOf(const stDeviceObject& object) {
  auto copy = std::make_unique<stDeviceObject>();
  copy->copyFrom(object);
  return copy;
}

}  // namespace

MeterWriteStage::MeterWriteStage(std::vector<int32_t> commands)
    : lock_(DeviceDataMutex::shared()),
      device_(*GlobalVariableClass::sharedGlobalVariableClass().readMeterData()),
      ui_(stDeviceObject::sharedDevObj()),
      commands_(std::move(commands)),
      deviceBefore_(copyOf(device_)),
      uiBefore_(copyOf(ui_)) {}

MeterWriteStage::MeterWriteStage(stDeviceObject& device, stDeviceObject& uiCopy, DeviceDataMutex& mutex,
                                 std::vector<int32_t> commands)
    : lock_(mutex),
      device_(device),
      ui_(uiCopy),
      commands_(std::move(commands)),
      deviceBefore_(copyOf(device_)),
      uiBefore_(copyOf(ui_)) {}

MeterWriteStage::~MeterWriteStage() {
  // Once requested, the snapshots are dropped unused: restoring them would wipe the values the
  // write is about to send.
  if (requested_) return;
  device_.copyFrom(*deviceBefore_);
  ui_.copyFrom(*uiBefore_);
}

void MeterWriteStage::recordCommands() {
  // Commands past kMaxCommands are left out, and the recorded number matches what was copied.
  const size_t count = std::min(commands_.size(), static_cast<size_t>(stDeviceObject::kMaxCommands));
  device_.nNumberOfCommands = static_cast<int32_t>(count);
  std::copy_n(commands_.begin(), count, device_.nCommandNumberToBeSent);
}

void MeterWriteStage::addCommands(const std::vector<int32_t>& commands) {
  commands_.insert(commands_.end(), commands.begin(), commands.end());
}

void MeterWriteStage::updateUiCopy() {
  recordCommands();
  ui_.copyFrom(device_);
}

void MeterWriteStage::request(UiCopy ui) {
  recordCommands();
  if (ui == UiCopy::TakesStaged) ui_.copyFrom(device_);
  device_.m_eFlag = kDevFlagWriteRequested;
  requested_ = true;
}
