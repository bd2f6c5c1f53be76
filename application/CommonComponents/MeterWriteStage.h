#pragma once
// The steps every screen takes before it calls a write operation of the meter link. While a
// stage lives it holds the device-data lock: the screen puts the values to write into the meter
// link's copy of the device data (device()), then request() records the commands, lets the UI
// copy take what was staged (unless the screen keeps its own) and flags the write as requested.
// The write operation itself may be called while the stage still lives or after it ended.
//
// A stage that ends without request() leaves both copies as it found them, so a screen may
// give up halfway (a picture the meter cannot take, no meter) without a half-written record.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DeviceDataMutex;
class stDeviceObject;

class MeterWriteStage {
 public:
  enum class UiCopy {
    TakesStaged,  // the UI copy becomes the staged device data
    Kept,         // the UI copy stays as the screen left it
  };

  // A stage over the running application's device data, with the commands of the write.
  explicit MeterWriteStage(std::vector<int32_t> commands = {});
  // A stage over the given copies and lock.
  MeterWriteStage(stDeviceObject& device, stDeviceObject& uiCopy, DeviceDataMutex& mutex,
                  std::vector<int32_t> commands = {});
  ~MeterWriteStage();
  MeterWriteStage(const MeterWriteStage&) = delete;
  MeterWriteStage& operator=(const MeterWriteStage&) = delete;

  // The meter link's copy, which the write sends from.
  stDeviceObject& device() { return device_; }
  stDeviceObject& uiCopy() { return ui_; }

  // Commands after those given at the start, in order.
  void addCommands(const std::vector<int32_t>& commands);
  // The UI copy takes the device data as staged so far, commands included (for a screen that
  // stages more afterwards which the UI copy must not show).
  void updateUiCopy();
  // Records the commands, updates the UI copy as asked and flags the write as requested.
  void request(UiCopy ui = UiCopy::TakesStaged);

 private:
  void recordCommands();

  std::unique_lock<DeviceDataMutex> lock_;
  stDeviceObject& device_;  // after lock_: taken under the lock
  stDeviceObject& ui_;
  std::vector<int32_t> commands_;
  std::unique_ptr<stDeviceObject> deviceBefore_, uiBefore_;
  bool requested_ = false;
};
